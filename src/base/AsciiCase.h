#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Letter case of ASCII text, the same in every locale: only 'A'..'Z' and 'a'..'z' change;
// every other byte (UTF-8 sequences included) stays as it is.

// The lower-case form of one ASCII letter; any other byte unchanged.
constexpr char AsciiLower(char Char)
{
    return (Char >= 'A' && Char <= 'Z') ? static_cast<char>(Char - 'A' + 'a') : Char;
}

// The upper-case form of one ASCII letter; any other byte unchanged.
constexpr char AsciiUpper(char Char)
{
    return (Char >= 'a' && Char <= 'z') ? static_cast<char>(Char - 'a' + 'A') : Char;
}

// Text with its ASCII letters in lower case.
inline std::string ToLowerAscii(std::string_view Text)
{
    std::string out(Text);
    for (char& c : out) {
        c = AsciiLower(c);
    }
    return out;
}

// Text with its ASCII letters in upper case.
inline std::string ToUpperAscii(std::string_view Text)
{
    std::string out(Text);
    for (char& c : out) {
        c = AsciiUpper(c);
    }
    return out;
}

// True when A and B are equal without regard to ASCII letter case.
constexpr bool EqualsNoCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size()) {
        return false;
    }
    for (std::size_t i = 0; i < A.size(); ++i) {
        if (AsciiLower(A[i]) != AsciiLower(B[i])) {
            return false;
        }
    }
    return true;
}

// True when Text begins with Prefix without regard to ASCII letter case.
constexpr bool StartsWithNoCase(std::string_view Text, std::string_view Prefix)
{
    return Text.size() >= Prefix.size() && EqualsNoCase(Text.substr(0, Prefix.size()), Prefix);
}

// True when Text holds Needle somewhere without regard to ASCII letter case.
constexpr bool ContainsNoCase(std::string_view Text, std::string_view Needle)
{
    if (Needle.size() > Text.size()) {
        return false;
    }
    for (std::size_t i = 0; i + Needle.size() <= Text.size(); ++i) {
        if (EqualsNoCase(Text.substr(i, Needle.size()), Needle)) {
            return true;
        }
    }
    return false;
}

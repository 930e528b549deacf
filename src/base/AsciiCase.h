#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Letter case of ASCII text, the same in every locale: only 'A'..'Z' and 'a'..'z' change;
// every other byte (UTF-8 sequences included) stays as it is.

// The lower-case form of one ASCII letter; any other byte unchanged.
constexpr char AsciiLower(char AChar)
{
    return (AChar >= 'A' && AChar <= 'Z') ? static_cast<char>(AChar - 'A' + 'a') : AChar;
}

// The upper-case form of one ASCII letter; any other byte unchanged.
constexpr char AsciiUpper(char AChar)
{
    return (AChar >= 'a' && AChar <= 'z') ? static_cast<char>(AChar - 'a' + 'A') : AChar;
}

// AText with its ASCII letters in lower case.
inline std::string ToLowerAscii(std::string_view AText)
{
    std::string out(AText);
    for (char& c : out) {
        c = AsciiLower(c);
    }
    return out;
}

// AText with its ASCII letters in upper case.
inline std::string ToUpperAscii(std::string_view AText)
{
    std::string out(AText);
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

// True when AText begins with APrefix without regard to ASCII letter case.
constexpr bool StartsWithNoCase(std::string_view AText, std::string_view APrefix)
{
    return AText.size() >= APrefix.size() && EqualsNoCase(AText.substr(0, APrefix.size()), APrefix);
}

// True when AText holds ANeedle somewhere without regard to ASCII letter case.
constexpr bool ContainsNoCase(std::string_view AText, std::string_view ANeedle)
{
    if (ANeedle.size() > AText.size()) {
        return false;
    }
    for (std::size_t i = 0; i + ANeedle.size() <= AText.size(); ++i) {
        if (EqualsNoCase(AText.substr(i, ANeedle.size()), ANeedle)) {
            return true;
        }
    }
    return false;
}

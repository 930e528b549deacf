#pragma once

#include <cstddef>
#include <string_view>

// True when two table keys are equal without regard to ASCII letter case ("msg.online" finds
// "Msg.Online"); bytes outside ASCII must match exactly.
constexpr bool KeysEqual(std::string_view A, std::string_view B)
{
    if (A.size() != B.size()) {
        return false;
    }
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (std::size_t i = 0; i < A.size(); ++i) {
        if (lower(A[i]) != lower(B[i])) {
            return false;
        }
    }
    return true;
}

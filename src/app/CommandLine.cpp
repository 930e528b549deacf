#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>

namespace {

bool EqualsNoCase(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool IsSilentSwitch(std::string_view Arg)
{
    if (Arg.substr(0, 2) == "--")
        Arg.remove_prefix(2);
    else if (!Arg.empty() && (Arg.front() == '-' || Arg.front() == '/'))
        Arg.remove_prefix(1);
    else
        return false;
    return EqualsNoCase(Arg, "silent");
}

bool HasSilentSwitch(const std::vector<std::string_view>& Args)
{
    return std::any_of(Args.begin(), Args.end(), IsSilentSwitch);
}

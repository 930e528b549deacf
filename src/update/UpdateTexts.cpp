#include "update/UpdateTexts.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// A decimal integer, possibly negative (-1 stands for a size that could not be read).
bool AllDigits(std::string_view Text)
{
    if (!Text.empty() && Text.front() == '-')
        Text.remove_prefix(1);
    return !Text.empty() &&
           std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

} // namespace

TUpdateErrorParts ClassifyUpdateError(std::string_view Error)
{
    static constexpr std::array<std::pair<const char*, TUpdateError>, 15> WHOLE{{
        {DOWNLOAD_CANCELLED_TEXT, TUpdateError::ueDownloadCancelled},
        {DOWNLOAD_TOO_LARGE_TEXT, TUpdateError::ueDownloadTooLarge},
        {PACKAGE_NO_SIZE_TEXT, TUpdateError::uePackageNoSize},
        {PACKAGE_NO_SHA256_TEXT, TUpdateError::uePackageNoDigest},
        {NO_SERVICE_ADDRESS_TEXT, TUpdateError::ueNoServiceAddress},
        {NOT_HTTPS_TEXT, TUpdateError::ueNotHttps},
        {RESPONSE_TOO_LARGE_TEXT, TUpdateError::ueResponseTooLarge},
        {RESPONSE_UNREADABLE_TEXT, TUpdateError::ueResponseUnreadable},
        {CHECK_FAILED_TEXT, TUpdateError::ueCheckFailed},
        {BAD_VERSION_TEXT, TUpdateError::ueBadVersion},
        {PACKAGE_MISSING_TEXT, TUpdateError::uePackageMissing},
        {DIGEST_MISMATCH_TEXT, TUpdateError::ueDigestMismatch},
        {UPDATER_FAILED_TEXT, TUpdateError::ueUpdaterFailed},
        {ANOTHER_UPDATE_TEXT, TUpdateError::ueAnotherUpdate},
        {UPDATE_CANCELLED_TEXT, TUpdateError::ueUpdateCancelled},
    }};
    for (const auto& [Text, Code] : WHOLE) {
        if (Error == Text)
            return {Code, {}};
    }
    const std::string_view SizePrefix = SIZE_MISMATCH_TEXT;
    if (Error.substr(0, SizePrefix.size()) == SizePrefix) {
        const std::string_view Rest = Error.substr(SizePrefix.size());
        const std::size_t Split = Rest.find(SIZE_MISMATCH_ACTUAL);
        if (Split != std::string_view::npos) {
            const std::string_view Expected = Rest.substr(0, Split);
            const std::string_view Actual =
                Rest.substr(Split + std::string_view(SIZE_MISMATCH_ACTUAL).size());
            if (AllDigits(Expected) && AllDigits(Actual))
                return {TUpdateError::ueSizeMismatch, {std::string(Expected), std::string(Actual)}};
        }
    }
    const std::string_view MissingPrefix = UPDATER_MISSING_TEXT;
    if (Error.size() > MissingPrefix.size() &&
        Error.substr(0, MissingPrefix.size()) == MissingPrefix)
        return {TUpdateError::ueUpdaterMissing, {std::string(Error.substr(MissingPrefix.size()))}};
    return {};
}

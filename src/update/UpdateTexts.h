#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Which error of the update layer happened. The interface shows each of its own errors in the
// user's language through its code; the update service receives the Chinese text of each.
enum class TUpdateError : std::uint8_t {
    ueOther = 0, // a system, transfer or service text, shown as it is
    ueDownloadCancelled,
    ueDownloadTooLarge,
    uePackageNoSize,
    uePackageNoDigest,
    ueNoServiceAddress,
    ueNotHttps,
    ueResponseTooLarge,
    ueResponseUnreadable,
    ueCheckFailed,
    ueBadVersion,
    uePackageMissing,
    ueSizeMismatch, // values: expected size, actual size
    ueDigestMismatch,
    ueUpdaterMissing, // value: the updater's file name
    ueUpdaterFailed,
    ueAnotherUpdate,
    ueUpdateCancelled,
};

// The number of codes of TUpdateError.
inline constexpr std::size_t UPDATE_ERROR_COUNT =
    static_cast<std::size_t>(TUpdateError::ueUpdateCancelled) + 1;

// The Chinese text of Code with one "%s" for each value it names, in their order; "%s" alone for
// ueOther (the text itself is its one value).
const char* UpdateErrorTemplate(TUpdateError Code);

// An error of the update layer as a value: its code and the values its text names. A default
// one stands for no error.
class TUpdateFailure {
public:
    TUpdateFailure() = default;

    // One of the layer's own errors that names no value.
    static TUpdateFailure Of(TUpdateError Code);
    // The package's size differs from the announced one (Actual -1: it could not be read).
    static TUpdateFailure SizeMismatch(std::int64_t Expected, std::int64_t Actual);
    // The updater program FileName was not found.
    static TUpdateFailure UpdaterMissing(std::string FileName);
    // A system, transfer or service text, shown as it is.
    static TUpdateFailure Other(std::string Text);

    // Which error this is.
    TUpdateError Code() const noexcept { return FCode; }
    // The values the text names, in the order of its "%s"; for ueOther the text itself.
    const std::vector<std::string>& Values() const noexcept { return FValues; }
    // True for any error, false for the default value.
    bool IsSet() const noexcept { return FCode != TUpdateError::ueOther || !FValues.empty(); }
    // The text the update service receives in its stage reports (and the install status
    // keeps): the code's Chinese text with its values; empty for no error.
    std::string Text() const;

    bool operator==(const TUpdateFailure&) const = default;

private:
    TUpdateFailure(TUpdateError Code, std::vector<std::string> Values);

    TUpdateError FCode = TUpdateError::ueOther;
    std::vector<std::string> FValues;
};

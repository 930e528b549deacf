#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The error texts of the update layer. They are what the update service receives in its stage
// reports; the interface shows each known one in the user's language through its code.

// The error text of a download stopped by its progress callable or its cancel flag.
inline constexpr const char* DOWNLOAD_CANCELLED_TEXT = "下载已取消";

// The error text of a download stopped because it grew past the announced package size.
inline constexpr const char* DOWNLOAD_TOO_LARGE_TEXT = "安装包大于预期大小，下载已停止";

// The error texts of a package whose size or SHA-256 the service did not give: never trusted.
inline constexpr const char* PACKAGE_NO_SIZE_TEXT = "安装包缺少大小信息，无法校验";
inline constexpr const char* PACKAGE_NO_SHA256_TEXT = "安装包缺少SHA256信息，无法校验";

// The client's own errors.
inline constexpr const char* NO_SERVICE_ADDRESS_TEXT = "未配置更新服务地址";
inline constexpr const char* NOT_HTTPS_TEXT = "更新服务地址必须以 https:// 开头";
inline constexpr const char* RESPONSE_TOO_LARGE_TEXT = "更新检查响应过大";
inline constexpr const char* RESPONSE_UNREADABLE_TEXT = "更新检查响应解析失败";
inline constexpr const char* CHECK_FAILED_TEXT = "更新检查失败";
inline constexpr const char* BAD_VERSION_TEXT = "更新版本号无效";
inline constexpr const char* PACKAGE_MISSING_TEXT = "安装包文件不存在";
// Followed by the expected size, SIZE_MISMATCH_ACTUAL and the actual size.
inline constexpr const char* SIZE_MISMATCH_TEXT = "安装包大小不匹配，期望=";
inline constexpr const char* SIZE_MISMATCH_ACTUAL = " 实际=";
inline constexpr const char* DIGEST_MISMATCH_TEXT = "安装包SHA256校验失败";
// Followed by the updater's file name.
inline constexpr const char* UPDATER_MISSING_TEXT = "未找到 ";
inline constexpr const char* UPDATER_FAILED_TEXT = "启动升级器失败";
inline constexpr const char* ANOTHER_UPDATE_TEXT = "另一个更新正在进行";
inline constexpr const char* UPDATE_CANCELLED_TEXT = "更新已取消";

// Which of the update layer's own errors a text is.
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
    ueSizeMismatch, // details: expected size, actual size
    ueDigestMismatch,
    ueUpdaterMissing, // detail: the updater's file name
    ueUpdaterFailed,
    ueAnotherUpdate,
    ueUpdateCancelled,
};

// An error of the update layer: its code and the values it names.
struct TUpdateErrorParts {
    TUpdateError Code = TUpdateError::ueOther;
    std::vector<std::string> Details;
};

// The code and values of an error text of this layer; ueOther (no details) for any other text.
TUpdateErrorParts ClassifyUpdateError(std::string_view Error);

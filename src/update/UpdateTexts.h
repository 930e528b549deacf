#pragma once

// The error texts that the transfer and the client share; callers compare with them.

// The error text of a download stopped by its progress callable or its cancel flag.
inline constexpr const char* DOWNLOAD_CANCELLED_TEXT = "下载已取消";

// The error text of a download stopped because it grew past the announced package size.
inline constexpr const char* DOWNLOAD_TOO_LARGE_TEXT = "安装包大于预期大小，下载已停止";

// The error texts of a package whose size or SHA-256 the service did not give: never trusted.
inline constexpr const char* PACKAGE_NO_SIZE_TEXT = "安装包缺少大小信息，无法校验";
inline constexpr const char* PACKAGE_NO_SHA256_TEXT = "安装包缺少SHA256信息，无法校验";

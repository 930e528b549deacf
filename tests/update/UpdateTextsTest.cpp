/*
 * Pins the text of every update failure word for word, and uses a table indexed by code to check
 * that the cases cover each code below UPDATE_ERROR_COUNT.
 */
#include "update/UpdateTexts.h"

#include <gtest/gtest.h>

// The service and the stored install status keep receiving these texts: they are pinned here
// word for word, not taken from the code that makes them.
TEST(UpdateErrors, EachErrorGivesTheServiceItsText)
{
    using E = TUpdateError;
    // The first size, 4294967299, is 2^32 + 3, so it only prints as given when kept as a 64-bit
    // value; the actual size -1 must print with its sign.
    const std::pair<TUpdateFailure, const char*> Cases[] = {
        {TUpdateFailure::Of(E::ueDownloadCancelled), "下载已取消"},
        {TUpdateFailure::Of(E::ueDownloadTooLarge), "安装包大于预期大小，下载已停止"},
        {TUpdateFailure::Of(E::uePackageNoSize), "安装包缺少大小信息，无法校验"},
        {TUpdateFailure::Of(E::uePackageNoDigest), "安装包缺少SHA256信息，无法校验"},
        {TUpdateFailure::Of(E::ueNoServiceAddress), "未配置更新服务地址"},
        {TUpdateFailure::Of(E::ueNotHttps), "更新服务地址必须以 https:// 开头"},
        {TUpdateFailure::Of(E::ueResponseTooLarge), "更新检查响应过大"},
        {TUpdateFailure::Of(E::ueResponseUnreadable), "更新检查响应解析失败"},
        {TUpdateFailure::Of(E::ueCheckFailed), "更新检查失败"},
        {TUpdateFailure::Of(E::ueBadVersion), "更新版本号无效"},
        {TUpdateFailure::Of(E::uePackageMissing), "安装包文件不存在"},
        {TUpdateFailure::SizeMismatch(4294967299LL, 3), "安装包大小不匹配，期望=4294967299 实际=3"},
        {TUpdateFailure::SizeMismatch(4, -1), "安装包大小不匹配，期望=4 实际=-1"},
        {TUpdateFailure::Of(E::ueDigestMismatch), "安装包SHA256校验失败"},
        {TUpdateFailure::UpdaterMissing("UpgradeStarter"), "未找到 UpgradeStarter"},
        {TUpdateFailure::Of(E::ueUpdaterFailed), "启动升级器失败"},
        {TUpdateFailure::Of(E::ueAnotherUpdate), "另一个更新正在进行"},
        {TUpdateFailure::Of(E::ueUpdateCancelled), "更新已取消"},
        // Other texts pass as they are, a "%s" inside them included.
        {TUpdateFailure::Other("HTTP 503: 稍后再试 %s"), "HTTP 503: 稍后再试 %s"},
        {TUpdateFailure::UpdaterMissing("%s"), "未找到 %s"},
        {TUpdateFailure(), ""},
    };
    // Each case marks its code, so adding a code without a case here makes the loop below fail.
    bool Seen[UPDATE_ERROR_COUNT] = {};
    for (const auto& [Error, Text] : Cases) {
        EXPECT_EQ(Error.Text(), Text);
        Seen[static_cast<std::size_t>(Error.Code())] = true;
    }
    for (std::size_t Code = 0; Code < UPDATE_ERROR_COUNT; ++Code)
        EXPECT_TRUE(Seen[Code]) << "no case for code " << Code;
    // Both of these texts are empty, so only IsSet tells an unset failure from an Other one with
    // no text.
    EXPECT_FALSE(TUpdateFailure().IsSet());
    EXPECT_TRUE(TUpdateFailure::Other("").IsSet());
}

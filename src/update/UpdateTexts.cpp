/*
 * Holds the template text of every TUpdateError and the behaviour of TUpdateFailure. The factories
 * fix which values each code carries, and Text fills each "%s" of the code's template with the
 * next value, in order.
 */
#include "update/UpdateTexts.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

// The Chinese text of each code, in the order of TUpdateError.
constexpr std::array<const char*, UPDATE_ERROR_COUNT> TEMPLATES{{
    "%s",
    "下载已取消",
    "安装包大于预期大小，下载已停止",
    "安装包缺少大小信息，无法校验",
    "安装包缺少SHA256信息，无法校验",
    "未配置更新服务地址",
    "更新服务地址必须以 https:// 开头",
    "更新检查响应过大",
    "更新检查响应解析失败",
    "更新检查失败",
    "更新版本号无效",
    "安装包文件不存在",
    "安装包大小不匹配，期望=%s 实际=%s",
    "安装包SHA256校验失败",
    "未找到 %s",
    "启动升级器失败",
    "另一个更新正在进行",
    "更新已取消",
}};
// The array has a fixed size of UPDATE_ERROR_COUNT, and missing initializers become nullptr, so a
// table one text short stops the build.
static_assert(TEMPLATES.back() != nullptr, "a text for every code");

} // namespace

const char* UpdateErrorTemplate(TUpdateError Code)
{
    const auto Index = static_cast<std::size_t>(Code);
    // A code outside the table falls back to the ueOther template "%s".
    return Index < TEMPLATES.size() ? TEMPLATES[Index] : TEMPLATES[0];
}

TUpdateFailure::TUpdateFailure(TUpdateError Code, std::vector<std::string> Values)
    : FCode(Code), FValues(std::move(Values))
{
}

TUpdateFailure TUpdateFailure::Of(TUpdateError Code)
{
    return {Code, {}};
}

TUpdateFailure TUpdateFailure::SizeMismatch(std::int64_t Expected, std::int64_t Actual)
{
    // The two values fill the template's two "%s" in order. SizeMismatch(100, -1) gives the texts
    // "100" and "-1".
    return {TUpdateError::ueSizeMismatch, {std::to_string(Expected), std::to_string(Actual)}};
}

TUpdateFailure TUpdateFailure::UpdaterMissing(std::string FileName)
{
    return {TUpdateError::ueUpdaterMissing, {std::move(FileName)}};
}

TUpdateFailure TUpdateFailure::Other(std::string Text)
{
    return {TUpdateError::ueOther, {std::move(Text)}};
}

std::string TUpdateFailure::Text() const
{
    const std::string_view Template = UpdateErrorTemplate(FCode);
    std::string Result;
    auto Next = FValues.begin();
    std::size_t From = 0;
    for (std::size_t At = Template.find("%s"); At != std::string_view::npos;
         At = Template.find("%s", From)) {
        Result.append(Template.substr(From, At - From));
        // A "%s" with no value left is replaced by nothing, and surplus values are ignored. A
        // default failure (ueOther, no values) therefore yields "".
        if (Next != FValues.end())
            Result += *Next++;
        // Skips the two characters of "%s", so the next search and the tail start right after it.
        From = At + 2;
    }
    Result.append(Template.substr(From));
    return Result;
}

#include "i18n/Language.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/AsciiCase.h"
#include "settings/AmbientConfig.h"

namespace {

// Written by ApplyLanguage on the UI thread; atomic so that a worker formatting a message
// never races with a language switch.
std::atomic<TLanguageType> FCurrentLanguage{TLanguageType::ltZH};

} // namespace

TLanguageType CurrentLanguage()
{
    return FCurrentLanguage.load(std::memory_order_relaxed);
}

void ApplyLanguage(TLanguageType ALang, TAmbientConfig& AConfig)
{
    FCurrentLanguage.store(ALang, std::memory_order_relaxed);
    AConfig.Language = static_cast<std::int32_t>(ALang);
    AConfig.Save();
}

std::string_view GetLanguageCode()
{
    return LanguageCode(CurrentLanguage());
}

std::string GetText(std::string_view AKey, std::string_view ADefault)
{
    return LookupText(TRANSLATION_TABLE, CurrentLanguage(), AKey, ADefault);
}

std::string LookupText(std::span<const TLangMap> ATable, TLanguageType ALang, std::string_view AKey,
                       std::string_view ADefault)
{
    const auto row = std::find_if(ATable.begin(), ATable.end(),
                                  [AKey](const TLangMap& r) { return EqualsNoCase(r[0], AKey); });
    if (row == ATable.end() || !IsKnownLanguage(ALang)) {
        return std::string(ADefault);
    }
    std::string_view text = (*row)[static_cast<std::size_t>(ALang) + 1];
    if (ALang == TLanguageType::ltZHT && text.empty()) {
        text = (*row)[static_cast<std::size_t>(TLanguageType::ltZH) + 1];
    }
    return std::string(text);
}

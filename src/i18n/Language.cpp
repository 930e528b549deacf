/*
 * Holds the process-wide interface language and resolves keys against translation rows.
 * ApplyLanguage sets the language, and GetText and GetLanguageCode read it. LookupText does the
 * row search for any table.
 */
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

void ApplyLanguage(TLanguageType Lang, TAmbientConfig& Config)
{
    // Relaxed order is enough because only the value itself is shared; no other data is published
    // with it.
    FCurrentLanguage.store(Lang, std::memory_order_relaxed);
    Config.Language = static_cast<std::int32_t>(Lang);
    Config.Save();
}

std::string_view GetLanguageCode()
{
    return LanguageCode(CurrentLanguage());
}

std::string GetText(std::string_view Key, std::string_view Default)
{
    return LookupText(TRANSLATION_TABLE, CurrentLanguage(), Key, Default);
}

std::string LookupText(std::span<const TLangMap> Table, TLanguageType Lang, std::string_view Key,
                       std::string_view Default)
{
    // Linear search in which the first matching row wins, so lookup cost grows with the table.
    const auto row = std::find_if(Table.begin(), Table.end(),
                                  [Key](const TLangMap& r) { return EqualsNoCase(r[0], Key); });
    if (row == Table.end() || !IsKnownLanguage(Lang)) {
        return std::string(Default);
    }
    // Column 0 holds the key, so ltEN (1) reads element 2.
    std::string_view text = (*row)[static_cast<std::size_t>(Lang) + 1];
    // Only traditional Chinese has a fallback; an empty text in any other language is returned as
    // empty.
    if (Lang == TLanguageType::ltZHT && text.empty()) {
        text = (*row)[static_cast<std::size_t>(TLanguageType::ltZH) + 1];
    }
    return std::string(text);
}

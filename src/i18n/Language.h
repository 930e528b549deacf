#pragma once

#include <span>
#include <string>
#include <string_view>

#include "i18n/LanguageType.h"
#include "i18n/TranslationTable.h"

class TAmbientConfig;

// The language the user interface shows now: ltZH until ApplyLanguage is first called.
TLanguageType CurrentLanguage();

// Switches the interface language, stores its ordinal in Config.Language and saves Config
// (every call saves; the settings file then opens in this language next time). Throws what
// TAmbientConfig::Save throws; the language is switched even then.
void ApplyLanguage(TLanguageType Lang, TAmbientConfig& Config);

// The code of the current language for web addresses ("zh-CN", "en", ...); "en" when the
// current language is none of the nine.
std::string_view GetLanguageCode();

// The current language's text for Key from TRANSLATION_TABLE, or Default when no row has that
// key (compared without regard to case) or the language is none of the nine.
std::string GetText(std::string_view Key, std::string_view Default);

// The lookup behind GetText over any table: the first row whose key matches Key without regard
// to ASCII case gives its text for Lang; an empty traditional-Chinese text falls back to the
// row's simplified-Chinese one; no row, or an unknown language, gives Default.
std::string LookupText(std::span<const TLangMap> Table, TLanguageType Lang, std::string_view Key,
                       std::string_view Default);

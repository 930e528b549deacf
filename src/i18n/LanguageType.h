#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

// The user interface language; stored in config.ini as its ordinal ("Language").
enum class TLanguageType : std::uint8_t {
    ltZH = 0,  // simplified Chinese, the program's primary language
    ltEN = 1,  // English
    ltRU = 2,  // Russian
    ltZHT = 3, // traditional Chinese
    ltES = 4,  // Spanish
    ltJA = 5,  // Japanese
    ltDE = 6,  // German
    ltFR = 7,  // French
    ltPT = 8,  // Portuguese
};

inline constexpr std::size_t LANGUAGE_COUNT = 9;

// Language codes in the order of TLanguageType; used in web addresses and as the
// column names of the translation table file.
inline constexpr std::array<std::string_view, LANGUAGE_COUNT> LANG_CODES{
    "zh-CN", "en", "ru", "zh-TW", "es", "ja", "de", "fr", "pt"};

// Each language's own name, as the language menu shows it.
inline constexpr std::array<std::string_view, LANGUAGE_COUNT> LANG_NAMES{
    "简体中文", "English", "Русский",  "繁體中文", "Español",
    "日本語",   "Deutsch", "Français", "Português"};

// True for the nine languages the table has texts for.
constexpr bool IsKnownLanguage(TLanguageType Lang)
{
    return static_cast<std::size_t>(Lang) < LANGUAGE_COUNT;
}

// The code of a language; "en" for a value outside the nine, since the code goes into web
// addresses and must always be a valid one.
constexpr std::string_view LanguageCode(TLanguageType Lang)
{
    return IsKnownLanguage(Lang) ? LANG_CODES[static_cast<std::size_t>(Lang)] : "en";
}

// The language of a stored ordinal. A hand-edited file may hold any number: values that do not
// fit the 8-bit type become an unknown language (texts then fall back to their defaults) instead
// of wrapping round onto a known one.
constexpr TLanguageType LanguageFromOrdinal(std::int32_t Ordinal)
{
    if (Ordinal < 0 || Ordinal > std::numeric_limits<std::uint8_t>::max()) {
        return static_cast<TLanguageType>(std::numeric_limits<std::uint8_t>::max());
    }
    return static_cast<TLanguageType>(Ordinal);
}

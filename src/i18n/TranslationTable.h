#pragma once

#include <array>
#include <span>
#include <string_view>

#include "i18n/LanguageType.h"

// One row of the translation table: the key, then the text of each language in the order of
// TLanguageType (the text of language n is element n + 1).
using TLangMap = std::array<std::string_view, 1 + LANGUAGE_COUNT>;

// Every user-visible text of the program, built in from translations.tsv at compile time.
// Constant-initialised, so it may be read from other static initialisers too.
extern const std::span<const TLangMap> TRANSLATION_TABLE;

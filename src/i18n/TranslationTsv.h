#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/LanguageType.h"

// One row of translations.tsv after decoding: the key, then the nine texts.
using TTsvRow = std::array<std::string, 1 + LANGUAGE_COUNT>;

// Decodes the translation table file. Format: UTF-8 (a byte-order mark is allowed), LF or CRLF
// line ends, blank lines ignored; a header line "key" + tab + the LANG_CODES joined by tabs; then
// one line per key with exactly ten tab-separated cells. Inside a cell "\t", "\n" and "\\"
// stand for a tab, a line break and a backslash. Keys are printable ASCII and unique without
// regard to case; no cell may be empty. Throws std::runtime_error("line N: ...") on any fault,
// so a translator's slip stops the build with the line to fix.
std::vector<TTsvRow> ParseTranslationTsv(std::string_view Text);

/*
 * Validates and decodes the translation table text into rows, stopping at the first problem with a
 * runtime_error that names the line. ParseTranslationTsv walks the text one line at a time. Each
 * non-blank line must be UTF-8, and the first must equal the header built from LANG_CODES. Every
 * later line is split at tabs, and DecodeCell unescapes each cell. The key's form is then checked,
 * and its uniqueness without regard to case is checked against the rows kept so far. Blank lines
 * are counted too, so numbers match the file's physical lines.
 */
#include "i18n/TranslationTsv.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/AsciiCase.h"

namespace {

// Every parse error leaves through here, so each message starts with "line N: ".
[[noreturn]] void Fail(std::size_t Line, const std::string& Message)
{
    throw std::runtime_error("line " + std::to_string(Line) + ": " + Message);
}

// True when Text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view Text)
{
    std::size_t i = 0;
    while (i < Text.size()) {
        const auto b0 = static_cast<unsigned char>(Text[i]);
        std::size_t len = 0;
        char32_t cp = 0;
        // Bytes below 0x80 are single-byte characters and need no further checks.
        if (b0 < 0x80) {
            ++i;
            continue;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            cp = b0 & 0x1Fu;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            cp = b0 & 0x0Fu;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            cp = b0 & 0x07u;
        } else {
            return false;
        }
        // A sequence cut short by the end of the line is refused.
        if (Text.size() - i < len) {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(Text[i + k]);
            if ((b & 0xC0u) != 0x80u) {
                return false;
            }
            // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // The minimum per length rejects overlong forms: E0 80 80 decodes to 0, below 0x800, and
        // is refused.
        const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

// Decodes the escapes of one cell; raw control characters are refused.
std::string DecodeCell(std::string_view Cell, std::size_t Line)
{
    std::string out;
    out.reserve(Cell.size());
    for (std::size_t i = 0; i < Cell.size(); ++i) {
        const char c = Cell[i];
        // Cells are split at tabs before decoding, so this mainly catches a raw CR that is not at
        // the line's end, and other control bytes.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            Fail(Line, "control character in a cell (write \\t or \\n)");
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i + 1 == Cell.size()) {
            Fail(Line, "lone backslash at the end of a cell (write \\\\)");
        }
        // The pre-increment consumes the escape letter, so the loop's own ++i moves past it.
        switch (Cell[++i]) {
        case 't':
            out.push_back('\t');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case '\\':
            out.push_back('\\');
            break;
        default:
            Fail(Line, std::string("unknown escape \\") + Cell[i]);
        }
    }
    return out;
}

// Builds "key", then a tab and each code in LANG_CODES order, so column n + 1 of a row is language
// n.
std::string ExpectedHeader()
{
    std::string header = "key";
    for (const auto code : LANG_CODES) {
        header += '\t';
        header += code;
    }
    return header;
}

bool IsValidKey(std::string_view Key)
{
    for (const char c : Key) {
        // Whether char is signed or not, bytes of 0x80 and above fail one of the two tests.
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    return !Key.empty();
}

} // namespace

std::vector<TTsvRow> ParseTranslationTsv(std::string_view Text)
{
    // A byte-order mark is stripped only at the very start of the text.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (Text.starts_with(bom)) {
        Text.remove_prefix(bom.size());
    }

    std::vector<TTsvRow> rows;
    std::vector<std::size_t> rowLines;
    bool headerSeen = false;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    // A last line without '\n' ends at Text.size(), and pos then passes the end and stops the
    // loop.
    while (pos < Text.size()) {
        ++lineNo;
        std::size_t end = Text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = Text.size();
        }
        std::string_view line = Text.substr(pos, end - pos);
        pos = end + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Blank lines are skipped but still counted in lineNo.
        if (line.empty()) {
            continue;
        }
        if (!IsValidUtf8(line)) {
            Fail(lineNo, "not valid UTF-8 (save the file as UTF-8)");
        }
        if (!headerSeen) {
            // The header must match exactly, including case, after a trailing CR is removed.
            if (line != ExpectedHeader()) {
                Fail(lineNo, "the header must be the column names: key and the nine language "
                             "codes, tab-separated");
            }
            headerSeen = true;
            continue;
        }

        TTsvRow row;
        std::size_t column = 0;
        std::size_t start = 0;
        // A trailing tab yields an empty last cell, which the empty-cell check refuses: "a\tb\t"
        // fails on its third cell.
        while (true) {
            const std::size_t tab = line.find('\t', start);
            const std::string_view cell = line.substr(
                start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
            // This check comes before the write, so an eleventh cell fails instead of indexing
            // past the array.
            if (column == row.size()) {
                Fail(lineNo, "more than " + std::to_string(row.size()) + " cells");
            }
            row[column] = DecodeCell(cell, lineNo);
            if (row[column].empty()) {
                Fail(lineNo, "empty cell in column " + std::to_string(column + 1));
            }
            ++column;
            if (tab == std::string_view::npos) {
                break;
            }
            start = tab + 1;
        }
        if (column != row.size()) {
            Fail(lineNo, std::to_string(column) + " cells where " + std::to_string(row.size()) +
                             " are needed");
        }
        if (!IsValidKey(row[0])) {
            Fail(lineNo, "a key is printable ASCII without spaces");
        }
        // Each new key is compared with every earlier one, so the cost is quadratic. rowLines runs
        // parallel to rows to name the first occurrence's line.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (EqualsNoCase(rows[i][0], row[0])) {
                Fail(lineNo, "key \"" + row[0] + "\" repeats line " + std::to_string(rowLines[i]) +
                                 " (keys are compared without regard to case)");
            }
        }
        rows.push_back(std::move(row));
        rowLines.push_back(lineNo);
    }
    if (!headerSeen) {
        Fail(lineNo, "no header line");
    }
    if (rows.empty()) {
        Fail(lineNo, "no rows after the header");
    }
    return rows;
}

#include "i18n/TranslationTsv.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/AsciiCase.h"

namespace {

[[noreturn]] void Fail(std::size_t ALine, const std::string& AMessage)
{
    throw std::runtime_error("line " + std::to_string(ALine) + ": " + AMessage);
}

// True when AText is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view AText)
{
    std::size_t i = 0;
    while (i < AText.size()) {
        const auto b0 = static_cast<unsigned char>(AText[i]);
        std::size_t len = 0;
        char32_t cp = 0;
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
        if (AText.size() - i < len) {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(AText[i + k]);
            if ((b & 0xC0u) != 0x80u) {
                return false;
            }
            cp = (cp << 6) | (b & 0x3Fu);
        }
        const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

// Decodes the escapes of one cell; raw control characters are refused.
std::string DecodeCell(std::string_view ACell, std::size_t ALine)
{
    std::string out;
    out.reserve(ACell.size());
    for (std::size_t i = 0; i < ACell.size(); ++i) {
        const char c = ACell[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            Fail(ALine, "control character in a cell (write \\t or \\n)");
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i + 1 == ACell.size()) {
            Fail(ALine, "lone backslash at the end of a cell (write \\\\)");
        }
        switch (ACell[++i]) {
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
            Fail(ALine, std::string("unknown escape \\") + ACell[i]);
        }
    }
    return out;
}

std::string ExpectedHeader()
{
    std::string header = "key";
    for (const auto code : LANG_CODES) {
        header += '\t';
        header += code;
    }
    return header;
}

bool IsValidKey(std::string_view AKey)
{
    for (const char c : AKey) {
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    return !AKey.empty();
}

} // namespace

std::vector<TTsvRow> ParseTranslationTsv(std::string_view AText)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (AText.starts_with(bom)) {
        AText.remove_prefix(bom.size());
    }

    std::vector<TTsvRow> rows;
    std::vector<std::size_t> rowLines;
    bool headerSeen = false;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos < AText.size()) {
        ++lineNo;
        std::size_t end = AText.find('\n', pos);
        if (end == std::string_view::npos) {
            end = AText.size();
        }
        std::string_view line = AText.substr(pos, end - pos);
        pos = end + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        if (!IsValidUtf8(line)) {
            Fail(lineNo, "not valid UTF-8 (save the file as UTF-8)");
        }
        if (!headerSeen) {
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
        while (true) {
            const std::size_t tab = line.find('\t', start);
            const std::string_view cell = line.substr(
                start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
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

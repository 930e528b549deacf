/*
 * Keeps an INI file as a list of text lines plus how it was stored: byte-order mark, UTF-8 or
 * UTF-16, and line-end style. The path constructor reads and decodes the bytes, and SetText splits
 * them into FLines. Reads find the first matching section and key by scanning lines
 * case-insensitively. Writes edit, insert or append lines, so untouched lines stay as they were.
 * ToBytes reverses the decoding, and UpdateFile or SaveAs hand the result to WriteFileAtomically,
 * so edits reach the disk only then.
 */
#include "settings/IniFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/AsciiCase.h"
#include "base/AtomicFile.h"
#include "base/FileHandle.h"
#include "base/StrictInteger.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// No newline is listed: SetText never leaves one inside a line, and WriteString strips them from
// what it adds.
constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view Trim(std::string_view s)
{
    // A line of blanks only trims to an empty view.
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// A section header "[name]" gives true and its trimmed name.
bool ParseSection(std::string_view line, std::string_view& name)
{
    const auto t = Trim(line);
    if (t.empty() || t.front() != '[') {
        return false;
    }
    // A missing ']' takes the rest of the line as the name, and text after ']' is ignored: "[
    // Output ] x" names Output, and so does "[Output".
    auto inner = t.substr(1);
    inner = inner.substr(0, inner.find(']'));
    name = Trim(inner);
    return true;
}

// A "key=value" line gives true, the trimmed key and the trimmed value.
bool ParseKey(std::string_view line, std::string_view& key, std::string_view& value)
{
    const auto t = Trim(line);
    // Comment and header lines are never keys, nor is a line without '='.
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') {
        return false;
    }
    // The first '=' splits, so "a = b=c" gives key a and value "b=c"; "=x" has an empty key.
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// One line per key: line breaks would split the file's structure.
std::string OneLine(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        if (c != '\r' && c != '\n') {
            out.push_back(c);
        }
    }
    return out;
}

std::string FaultText(TIniFileFault fault, const std::string& path)
{
    // ifUnreadable and any unlisted value share the plain message.
    switch (fault) {
    case TIniFileFault::ifNotAFile:
        return "Unable to read " + path + ": not a regular file";
    case TIniFileFault::ifUndecodable:
        return "Unable to read " + path + ": not UTF-8 or UTF-16 text";
    case TIniFileFault::ifUnwritable:
        return "Unable to write to " + path;
    case TIniFileFault::ifUnreadable:
        break;
    }
    return "Unable to read " + path;
}

// Reads a file that was a regular file a moment ago. Opened without blocking and checked
// again on the open descriptor, so a pipe put in its place cannot hang the reader.
std::optional<TIniFileFault> ReadRegularFile(const fs::path& path, std::string& bytes)
{
    TFileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) {
        return TIniFileFault::ifUnreadable;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        return TIniFileFault::ifUnreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        return TIniFileFault::ifNotAFile;
    }
    char buffer[16384];
    for (;;) {
        // A read interrupted by a signal is retried; zero bytes means end of file and is the only
        // success, reached after every chunk has been appended.
        const auto n = ::read(file.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return TIniFileFault::ifUnreadable;
        }
        if (n == 0) {
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Worked: U+00E9 is below 0x800, giving 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// UTF-16 after its byte-order mark into UTF-8; false for an odd byte count or a lone
// surrogate.
bool DecodeUtf16(std::string_view bytes, bool bigEndian, std::string& text)
{
    if (bytes.size() % 2 != 0) {
        return false;
    }
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        // Little-endian takes the second byte as the high one: bytes 3D 00 give 0x003D.
        return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    text.clear();
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t c = unit(i);
        // A low surrogate with no high one before it is lone.
        if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            // The pair needs four bytes from i, so i + 3 must still lie inside.
            if (i + 3 >= bytes.size()) {
                return false;
            }
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            // Worked: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra step of
            // two plus the loop's own two consumes both units.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        AppendUtf8(text, c);
    }
    return true;
}

// The next code point of UTF-8 text; U+FFFD (one byte consumed) for a malformed sequence.
char32_t NextUtf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    }
    // Lead bytes 80..BF and F8..FF leave length 0; they and a sequence cut off by the end each
    // give U+FFFD and advance one byte.
    if (length == 0 || i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // Each following byte must have the form 10xxxxxx.
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, values past U+10FFFF and surrogates: C0 80 decodes to 0, below 0x80,
    // so it yields U+FFFD, and the next call sees 80 and yields another.
    if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return c;
}

// UTF-8 text as UTF-16 with its byte-order mark; malformed bytes become U+FFFD.
std::string EncodeUtf16(std::string_view text, bool bigEndian)
{
    std::string out;
    out.reserve(2 + text.size() * 2);
    const auto put = [&](char32_t u) {
        const auto hi = static_cast<char>((u >> 8) & 0xFF);
        const auto lo = static_cast<char>(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    };
    // The mark comes out in the chosen order, FF FE for little-endian.
    put(0xFEFF);
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextUtf8(text, i);
        // Code points above the basic plane become a surrogate pair, mirroring DecodeUtf16.
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

// The file's bytes as text: UTF-16 with a byte-order mark is decoded to UTF-8; anything else
// is kept byte for byte (UTF-8, or a Windows 8-bit code page). False for bytes that are no
// text: broken UTF-16, or NUL bytes (UTF-16 without its mark, or a binary file).
bool DecodeFile(std::string_view bytes, std::string& text, TIniEncoding& encoding)
{
    encoding = TIniEncoding::ieUtf8;
    // Only the two UTF-16 marks are recognised here; a UTF-8 mark stays in the text for SetText to
    // strip and remember.
    if (bytes.size() >= 2 &&
        (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        encoding = bytes[0] == '\xFF' ? TIniEncoding::ieUtf16LE : TIniEncoding::ieUtf16BE;
        if (!DecodeUtf16(bytes.substr(2), encoding == TIniEncoding::ieUtf16BE, text)) {
            return false;
        }
    } else {
        text.assign(bytes);
    }
    // The NUL test runs on the decoded text, for UTF-16 files too.
    return text.find('\0') == std::string::npos;
}

// The style of the first line end in the text; LF when there is none.
TIniLineEnd FirstLineEnd(std::string_view text)
{
    const auto at = text.find_first_of("\r\n");
    if (at == std::string_view::npos || text[at] == '\n') {
        return TIniLineEnd::leLf;
    }
    // "a\r\nb" gives CRLF, "a\rb" gives CR, and a CR as the last character also gives CR.
    return at + 1 < text.size() && text[at + 1] == '\n' ? TIniLineEnd::leCrLf : TIniLineEnd::leCr;
}

} // namespace

TIniFileError::TIniFileError(TIniFileFault Fault, const fs::path& Path)
    : std::runtime_error(FaultText(Fault, Path.string())), FFault(Fault), FPath(Path.string())
{
}

TIniFile::TIniFile(fs::path Path) : FPath(std::move(Path))
{
    std::error_code ec;
    const auto status = fs::status(FPath, ec);
    // A missing path is tested before the error code, so it becomes an empty new file, without
    // FExisted being set, rather than an error.
    if (status.type() == fs::file_type::not_found) {
        return; // a new file
    }
    // Any other failure to get the path's status throws.
    if (ec) {
        throw TIniFileError(TIniFileFault::ifUnreadable, FPath);
    }
    // A folder or device throws at once; ReadRegularFile checks the type again on the open
    // descriptor, since the path can change in between.
    if (!fs::is_regular_file(status)) {
        throw TIniFileError(TIniFileFault::ifNotAFile, FPath);
    }
    std::string bytes;
    const auto fault = ReadRegularFile(FPath, bytes);
    if (fault) {
        throw TIniFileError(*fault, FPath);
    }
    if (!FromBytes(bytes, *this)) {
        throw TIniFileError(TIniFileFault::ifUndecodable, FPath);
    }
    // Set only after the bytes have been read and decoded in full.
    FExisted = true;
}

TIniFile TIniFile::FromText(std::string_view Text)
{
    TIniFile ini;
    ini.SetText(Text);
    return ini;
}

bool TIniFile::FromBytes(std::string_view Bytes, TIniFile& Ini)
{
    std::string text;
    TIniEncoding encoding = TIniEncoding::ieUtf8;
    if (!DecodeFile(Bytes, text, encoding)) {
        return false;
    }
    // Ini changes only after decoding succeeds; a failed decode leaves it as it was.
    Ini.FEncoding = encoding;
    Ini.SetText(text);
    return true;
}

void TIniFile::SetText(std::string_view Text)
{
    FLines.clear();
    // The UTF-8 mark is stripped and remembered so that ToText writes it back.
    FBom = Text.substr(0, kBom.size()) == kBom;
    if (FBom) {
        Text.remove_prefix(kBom.size());
    }
    FLineEnd = FirstLineEnd(Text);
    // A file with bare CR line ends splits at any line end; the others keep a stray CR
    // inside its line, as they always did.
    const std::string_view breaks = FLineEnd == TIniLineEnd::leCr ? "\r\n" : "\n";
    while (!Text.empty()) {
        const auto at = Text.find_first_of(breaks);
        auto line = Text.substr(0, at);
        std::size_t next = at == std::string_view::npos ? Text.size() : at + 1;
        // In CR mode a CR LF pair still counts as one break: "a\r\nb\rc" gives the lines a, b and
        // c.
        if (at != std::string_view::npos && Text[at] == '\r' && next < Text.size() &&
            Text[next] == '\n') {
            ++next;
        }
        // In LF and CRLF mode the CR of a CR LF is dropped, while a last line with no break after
        // it keeps a trailing CR; text ending in a break adds no empty last line, so "a\n" gives
        // one line.
        if (FLineEnd != TIniLineEnd::leCr && at != std::string_view::npos && !line.empty() &&
            line.back() == '\r') {
            line.remove_suffix(1);
        }
        FLines.emplace_back(line);
        Text.remove_prefix(next);
    }
}

std::ptrdiff_t TIniFile::FindSection(std::string_view Section) const
{
    std::string_view name;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        // The first matching header wins; a later section of the same name is never consulted.
        if (ParseSection(FLines[i], name) && EqualsNoCase(name, Section)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

std::ptrdiff_t TIniFile::FindKey(std::ptrdiff_t SectionLine, std::string_view Key) const
{
    std::string_view name;
    std::string_view value;
    // The search stops at the next header, so a key is looked up only within its own section, and
    // the first match wins.
    for (auto i = static_cast<std::size_t>(SectionLine) + 1; i < FLines.size(); ++i) {
        if (ParseSection(FLines[i], name)) {
            break;
        }
        if (ParseKey(FLines[i], name, value) && EqualsNoCase(name, Key)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

bool TIniFile::FindValue(std::string_view Section, std::string_view Key, std::string& Value) const
{
    const auto section = FindSection(Section);
    if (section < 0) {
        return false;
    }
    const auto line = FindKey(section, Key);
    if (line < 0) {
        return false;
    }
    std::string_view name;
    std::string_view value;
    // FindKey already matched this line, so parsing it again succeeds; an empty value still counts
    // as found, and ReadString then returns "" rather than Default.
    ParseKey(FLines[static_cast<std::size_t>(line)], name, value);
    Value.assign(value);
    return true;
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Key,
                                 const std::string& Default) const
{
    std::string value;
    return FindValue(Section, Key, value) ? value : Default;
}

bool TIniFile::TryStrToInt(std::string_view Text, std::int32_t& Value)
{
    auto t = Trim(Text);
    bool negative = false;
    // One optional sign, then a '$' or 0x prefix selects hex.
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (!t.empty() && t.front() == '$') {
        base = 16;
        t.remove_prefix(1);
    } else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    // A second sign, or nothing after the prefix, is rejected.
    if (t.empty() || t.front() == '-' || t.front() == '+') {
        return false;
    }
    const std::optional<std::uint64_t> parsed = ParseInteger<std::uint64_t>(t, base);
    if (!parsed) {
        return false;
    }
    const std::uint64_t magnitude = *parsed;
    // Positive hex takes all 32 bits: "0xFFFFFFFF" reads as -1 and "$FF" as 255. Negative hex goes
    // through the signed limits below, so "-0x10" gives -16.
    if (base == 16 && !negative) {
        // Eight hex digits fill the 32 bits, as colour values are often written.
        if (magnitude > 0xFFFFFFFFu) {
            return false;
        }
        Value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        return true;
    }
    // The negative limit is one larger: "-2147483648" is accepted, "2147483648" is not.
    const auto limit = negative ? std::uint64_t{0x80000000u} : std::uint64_t{0x7FFFFFFFu};
    if (magnitude > limit) {
        return false;
    }
    const auto signedValue =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    Value = static_cast<std::int32_t>(signedValue);
    return true;
}

std::int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Key,
                                   std::int32_t Default) const
{
    std::string text;
    std::int32_t value = 0;
    // A value that does not parse falls back to Default, as a missing one does.
    if (FindValue(Section, Key, text) && TryStrToInt(text, value)) {
        return value;
    }
    return Default;
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Key, bool Default) const
{
    // Any nonzero integer is true; text such as "true" is no integer and gives Default.
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

bool TIniFile::TryStrToFloat(std::string_view Text, double& Value)
{
    std::string t{Trim(Text)};
    // A file written with a comma decimal separator reads the same.
    if (t.find('.') == std::string::npos) {
        const auto comma = t.find(',');
        if (comma != std::string::npos) {
            t[comma] = '.';
        }
    }
    std::string_view v = t;
    // from_chars accepts no leading '+', so one is stripped here; "+-1" and "++1" fail.
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
            return false;
        }
    }
    if (v.empty()) {
        return false;
    }
    double value = 0;
    const auto [end, ec] =
        std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::general);
    // Trailing text, out-of-range values, infinity and NaN are all refused.
    if (ec != std::errc{} || end != v.data() + v.size() || !std::isfinite(value)) {
        return false;
    }
    Value = value;
    return true;
}

double TIniFile::ReadFloat(std::string_view Section, std::string_view Key, double Default) const
{
    std::string text;
    double value = 0;
    if (FindValue(Section, Key, text) && TryStrToFloat(text, value)) {
        return value;
    }
    return Default;
}

void TIniFile::WriteString(std::string_view Section, std::string_view Key, std::string_view Value)
{
    // Line breaks are removed from the section, the key and the value alike.
    const auto section = OneLine(Section);
    const auto key = OneLine(Key);
    const auto line = key + "=" + OneLine(Value);
    const auto sectionLine = FindSection(section);
    if (sectionLine < 0) {
        // A missing section is added at the end with this one key.
        FLines.push_back("[" + section + "]");
        FLines.push_back(line);
        return;
    }
    const auto keyLine = FindKey(sectionLine, key);
    if (keyLine >= 0) {
        std::string_view name;
        std::string_view value;
        auto& existing = FLines[static_cast<std::size_t>(keyLine)];
        ParseKey(existing, name, value);
        // The key keeps the spelling found in the file, so "ip = x" is rewritten as "ip=" followed
        // by the new value.
        existing = std::string(name) + "=" + OneLine(Value);
        return;
    }
    // After the section's last non-blank line, so blank lines before the next section stay.
    auto insertAt = static_cast<std::size_t>(sectionLine) + 1;
    std::string_view name;
    for (auto i = insertAt; i < FLines.size(); ++i) {
        if (ParseSection(FLines[i], name)) {
            break;
        }
        // Comments count as non-blank, so a new key also goes after the section's last comment.
        if (!Trim(FLines[i]).empty()) {
            insertAt = i + 1;
        }
    }
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Key, std::int32_t Value)
{
    WriteString(Section, Key, std::to_string(Value));
}

void TIniFile::WriteBool(std::string_view Section, std::string_view Key, bool Value)
{
    // Written as 1 or 0, which ReadBool reads back.
    WriteString(Section, Key, Value ? "1" : "0");
}

std::string TIniFile::FloatToStr(double Value)
{
    char buffer[64];
    // General format with 15 significant digits: 1.0 gives "1" and 0.1 gives "0.1".
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::general, 15);
    if (ec != std::errc{}) {
        // Only a buffer that is too small fails, and 64 characters cover every double.
        return "0";
    }
    return std::string(buffer, end);
}

void TIniFile::WriteFloat(std::string_view Section, std::string_view Key, double Value)
{
    WriteString(Section, Key, FloatToStr(Value));
}

bool TIniFile::SectionExists(std::string_view Section) const
{
    return FindSection(Section) >= 0;
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Key) const
{
    std::string value;
    // True for an empty value too.
    return FindValue(Section, Key, value);
}

std::string TIniFile::ToText() const
{
    // Every line, the last included, is followed by the line end found when reading.
    const std::string_view eol = FLineEnd == TIniLineEnd::leCrLf ? "\r\n"
                                 : FLineEnd == TIniLineEnd::leCr ? "\r"
                                                                 : "\n";
    std::string text;
    if (FBom) {
        text += kBom;
    }
    for (const auto& line : FLines) {
        text += line;
        text += eol;
    }
    return text;
}

std::string TIniFile::ToBytes() const
{
    // UTF-8 and 8-bit files are written as the text itself; UTF-16 files are re-encoded with their
    // mark in their own byte order.
    if (FEncoding == TIniEncoding::ieUtf8) {
        return ToText();
    }
    return EncodeUtf16(ToText(), FEncoding == TIniEncoding::ieUtf16BE);
}

void TIniFile::UpdateFile() const
{
    // Writes back to the path the file was read from.
    SaveAs(FPath);
}

void TIniFile::SaveAs(const fs::path& Path) const
{
    // A linked file is replaced where it really lies, so the link stays a link; temporary
    // files that an earlier, interrupted write left behind go.
    std::string error;
    if (!WriteFileAtomically(Path, ToBytes(), error)) {
        // Any failure becomes ifUnwritable with the target path.
        throw TIniFileError(TIniFileFault::ifUnwritable, Path);
    }
}

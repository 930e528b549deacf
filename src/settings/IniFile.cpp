#include "settings/IniFile.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// A section header "[name]" gives true and its trimmed name.
bool ParseSection(std::string_view line, std::string_view& name)
{
    const auto t = Trim(line);
    if (t.empty() || t.front() != '[') {
        return false;
    }
    auto inner = t.substr(1);
    inner = inner.substr(0, inner.find(']'));
    name = Trim(inner);
    return true;
}

// A "key=value" line gives true, the trimmed key and the trimmed value.
bool ParseKey(std::string_view line, std::string_view& key, std::string_view& value)
{
    const auto t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') {
        return false;
    }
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

} // namespace

TIniFile::TIniFile(fs::path APath) : FPath(std::move(APath))
{
    std::error_code ec;
    const auto status = fs::status(FPath, ec);
    if (!fs::exists(status) || !fs::is_regular_file(status)) {
        return; // nothing to read; a folder or device in its place fails at UpdateFile
    }
    std::ifstream in(FPath, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Unable to read " + FPath.string());
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw std::runtime_error("Unable to read " + FPath.string());
    }
    SetText(text);
}

TIniFile TIniFile::FromText(std::string_view AText)
{
    TIniFile ini;
    ini.SetText(AText);
    return ini;
}

void TIniFile::SetText(std::string_view AText)
{
    FLines.clear();
    FCrLf = false;
    FBom = AText.substr(0, kBom.size()) == kBom;
    if (FBom) {
        AText.remove_prefix(kBom.size());
    }
    while (!AText.empty()) {
        const auto nl = AText.find('\n');
        auto line = AText.substr(0, nl);
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            FCrLf = true;
        }
        FLines.emplace_back(line);
        AText = nl == std::string_view::npos ? std::string_view{} : AText.substr(nl + 1);
    }
}

std::ptrdiff_t TIniFile::FindSection(std::string_view ASection) const
{
    std::string_view name;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (ParseSection(FLines[i], name) && SameText(name, ASection)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

std::ptrdiff_t TIniFile::FindKey(std::ptrdiff_t ASectionLine, std::string_view AKey) const
{
    std::string_view name;
    std::string_view value;
    for (auto i = static_cast<std::size_t>(ASectionLine) + 1; i < FLines.size(); ++i) {
        if (ParseSection(FLines[i], name)) {
            break;
        }
        if (ParseKey(FLines[i], name, value) && SameText(name, AKey)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

bool TIniFile::FindValue(std::string_view ASection, std::string_view AKey,
                         std::string& AValue) const
{
    const auto section = FindSection(ASection);
    if (section < 0) {
        return false;
    }
    const auto line = FindKey(section, AKey);
    if (line < 0) {
        return false;
    }
    std::string_view name;
    std::string_view value;
    ParseKey(FLines[static_cast<std::size_t>(line)], name, value);
    AValue.assign(value);
    return true;
}

std::string TIniFile::ReadString(std::string_view ASection, std::string_view AKey,
                                 const std::string& ADefault) const
{
    std::string value;
    return FindValue(ASection, AKey, value) ? value : ADefault;
}

bool TIniFile::TryStrToInt(std::string_view AText, std::int32_t& AValue)
{
    auto t = Trim(AText);
    bool negative = false;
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
    if (t.empty() || t.front() == '-' || t.front() == '+') {
        return false;
    }
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
    if (ec != std::errc{} || end != t.data() + t.size()) {
        return false;
    }
    if (base == 16 && !negative) {
        // Eight hex digits fill the 32 bits, as colour values are often written.
        if (magnitude > 0xFFFFFFFFu) {
            return false;
        }
        AValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        return true;
    }
    const auto limit = negative ? std::uint64_t{0x80000000u} : std::uint64_t{0x7FFFFFFFu};
    if (magnitude > limit) {
        return false;
    }
    const auto signedValue =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    AValue = static_cast<std::int32_t>(signedValue);
    return true;
}

std::int32_t TIniFile::ReadInteger(std::string_view ASection, std::string_view AKey,
                                   std::int32_t ADefault) const
{
    std::string text;
    std::int32_t value = 0;
    if (FindValue(ASection, AKey, text) && TryStrToInt(text, value)) {
        return value;
    }
    return ADefault;
}

bool TIniFile::ReadBool(std::string_view ASection, std::string_view AKey, bool ADefault) const
{
    return ReadInteger(ASection, AKey, ADefault ? 1 : 0) != 0;
}

bool TIniFile::TryStrToFloat(std::string_view AText, double& AValue)
{
    std::string t{Trim(AText)};
    // A file written with a comma decimal separator reads the same.
    if (t.find('.') == std::string::npos) {
        const auto comma = t.find(',');
        if (comma != std::string::npos) {
            t[comma] = '.';
        }
    }
    std::string_view v = t;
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
    if (ec != std::errc{} || end != v.data() + v.size() || !std::isfinite(value)) {
        return false;
    }
    AValue = value;
    return true;
}

double TIniFile::ReadFloat(std::string_view ASection, std::string_view AKey, double ADefault) const
{
    std::string text;
    double value = 0;
    if (FindValue(ASection, AKey, text) && TryStrToFloat(text, value)) {
        return value;
    }
    return ADefault;
}

void TIniFile::WriteString(std::string_view ASection, std::string_view AKey,
                           std::string_view AValue)
{
    const auto section = OneLine(ASection);
    const auto key = OneLine(AKey);
    const auto line = key + "=" + OneLine(AValue);
    const auto sectionLine = FindSection(section);
    if (sectionLine < 0) {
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
        existing = std::string(name) + "=" + OneLine(AValue);
        return;
    }
    // After the section's last non-blank line, so blank lines before the next section stay.
    auto insertAt = static_cast<std::size_t>(sectionLine) + 1;
    std::string_view name;
    for (auto i = insertAt; i < FLines.size(); ++i) {
        if (ParseSection(FLines[i], name)) {
            break;
        }
        if (!Trim(FLines[i]).empty()) {
            insertAt = i + 1;
        }
    }
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
}

void TIniFile::WriteInteger(std::string_view ASection, std::string_view AKey, std::int32_t AValue)
{
    WriteString(ASection, AKey, std::to_string(AValue));
}

void TIniFile::WriteBool(std::string_view ASection, std::string_view AKey, bool AValue)
{
    WriteString(ASection, AKey, AValue ? "1" : "0");
}

std::string TIniFile::FloatToStr(double AValue)
{
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, AValue, std::chars_format::general, 15);
    if (ec != std::errc{}) {
        return "0";
    }
    return std::string(buffer, end);
}

void TIniFile::WriteFloat(std::string_view ASection, std::string_view AKey, double AValue)
{
    WriteString(ASection, AKey, FloatToStr(AValue));
}

bool TIniFile::SectionExists(std::string_view ASection) const
{
    return FindSection(ASection) >= 0;
}

bool TIniFile::ValueExists(std::string_view ASection, std::string_view AKey) const
{
    std::string value;
    return FindValue(ASection, AKey, value);
}

std::string TIniFile::ToText() const
{
    const std::string_view eol = FCrLf ? "\r\n" : "\n";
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

void TIniFile::UpdateFile() const
{
    SaveAs(FPath);
}

void TIniFile::SaveAs(const fs::path& APath) const
{
    const auto fail = [&APath] {
        throw std::runtime_error("Unable to write to " + APath.string());
    };
    const auto folder = APath.has_parent_path() ? APath.parent_path() : fs::path(".");
    std::random_device entropy;
    const auto tag = (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
    char hex[17];
    const auto [hexEnd, hexEc] = std::to_chars(hex, hex + sizeof hex, tag, 16);
    (void)hexEc;
    const auto temp =
        folder / ("." + APath.filename().string() + "." + std::string(hex, hexEnd) + ".tmp");

    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            fail();
        }
        const auto text = ToText();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            fail();
        }
    }
    fs::rename(temp, APath, ec);
    if (ec) {
        fs::remove(temp, ec);
        fail();
    }
}

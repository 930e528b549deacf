#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// An INI file kept in memory line by line. Section and key names are compared without
// regard to ASCII case; every line this class does not change (comments, unknown sections
// and keys, blank lines) is written back as it was read. Reads files written on Windows:
// CRLF line ends, a UTF-8 byte-order mark, comma decimal separators in floats.
class TIniFile {
public:
    // An empty file that UpdateFile will write to APath.
    TIniFile() = default;
    // Reads APath when it exists; throws std::runtime_error("Unable to read <path>") when an
    // existing file cannot be read, so that a later UpdateFile never clobbers it unseen.
    explicit TIniFile(std::filesystem::path APath);

    // Builds the in-memory file from text (no file behind it); used by readers of raw input.
    static TIniFile FromText(std::string_view AText);

    // The value of the first matching key, trimmed; ADefault when the key is absent.
    std::string ReadString(std::string_view ASection, std::string_view AKey,
                           const std::string& ADefault) const;
    // A decimal integer, or hexadecimal after "$" or "0x"; ADefault for anything else.
    std::int32_t ReadInteger(std::string_view ASection, std::string_view AKey,
                             std::int32_t ADefault) const;
    // An integer as ReadInteger; non-zero is true.
    bool ReadBool(std::string_view ASection, std::string_view AKey, bool ADefault) const;
    // A finite decimal number with "." or "," as separator; ADefault for anything else.
    double ReadFloat(std::string_view ASection, std::string_view AKey, double ADefault) const;

    // Updates the key in place, appends it to the end of its section, or appends a new
    // section at the end of the file. Line breaks in the value are dropped (one line each).
    void WriteString(std::string_view ASection, std::string_view AKey, std::string_view AValue);
    // Writes the decimal form, with a minus sign when negative.
    void WriteInteger(std::string_view ASection, std::string_view AKey, std::int32_t AValue);
    // Writes "1" or "0".
    void WriteBool(std::string_view ASection, std::string_view AKey, bool AValue);
    // Writes the general form with up to 15 significant digits and "." (1.0 is "1").
    void WriteFloat(std::string_view ASection, std::string_view AKey, double AValue);

    // True when a section of that name exists.
    bool SectionExists(std::string_view ASection) const;
    // True when the key exists in the section.
    bool ValueExists(std::string_view ASection, std::string_view AKey) const;

    // The whole file as text, in its original line-end style and with its byte-order mark.
    std::string ToText() const;
    // Writes the file atomically (temporary file in the same folder, renamed over the old
    // one); throws std::runtime_error("Unable to write to <path>") and leaves the old file.
    void UpdateFile() const;
    // Writes the file to APath atomically, as UpdateFile does.
    void SaveAs(const std::filesystem::path& APath) const;

    // The path given at construction.
    const std::filesystem::path& FileName() const noexcept { return FPath; }

    // Formats a float the way WriteFloat does (locale-independent).
    static std::string FloatToStr(double AValue);
    // Parses an integer the way ReadInteger does; false when the text is not one.
    static bool TryStrToInt(std::string_view AText, std::int32_t& AValue);
    // Parses a float the way ReadFloat does; false when the text is not one.
    static bool TryStrToFloat(std::string_view AText, double& AValue);

private:
    void SetText(std::string_view AText);
    // Index of the section header line, or -1.
    std::ptrdiff_t FindSection(std::string_view ASection) const;
    // Index of the key line inside the section starting at ASectionLine, or -1.
    std::ptrdiff_t FindKey(std::ptrdiff_t ASectionLine, std::string_view AKey) const;
    // The trimmed value of the key; false when absent.
    bool FindValue(std::string_view ASection, std::string_view AKey, std::string& AValue) const;

    std::filesystem::path FPath;
    std::vector<std::string> FLines;
    bool FCrLf = false;
    bool FBom = false;
};

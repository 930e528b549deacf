#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Why an INI file on disk could not be used.
enum class TIniFileFault : std::uint8_t {
    ifUnreadable = 0,  // the file exists but reading it failed
    ifNotAFile = 1,    // a folder, pipe, device or socket stands in its place
    ifUndecodable = 2, // neither UTF-8 (or 8-bit) text nor UTF-16 with a byte-order mark
    ifUnwritable = 3,  // the new file could not be written or put in place
};

// A failure to read or write an INI file; what() is the English text naming the file.
class TIniFileError : public std::runtime_error {
public:
    TIniFileError(TIniFileFault Fault, const std::filesystem::path& Path);
    // What went wrong.
    TIniFileFault Fault() const noexcept { return FFault; }
    // The file's path as given to the reader or writer.
    const std::string& Path() const noexcept { return FPath; }

private:
    TIniFileFault FFault;
    std::string FPath;
};

// Text encodings of an INI file on disk; the file is kept in memory as UTF-8.
enum class TIniEncoding : std::uint8_t { ieUtf8 = 0, ieUtf16LE = 1, ieUtf16BE = 2 };
// Line-end styles, taken from the first line end of the file read.
enum class TIniLineEnd : std::uint8_t { leLf = 0, leCrLf = 1, leCr = 2 };

// An INI file kept in memory line by line. Section and key names are compared without
// regard to ASCII case; every line this class does not change (comments, unknown sections
// and keys, blank lines) is written back as it was read. Reads files written on Windows:
// CRLF or CR line ends, a UTF-8 byte-order mark, UTF-16 with a byte-order mark, comma
// decimal separators in floats; writes them back in the encoding and line ends they had.
class TIniFile {
public:
    // An empty file that UpdateFile will write to Path.
    TIniFile() = default;
    // Reads Path when it exists; throws TIniFileError when something that is not a regular
    // file stands there, or an existing file cannot be read or decoded, so that a later
    // UpdateFile never clobbers it unseen. Never opens anything but a regular file.
    explicit TIniFile(std::filesystem::path Path);

    // Builds the in-memory file from text (no file behind it); used by readers of raw input.
    static TIniFile FromText(std::string_view Text);
    // Builds the in-memory file from a settings file's bytes in any encoding the reader knows,
    // as the path constructor does; false when the bytes cannot be decoded.
    static bool FromBytes(std::string_view Bytes, TIniFile& Ini);

    // The value of the first matching key, trimmed; Default when the key is absent.
    std::string ReadString(std::string_view Section, std::string_view Key,
                           const std::string& Default) const;
    // A decimal integer, or hexadecimal after "$" or "0x"; Default for anything else.
    std::int32_t ReadInteger(std::string_view Section, std::string_view Key,
                             std::int32_t Default) const;
    // An integer as ReadInteger; non-zero is true.
    bool ReadBool(std::string_view Section, std::string_view Key, bool Default) const;
    // A finite decimal number with "." or "," as separator; Default for anything else.
    double ReadFloat(std::string_view Section, std::string_view Key, double Default) const;

    // Updates the key in place, appends it to the end of its section, or appends a new
    // section at the end of the file. Line breaks in the value are dropped (one line each).
    void WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
    // Writes the decimal form, with a minus sign when negative.
    void WriteInteger(std::string_view Section, std::string_view Key, std::int32_t Value);
    // Writes "1" or "0".
    void WriteBool(std::string_view Section, std::string_view Key, bool Value);
    // Writes the general form with up to 15 significant digits and "." (1.0 is "1").
    void WriteFloat(std::string_view Section, std::string_view Key, double Value);

    // True when a section of that name exists.
    bool SectionExists(std::string_view Section) const;
    // True when the key exists in the section.
    bool ValueExists(std::string_view Section, std::string_view Key) const;

    // The whole file as UTF-8 text, in its original line-end style, with its UTF-8
    // byte-order mark when it had one (UTF-16 files read as UTF-8 here).
    std::string ToText() const;
    // The bytes UpdateFile writes: ToText in the file's own encoding, byte-order mark first.
    std::string ToBytes() const;
    // Writes the file atomically (temporary file beside it, flushed to the disk, renamed over
    // the old one; a symbolic link is followed and its target replaced, with the old file's
    // permissions kept); throws TIniFileError ("Unable to write to <path>") and leaves the old
    // file. Temporary files that an earlier, interrupted write left behind are removed.
    void UpdateFile() const;
    // Writes the file to Path atomically, as UpdateFile does.
    void SaveAs(const std::filesystem::path& Path) const;

    // The path given at construction.
    const std::filesystem::path& FileName() const noexcept { return FPath; }
    // True when the constructor found and read a file.
    bool Existed() const noexcept { return FExisted; }
    // The encoding the file was read in (UTF-8 for a new file).
    TIniEncoding Encoding() const noexcept { return FEncoding; }
    // The line-end style the file was read with (LF for a new file).
    TIniLineEnd LineEnd() const noexcept { return FLineEnd; }

    // Formats a float the way WriteFloat does (locale-independent).
    static std::string FloatToStr(double Value);
    // Parses an integer the way ReadInteger does; false when the text is not one.
    static bool TryStrToInt(std::string_view Text, std::int32_t& Value);
    // Parses a float the way ReadFloat does; false when the text is not one.
    static bool TryStrToFloat(std::string_view Text, double& Value);

private:
    void SetText(std::string_view Text);
    // Index of the section header line, or -1.
    std::ptrdiff_t FindSection(std::string_view Section) const;
    // Index of the key line inside the section starting at SectionLine, or -1.
    std::ptrdiff_t FindKey(std::ptrdiff_t SectionLine, std::string_view Key) const;
    // The trimmed value of the key; false when absent.
    bool FindValue(std::string_view Section, std::string_view Key, std::string& Value) const;

    std::filesystem::path FPath;
    std::vector<std::string> FLines;
    TIniLineEnd FLineEnd = TIniLineEnd::leLf;
    TIniEncoding FEncoding = TIniEncoding::ieUtf8;
    bool FBom = false; // a UTF-8 byte-order mark (UTF-16 always has one)
    bool FExisted = false;
};

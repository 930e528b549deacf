#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/FileHandle.h"

// A file replaced in one step: the new contents go to a temporary file in the target's folder
// (".NAME.<hex>.tmp"), which is synced, renamed over the target and followed by a sync of the
// folder. Readers see the old file or the whole new one, and after a power cut the same holds.
// Temporary files that an earlier, cut-off write to the same target left behind are removed on
// the way.

// What a symbolic link at the target's place stands for.
enum class TLinkPolicy : std::uint8_t {
    lpFollow,      // the file it points to is replaced and the link stays a link
    lpReplaceLink, // the link itself is replaced by the new file
};

class TAtomicFile {
public:
    // Makes the temporary file for Target. Mode: the new file's permission bits; without
    // it, those of the file it replaces (and, where we may, its owner), else 0666 less umask.
    explicit TAtomicFile(const std::filesystem::path& Target,
                         std::optional<unsigned> Mode = std::nullopt,
                         TLinkPolicy Links = TLinkPolicy::lpFollow);
    // Removes the temporary file unless it was committed.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // True when the temporary file is open for writing.
    bool IsOpen() const noexcept { return FFile.IsOpen(); }
    // The temporary file's descriptor (-1 when closed), for callers that copy into it.
    int Descriptor() const noexcept { return FFile.Get(); }
    // The file that Commit replaces, links followed.
    const std::filesystem::path& Target() const noexcept { return FTarget; }
    // The temporary file's path.
    const std::filesystem::path& TemporaryPath() const noexcept { return FTemporary; }
    // Appends Bytes; false on an error (the commit then fails too).
    bool Write(std::string_view Bytes);
    // Syncs and closes the temporary file and renames it over the target, then syncs the
    // folder; false (nothing replaced, temporary removed) when a step before the rename's
    // end fails. A folder that refuses the sync still holds the whole file.
    bool Commit();
    // Why the last step failed ("cannot write PATH: reason"); empty when nothing failed.
    const std::string& Error() const noexcept { return FError; }

private:
    void Fail(const std::filesystem::path& Path, int Errno);
    void Discard() noexcept;

    std::filesystem::path FTarget;
    std::filesystem::path FTemporary;
    TFileHandle FFile;
    bool FFailed = false;
    bool FCommitted = false;
    std::string FError;
};

// Replaces Path with Bytes through a TAtomicFile; false with Error on failure, the old file
// untouched then.
bool WriteFileAtomically(const std::filesystem::path& Path, std::string_view Bytes,
                         std::string& Error, std::optional<unsigned> Mode = std::nullopt);

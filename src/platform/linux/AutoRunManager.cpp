/*
 * Keeps a desktop autostart entry in step with a remembered on/off state. The setters change that
 * state, and UpdateEntry either writes the entry atomically when on or deletes it when off. An
 * entry under the legacy id is handled as the same entry. Names are checked in the constructor, so
 * every path built later is a single file inside the folder. Filesystem errors are swallowed
 * rather than thrown.
 */
#include "platform/linux/AutoRunManager.h"

#include "platform/linux/DesktopEntry.h"

#include "base/AtomicFile.h"
#include "base/ProgramPath.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The name must make one plain file name in the autostart folder.
void CheckEntryName(const std::string& Name)
{
    // Rejects an empty name, '.', '..', any slash and control bytes below 0x20 or 0x7F; for
    // example 'a/b' or a name with a newline throws.
    bool plain = !Name.empty() && Name != "." && Name != "..";
    for (const char c : Name) {
        plain = plain && c != '/' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    }
    if (!plain) {
        throw std::invalid_argument("autostart entry name must be a plain file name");
    }
}

} // namespace

TAutoRunManager::TAutoRunManager(std::string Name)
    : TAutoRunManager(TAutostartIdentity{Name, Name, {}, {}})
{
}

TAutoRunManager::TAutoRunManager(std::string Name, std::string Program, fs::path Folder)
    : TAutoRunManager(TAutostartIdentity{Name, Name, {}, {}}, std::move(Program), std::move(Folder))
{
}

TAutoRunManager::TAutoRunManager(TAutostartIdentity Identity)
    : TAutoRunManager(std::move(Identity), RunningProgramPath().string(),
                      AutostartFolderFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")))
{
}

TAutoRunManager::TAutoRunManager(TAutostartIdentity Identity, std::string Program, fs::path Folder)
    : FAppName(std::move(Identity.Id)), FShownName(std::move(Identity.Name)),
      FIcon(std::move(Identity.Icon)), FLegacyName(std::move(Identity.LegacyId)),
      FAppPath(std::move(Program)), FFolder(std::move(Folder))
{
    CheckEntryName(FAppName);
    // A legacy id equal to the id would make WriteEntry delete the file it has just written.
    if (FLegacyName == FAppName) {
        FLegacyName.clear();
    }
    if (!FLegacyName.empty()) {
        CheckEntryName(FLegacyName);
    }
}

fs::path TAutoRunManager::EntryPath() const
{
    return FFolder.empty() ? fs::path() : FFolder / (FAppName + ".desktop");
}

fs::path TAutoRunManager::LegacyEntryPath() const
{
    return FFolder.empty() || FLegacyName.empty() ? fs::path()
                                                  : FFolder / (FLegacyName + ".desktop");
}

bool TAutoRunManager::IsAutoRunEnabled()
{
    const auto exists = [](const fs::path& Path) {
        std::error_code ec;
        // symlink_status counts a dangling link as an existing entry, and errors read as absent.
        return !Path.empty() && fs::exists(fs::symlink_status(Path, ec));
    };
    FStartWithSession = exists(EntryPath()) || exists(LegacyEntryPath());
    return FStartWithSession;
}

void TAutoRunManager::SetStartWithSession(bool Value)
{
    // FStartWithSession starts true, so SetStartWithSession(true) before IsAutoRunEnabled writes
    // nothing.
    if (Value != FStartWithSession) {
        FStartWithSession = Value;
        UpdateEntry();
    }
}

void TAutoRunManager::SetParameters(const std::string& Parameters)
{
    if (Parameters != FParameters) {
        FParameters = Parameters;
        if (FStartWithSession) {
            UpdateEntry();
        }
    }
}

void TAutoRunManager::UpdateEntry()
{
    if (FStartWithSession) {
        WriteEntry();
    } else {
        DeleteEntry();
    }
}

void TAutoRunManager::WriteEntry() const
{
    // Without a program path the entry could only start nothing; keep what is there.
    if (FFolder.empty() || FAppPath.empty()) {
        return;
    }
    std::error_code ec;
    // The error-code overloads keep failures from throwing out of the setters.
    fs::create_directories(FFolder, ec);
    if (ec) {
        return;
    }
    std::string error;
    if (!WriteFileAtomically(EntryPath(),
                             BuildAutostartEntry(FShownName, FIcon, FAppPath, FParameters), error,
                             0644)) {
        return;
    }
    // The new entry stands: the earlier versions' one would start the program a second time.
    const fs::path legacy = LegacyEntryPath();
    // The legacy entry is removed only after the write succeeded, so a failed write never leaves
    // neither entry in place.
    if (!legacy.empty()) {
        fs::remove(legacy, ec);
    }
}

void TAutoRunManager::DeleteEntry() const
{
    // Both paths are tried, and failures, including a missing file, are ignored.
    for (const fs::path& entry : {EntryPath(), LegacyEntryPath()}) {
        if (!entry.empty()) {
            std::error_code ec;
            fs::remove(entry, ec);
        }
    }
}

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
void CheckEntryName(const std::string& AName)
{
    bool plain = !AName.empty() && AName != "." && AName != "..";
    for (const char c : AName) {
        plain = plain && c != '/' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    }
    if (!plain) {
        throw std::invalid_argument("autostart entry name must be a plain file name");
    }
}

} // namespace

TAutoRunManager::TAutoRunManager(std::string AName)
    : TAutoRunManager(TAutostartIdentity{AName, AName, {}, {}})
{
}

TAutoRunManager::TAutoRunManager(std::string AName, std::string AProgram, fs::path AFolder)
    : TAutoRunManager(TAutostartIdentity{AName, AName, {}, {}}, std::move(AProgram),
                      std::move(AFolder))
{
}

TAutoRunManager::TAutoRunManager(TAutostartIdentity AIdentity)
    : TAutoRunManager(std::move(AIdentity), RunningProgramPath().string(),
                      AutostartFolderFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")))
{
}

TAutoRunManager::TAutoRunManager(TAutostartIdentity AIdentity, std::string AProgram,
                                 fs::path AFolder)
    : FAppName(std::move(AIdentity.Id)), FShownName(std::move(AIdentity.Name)),
      FIcon(std::move(AIdentity.Icon)), FLegacyName(std::move(AIdentity.LegacyId)),
      FAppPath(std::move(AProgram)), FFolder(std::move(AFolder))
{
    CheckEntryName(FAppName);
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
    const auto exists = [](const fs::path& APath) {
        std::error_code ec;
        return !APath.empty() && fs::exists(fs::symlink_status(APath, ec));
    };
    FStartWithSession = exists(EntryPath()) || exists(LegacyEntryPath());
    return FStartWithSession;
}

void TAutoRunManager::SetStartWithSession(bool AValue)
{
    if (AValue != FStartWithSession) {
        FStartWithSession = AValue;
        UpdateEntry();
    }
}

void TAutoRunManager::SetParameters(const std::string& AParameters)
{
    if (AParameters != FParameters) {
        FParameters = AParameters;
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
    if (!legacy.empty()) {
        fs::remove(legacy, ec);
    }
}

void TAutoRunManager::DeleteEntry() const
{
    for (const fs::path& entry : {EntryPath(), LegacyEntryPath()}) {
        if (!entry.empty()) {
            std::error_code ec;
            fs::remove(entry, ec);
        }
    }
}

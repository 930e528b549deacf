#include "platform/linux/AutoRunManager.h"

#include "platform/linux/DesktopEntry.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// An open file descriptor, closed when the object goes.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int AFd) noexcept : FFd(AFd) {}
    ~TFileDescriptor()
    {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }
    TFileDescriptor(TFileDescriptor&& AOther) noexcept : FFd(std::exchange(AOther.FFd, -1)) {}
    TFileDescriptor& operator=(TFileDescriptor&&) = delete;
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const noexcept { return FFd; }
    // Closes now; false when closing reported an error (data may not have been written).
    bool Close() noexcept { return ::close(std::exchange(FFd, -1)) == 0; }

private:
    int FFd;
};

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

std::string RunningProgramPath()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

bool WriteAll(int AFd, const std::string& AText)
{
    std::size_t done = 0;
    while (done < AText.size()) {
        const ssize_t n = ::write(AFd, AText.data() + done, AText.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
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
    : TAutoRunManager(std::move(AIdentity), RunningProgramPath(),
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
    std::string temporary = (FFolder / ("." + FAppName + ".desktop.XXXXXX")).string();
    TFileDescriptor file(::mkstemp(temporary.data()));
    if (file.Get() < 0) {
        return;
    }
    const bool written =
        ::fchmod(file.Get(), 0644) == 0 &&
        WriteAll(file.Get(), BuildAutostartEntry(FShownName, FIcon, FAppPath, FParameters)) &&
        ::fsync(file.Get()) == 0 && file.Close();
    if (!written || ::rename(temporary.c_str(), EntryPath().c_str()) != 0) {
        ::unlink(temporary.c_str());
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

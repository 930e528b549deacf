#include "update/InstallStatus.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/AtomicFile.h"

namespace {

constexpr const char* STATUS_FILE_NAME = "install-status";

std::string OneLine(std::string AText)
{
    for (char& c : AText) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return AText;
}

} // namespace

std::string TInstallStatus::PathIn(const std::string& AUpdatesFolder)
{
    return (std::filesystem::path(AUpdatesFolder) / STATUS_FILE_NAME).string();
}

bool TInstallStatus::Read(const std::string& AUpdatesFolder, TInstallStatus& AStatus)
{
    AStatus = TInstallStatus{};
    std::ifstream in(PathIn(AUpdatesFolder));
    if (!in) {
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "package") {
            AStatus.Package = value;
        } else if (key == "state") {
            AStatus.State = value == "failed" ? TState::isFailed : TState::isHandedOver;
        } else if (key == "message") {
            AStatus.Message = value;
        } else if (key == "reported") {
            AStatus.Reported = value == "1";
        }
    }
    return !AStatus.Package.empty();
}

bool TInstallStatus::Write(const std::string& AUpdatesFolder, std::string& AError) const
{
    const std::string text = "package=" + OneLine(Package) + "\n" +
                             "state=" + (State == TState::isFailed ? "failed" : "handed-over") +
                             "\n" + "message=" + OneLine(Message) + "\n" +
                             "reported=" + (Reported ? "1" : "0") + "\n";
    // Whole or not at all, and on the disk before a hand-over ends the program.
    return WriteFileAtomically(PathIn(AUpdatesFolder), text, AError);
}

void TInstallStatus::Clear(const std::string& AUpdatesFolder)
{
    std::error_code ec;
    std::filesystem::remove(PathIn(AUpdatesFolder), ec);
}

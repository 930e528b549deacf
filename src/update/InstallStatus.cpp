/*
 * Keeps the install status as a few key=value lines in a file inside the updates folder. Read
 * parses the file leniently, Write replaces it atomically, and Clear deletes it.
 */
#include "update/InstallStatus.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/AtomicFile.h"

namespace {

constexpr const char* STATUS_FILE_NAME = "install-status";

// A newline would start a new key=value line when the file is read back, so line breaks become
// spaces. For example, "disk\nfull" is stored as "disk full".
std::string OneLine(std::string Text)
{
    for (char& c : Text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return Text;
}

} // namespace

std::string TInstallStatus::PathIn(const std::string& UpdatesFolder)
{
    return (std::filesystem::path(UpdatesFolder) / STATUS_FILE_NAME).string();
}

bool TInstallStatus::Read(const std::string& UpdatesFolder, TInstallStatus& Status)
{
    Status = TInstallStatus{};
    std::ifstream in(PathIn(UpdatesFolder));
    if (!in) {
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        // Lines without '=' are skipped and unknown keys are ignored. Only the first '=' splits a
        // line, so a value may itself contain '='.
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "package") {
            Status.Package = value;
        } else if (key == "state") {
            // Any state other than "failed", including a missing or garbled one, reads as handed
            // over.
            Status.State = value == "failed" ? TState::isFailed : TState::isHandedOver;
        } else if (key == "message") {
            Status.Message = value;
        } else if (key == "reported") {
            Status.Reported = value == "1";
        }
    }
    // A file without a package line counts as no status at all.
    return !Status.Package.empty();
}

bool TInstallStatus::Write(const std::string& UpdatesFolder, std::string& Error) const
{
    const std::string text = "package=" + OneLine(Package) + "\n" +
                             "state=" + (State == TState::isFailed ? "failed" : "handed-over") +
                             "\n" + "message=" + OneLine(Message) + "\n" +
                             "reported=" + (Reported ? "1" : "0") + "\n";
    // Whole or not at all, and on the disk before a hand-over ends the program.
    return WriteFileAtomically(PathIn(UpdatesFolder), text, Error);
}

void TInstallStatus::Clear(const std::string& UpdatesFolder)
{
    std::error_code ec;
    // A missing file or a failed removal is ignored; the error_code overload keeps it from
    // throwing.
    std::filesystem::remove(PathIn(UpdatesFolder), ec);
}

#pragma once

#include <string>

// What the last hand-over to the updater came to, kept in a small file beside the packages so
// that the next start can read it. The program writes it right before the hand-over; the
// updater removes it when the new version runs and marks it failed otherwise. A status that
// still names a package at the next start therefore means its installation did not succeed.
struct TInstallStatus {
    enum class TState : unsigned char { isHandedOver = 0, isFailed = 1 };

    std::string Package; // the package's file name (no folder)
    TState State = TState::isHandedOver;
    std::string Message;   // why it failed, one line
    bool Reported = false; // the user has been told of the failure

    // The status file inside UpdatesFolder.
    static std::string PathIn(const std::string& UpdatesFolder);
    // Reads the status kept in UpdatesFolder; false when there is none (or it is unreadable).
    static bool Read(const std::string& UpdatesFolder, TInstallStatus& Status);
    // Replaces the status kept in UpdatesFolder (whole or not at all); false with Error.
    bool Write(const std::string& UpdatesFolder, std::string& Error) const;
    // Removes the status kept in UpdatesFolder.
    static void Clear(const std::string& UpdatesFolder);
};

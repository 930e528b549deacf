/*
 * Each log line is stamped with local time and the process id, then written to the append-mode
 * file when it is open, and always to standard error.
 */
#include "UpgradeLog.h"

#include <chrono>
#include <ctime>
#include <iostream>

#include <unistd.h>

TUpgradeLog::TUpgradeLog(const std::string& Path) : FFile(Path, std::ios::app) {}

void TUpgradeLog::Line(const std::string& Text)
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string line =
        std::string(stamp) + " [" + std::to_string(::getpid()) + "] " + Text + "\n";
    if (FFile) {
        // The flush after each line keeps the file complete even if the updater ends abruptly.
        FFile << line << std::flush;
    }
    std::cerr << line;
}

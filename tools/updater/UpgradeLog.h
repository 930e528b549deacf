#pragma once

#include <fstream>
#include <string>

// Appends time-stamped lines to the updater's log file (and to standard error).
class TUpgradeLog {
public:
    // Opens Path for appending; lines still go to standard error when it cannot be opened.
    explicit TUpgradeLog(const std::string& Path);

    // Writes one line.
    void Line(const std::string& Text);

private:
    std::ofstream FFile;
};

#pragma once

#include <string>

// True while a process runs whose program file is AProgramPath (compared after resolving links).
bool IsProgramRunning(const std::string& AProgramPath);

// True while process APid exists and is not a zombie.
bool IsProcessAlive(int APid);

// Waits until no process runs AProgramPath and APid (when > 0) has ended; false after
// ATimeoutMs.
bool WaitForProgramExit(const std::string& AProgramPath, int APid, int ATimeoutMs);

// Starts AProgramPath in AWorkDir and watches it for ASettleMs: false with AError when it
// cannot be started or ends with a failure (non-zero exit or a signal) within that time.
bool StartAndConfirm(const std::string& AProgramPath, const std::string& AWorkDir, int ASettleMs,
                     std::string& AError);

// Runs AProgramPath and waits for it; the exit code, or -1 with AError when it could not run
// or was killed.
int RunAndWait(const std::string& AProgramPath, const std::string& AWorkDir, std::string& AError);

#pragma once

#include <string>

// True while a process runs whose program file is ProgramPath (compared after resolving links).
bool IsProgramRunning(const std::string& ProgramPath);

// True while process Pid exists and is not a zombie.
bool IsProcessAlive(int Pid);

// Waits until no process runs ProgramPath and Pid (when > 0) has ended; false after
// TimeoutMs.
bool WaitForProgramExit(const std::string& ProgramPath, int Pid, int TimeoutMs);

// Starts ProgramPath in WorkDir and watches it for SettleMs: false with Error when it
// cannot be started or ends with a failure (non-zero exit or a signal) within that time.
bool StartAndConfirm(const std::string& ProgramPath, const std::string& WorkDir, int SettleMs,
                     std::string& Error);

// Runs ProgramPath and waits for it; the exit code, or -1 with Error when it could not run
// or was killed.
int RunAndWait(const std::string& ProgramPath, const std::string& WorkDir, std::string& Error);

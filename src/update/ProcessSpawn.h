#pragma once

#include <string>
#include <vector>

// Starts AProgram with AArgs (argv[1..]) in a session of its own, without waiting for it and
// with no descriptor but 0-2 inherited; the caller may exit at once. AWorkDir empty = the caller's
// folder. Returns the child's process id, or -1 with AError when it could not be started.
int SpawnDetached(const std::string& AProgram, const std::vector<std::string>& AArgs,
                  const std::string& AWorkDir, std::string& AError);

// The folder of the running program, without trailing separator; empty when unknown.
std::string RunningProgramFolder();

#pragma once

#include <filesystem>

// The full path of the running program's file; empty when the system does not tell.
std::filesystem::path RunningProgramPath();

// The folder that holds the running program; empty when unknown.
std::filesystem::path RunningProgramFolder();

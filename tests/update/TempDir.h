#pragma once

#include <string>

#include "common/TempFolder.h"

// The update tests' names for the shared temporary-folder and file helpers.
using TTempDir = TTempFolder;

// Writes AContent to APath, replacing the file.
inline void WriteFileBytes(const std::string& APath, const std::string& AContent)
{
    WriteText(APath, AContent);
}

// The whole content of APath; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& APath)
{
    return ReadText(APath);
}

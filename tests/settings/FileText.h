#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Writes the bytes, creating the folder first (unlike WriteText, which also reports a failure).
inline void WriteFileText(const std::filesystem::path& APath, const std::string& AText)
{
    std::filesystem::create_directories(APath.parent_path());
    std::ofstream out(APath, std::ios::binary | std::ios::trunc);
    out << AText;
}

// The names of the entries of a folder, for spotting left-over temporary files.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& AFolder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(AFolder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

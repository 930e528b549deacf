#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Writes the bytes, creating the folder first (unlike WriteText, which also reports a failure).
inline void WriteFileText(const std::filesystem::path& Path, const std::string& Text)
{
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Text;
}

// The names of the entries of a folder, for spotting left-over temporary files.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& Folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

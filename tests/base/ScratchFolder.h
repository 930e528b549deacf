#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <sys/stat.h>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halovane-base-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            FPath = pattern;
        }
    }
    ~TScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// The whole contents of APath; empty when it cannot be read.
inline std::string ReadWhole(const std::filesystem::path& APath)
{
    std::ifstream in(APath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes ABytes to APath (a plain write, for fixtures) with mode AMode.
inline void WriteFixture(const std::filesystem::path& APath, const std::string& ABytes,
                         mode_t AMode = 0644)
{
    std::ofstream(APath, std::ios::binary | std::ios::trunc) << ABytes;
    ::chmod(APath.c_str(), AMode);
}

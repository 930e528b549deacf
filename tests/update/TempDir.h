#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempDir {
public:
    TTempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halovane-update-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        FPath = pattern;
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    ~TTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }

    const std::filesystem::path& Path() const noexcept { return FPath; }
    std::string operator/(const std::string& AName) const { return (FPath / AName).string(); }

private:
    std::filesystem::path FPath;
};

// Writes AContent to APath, replacing the file.
inline void WriteFileBytes(const std::string& APath, const std::string& AContent)
{
    std::ofstream out(APath, std::ios::binary | std::ios::trunc);
    out << AContent;
    if (!out) {
        throw std::runtime_error("cannot write " + APath);
    }
}

// The whole content of APath; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& APath)
{
    std::ifstream in(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempFolder {
public:
    TTempFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halovane-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        FPath = pattern;
    }
    ~TTempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const noexcept { return FPath; }
    // The path of Name inside the folder, as text.
    std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }

private:
    std::filesystem::path FPath;
};

// Sets an environment variable (or removes it) and puts the old value back on destruction.
class TEnvGuard {
public:
    TEnvGuard(const char* Name, const std::optional<std::string>& Value) : FName(Name)
    {
        if (const char* old = std::getenv(Name)) {
            FOld = old;
        }
        Set(Value);
    }
    ~TEnvGuard() { Set(FOld); }
    TEnvGuard(const TEnvGuard&) = delete;
    TEnvGuard& operator=(const TEnvGuard&) = delete;

private:
    void Set(const std::optional<std::string>& Value)
    {
        if (Value) {
            ::setenv(FName.c_str(), Value->c_str(), 1);
        } else {
            ::unsetenv(FName.c_str());
        }
    }
    std::string FName;
    std::optional<std::string> FOld;
};

// A temporary folder that is APPDATA while the object lives, so that a test's settings file
// never touches the user's; the old value comes back afterwards.
class TTempAppData {
public:
    TTempAppData() : FEnv("APPDATA", FFolder.Path().string()) {}

    const std::filesystem::path& Path() const noexcept { return FFolder.Path(); }
    // Where the settings file of this APPDATA lies.
    std::filesystem::path ConfigFile() const { return FFolder.Path() / "Prismatek" / "config.ini"; }

private:
    TTempFolder FFolder;
    TEnvGuard FEnv;
};

// The whole content of Path; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes Text to Path, replacing the file.
inline void WriteText(const std::filesystem::path& Path, const std::string& Text)
{
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Text;
    if (!out) {
        throw std::runtime_error("cannot write " + Path.string());
    }
}

// The whole contents of Path; empty when it cannot be read.
inline std::string ReadWhole(const std::filesystem::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes Bytes to Path (a plain write, for fixtures) with mode Mode.
inline void WriteFixture(const std::filesystem::path& Path, const std::string& Bytes,
                         mode_t Mode = 0644)
{
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
    ::chmod(Path.c_str(), Mode);
}

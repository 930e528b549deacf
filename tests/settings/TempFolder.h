#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>

// A fresh folder under the system temporary folder, removed with everything in it.
class TTempFolder {
public:
    TTempFolder()
    {
        std::random_device entropy;
        FPath =
            std::filesystem::temp_directory_path() /
            ("halovane-settings-" + std::to_string(::getpid()) + "-" + std::to_string(entropy()));
        std::filesystem::create_directories(FPath);
    }
    ~TTempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// Sets an environment variable (or removes it) and puts the old value back on destruction.
class TEnvGuard {
public:
    TEnvGuard(const char* AName, const std::optional<std::string>& AValue) : FName(AName)
    {
        if (const char* old = std::getenv(AName)) {
            FOld = old;
        }
        Set(AValue);
    }
    ~TEnvGuard() { Set(FOld); }
    TEnvGuard(const TEnvGuard&) = delete;
    TEnvGuard& operator=(const TEnvGuard&) = delete;

private:
    void Set(const std::optional<std::string>& AValue)
    {
        if (AValue) {
            ::setenv(FName.c_str(), AValue->c_str(), 1);
        } else {
            ::unsetenv(FName.c_str());
        }
    }
    std::string FName;
    std::optional<std::string> FOld;
};

// A temporary folder that is APPDATA while the object lives.
class TTempAppData {
public:
    TTempAppData() : FEnv("APPDATA", FFolder.Path().string()) {}

    const std::filesystem::path& Path() const { return FFolder.Path(); }
    std::filesystem::path ConfigFile() const { return FFolder.Path() / "Prismatek" / "config.ini"; }

private:
    TTempFolder FFolder;
    TEnvGuard FEnv;
};

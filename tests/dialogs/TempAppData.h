#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

// A fresh temporary folder set as APPDATA for the lifetime of the object, so the settings
// file of a test never touches the user's; the old value comes back afterwards.
class TTempAppData {
public:
    TTempAppData()
    {
        std::string Pattern =
            (std::filesystem::temp_directory_path() / "halovane-dialogs-XXXXXX").string();
        if (::mkdtemp(Pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        FDir = Pattern;
        if (const char* Old = std::getenv("APPDATA"))
            FOld = Old;
        ::setenv("APPDATA", FDir.c_str(), 1);
    }
    TTempAppData(const TTempAppData&) = delete;
    TTempAppData& operator=(const TTempAppData&) = delete;
    ~TTempAppData()
    {
        if (FOld)
            ::setenv("APPDATA", FOld->c_str(), 1);
        else
            ::unsetenv("APPDATA");
        std::error_code Ignored;
        std::filesystem::remove_all(FDir, Ignored);
    }

    const std::filesystem::path& Dir() const { return FDir; }

private:
    std::filesystem::path FDir;
    std::optional<std::string> FOld;
};

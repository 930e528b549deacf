#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ports/PictureLoader.h"

// A picture loader that serves in-memory pictures by path and counts the decodes. Paths in
// Damaged make the decoder throw; every other unknown path fails to load.
class TFakePictureLoader final : public IPictureLoader {
public:
    std::optional<TPicture> Load(const std::string& Path) override
    {
        ++Loads;
        if (Damaged.count(Path) != 0)
            throw std::runtime_error("decoder failed on " + Path);
        const auto it = Files.find(Path);
        if (it == Files.end())
            return std::nullopt;
        return it->second;
    }
    std::vector<std::string> Extensions() const override { return Decodes; }

    std::map<std::string, TPicture> Files;
    std::set<std::string> Damaged;
    std::vector<std::string> Decodes = {"bmp",  "ico", "emf",  "wmf", "tif",
                                        "tiff", "jpg", "jpeg", "png"};
    int Loads = 0;
};

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ports/ScreenGrabber.h"

// A decoded picture at its own resolution, in the same 24-bit layout as a reduced screen
// image (blue, green, red bytes; rows from the top; no padding).
using TPicture = TReducedImage;

// Port to the UI toolkit's picture decoder.
class IPictureLoader {
public:
    virtual ~IPictureLoader() = default;
    // Decodes the file at Path; nullopt when it is missing, unreadable or damaged.
    virtual std::optional<TPicture> Load(const std::string& Path) = 0;
    // Lower-case file extensions without the dot that Load decodes (for the open dialog too).
    virtual std::vector<std::string> Extensions() const = 0;
};

// The do-nothing loader: decodes nothing.
class TNullPictureLoader final : public IPictureLoader {
public:
    std::optional<TPicture> Load(const std::string&) override { return std::nullopt; }
    std::vector<std::string> Extensions() const override { return {}; }
};

#pragma once

#include <cstdint>
#include <optional>

// The five sections of the light, numbered as the settings file stores them.
enum class TSection : std::uint8_t {
    scScreen = 1,  // the colours along the screen's edges
    scMusic = 2,   // music rhythm from the audio capture
    scEffects = 3, // dynamic effects
    scSchemes = 4, // colour schemes, the user's picture among them
    scColors = 5,  // solid common colours
};

inline constexpr int SECTION_COUNT = 5;

// The section stored as Number, or nothing for a number outside 1..5.
constexpr std::optional<TSection> SectionFromNumber(std::int32_t Number)
{
    if (Number < 1 || Number > SECTION_COUNT)
        return std::nullopt;
    return static_cast<TSection>(Number);
}

// The number the settings file stores for Section.
constexpr std::int32_t SectionNumber(TSection Section)
{
    return static_cast<std::int32_t>(Section);
}

#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/Color.h"
#include "settings/ImageEdgeColors.h"

class TIniFile;

// Wiring direction of the strip; stored in config.ini as its number.
enum class TStripDirection : std::uint8_t { sdClockwise = 0, sdCounterClockwise = 1 };

// How the screen is reduced: fast (one server-side pass, close to the box) or exact (the 4x4
// box, for pictures with fine lines that shimmer). Stored as "fast" or "exact".
enum class TCaptureQuality : std::uint8_t { cqFast = 0, cqExact = 1 };

// Every persistent setting of the program and its INI file, config.ini.
// Core modules never reach a global instance: they are handed the object they use.
class TAmbientConfig {
public:
    explicit TAmbientConfig(std::string FileName = "config.ini");

    // Sets every field to its default; the edge colour scheme is left alone.
    void ResetDefaults();
    // Reads config.ini (migrating a legacy file first; writing defaults when none exists).
    // Throws TIniFileError when the file is there but is no regular file or cannot be read
    // or decoded, and when the first start cannot write it.
    void Load();
    // Writes every key atomically, keeping the file's other lines, encoding and line ends;
    // throws TIniFileError ("Unable to read <path>" when the old file cannot be read,
    // "Unable to write to <path>").
    void Save() const;
    // Reads every key from an INI file already in memory, with the clamps of Load.
    void LoadFrom(const TIniFile& Ini);
    // Writes every key into an INI file in memory, in the file's fixed key order.
    void SaveTo(TIniFile& Ini) const;

    // The settings file's name inside the settings folder.
    const std::string& FileName() const noexcept { return FFileName; }

    std::string ESP32IP;
    std::uint16_t ESP32Port = 10080;
    std::int32_t LEDCountLeft = 20;
    std::int32_t LEDCountTop = 33;
    std::int32_t LEDCountRight = 20;
    std::int32_t LEDCountBottom = 37;
    bool HasLedLayoutFromDevice = false;
    TStripDirection Direction = TStripDirection::sdClockwise;
    std::string DeviceID;
    std::int32_t AutoOffSecs = 0;
    bool HasIndicator = false;
    bool IndicatorEnabled = false;
    TColor IndicatorColor = 0;
    double Saturation = 1.0;
    double Brightness = 1.0;
    std::int32_t SolidColorBrightness = 60;
    std::int32_t SyncMode = 1;
    TCaptureQuality CaptureQuality = TCaptureQuality::cqFast;
    // The desktop's restore token for screen sharing, so the user chooses the screen once;
    // empty: ask. Only a plain token is kept (letters, digits and "-_.:", at most 256).
    std::string ScreenCastToken;
    std::int32_t DefaultScreen = 0;
    std::int32_t VisualizerMode = 0;
    std::int32_t SectionIndex = 1;
    std::int32_t EffectIndex = 1;
    std::array<std::int32_t, 7> SectionSubIndex{};
    std::array<TColor, 6> CustColors{}; // indices 1..5 used; 0 unused
    TImageEdgeColors ImageEdgeColors;
    bool HotkeyToggleEnabled = false;
    std::uint16_t HotkeyToggle = 0;
    std::int32_t Language = 0;
    // [Output]: which protocol drives the LEDs and where to; empty host: ESP32IP; port 0: the
    // protocol's own; the first E1.31 universe; the E1.31 source id as 32 hex digits.
    std::string OutputProtocol = "native";
    std::string OutputHost;
    std::int32_t OutputPort = 0;
    std::int32_t OutputUniverse = 1;
    std::string OutputCid;

private:
    std::string FFileName;
};

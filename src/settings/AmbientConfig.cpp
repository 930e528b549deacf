#include "settings/AmbientConfig.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/AsciiCase.h"
#include "settings/AppConstants.h"
#include "settings/ConfigPaths.h"
#include "settings/IniFile.h"

namespace {

constexpr const char* kNetwork = "Network";
constexpr const char* kDevice = "Device";
constexpr const char* kLed = "LED";
constexpr const char* kDisplay = "Display";
constexpr const char* kHotkey = "Hotkey";
constexpr const char* kOutput = "Output";

constexpr std::int32_t kSyncModeMin = 1;
constexpr std::int32_t kSyncModeMax = 4;
constexpr std::int32_t kSolidBrightnessMin = 50;
constexpr std::int32_t kSolidBrightnessMax = 100;
constexpr std::int32_t kPortMax = 65535;
constexpr std::int32_t kLedCountMin = 0;
constexpr std::int32_t kLedCountMax = 99;
constexpr std::int32_t kSectionMin = 1;
constexpr std::int32_t kSectionMax = 5;

std::string SubIndexKey(std::size_t i)
{
    return "SectionSubIndex_" + std::to_string(i);
}
std::string CustColorKey(std::size_t i)
{
    return "CustColors_" + std::to_string(i);
}

// An integer that must lie in Min..Max; anything else keeps the current value.
std::int32_t ReadInRange(const TIniFile& ini, const char* section, const char* key,
                         std::int32_t current, std::int32_t min, std::int32_t max)
{
    const auto value = ini.ReadInteger(section, key, current);
    return value >= min && value <= max ? value : current;
}

// Colours are stored as the signed decimal of 0x00BBGGRR; only the low 24 bits are a colour.
TColor ReadColor(const TIniFile& ini, const char* section, const std::string& key, TColor current)
{
    const auto value = ini.ReadInteger(section, key, static_cast<std::int32_t>(current));
    return static_cast<TColor>(value) & 0xFFFFFFu;
}

void WriteColor(TIniFile& ini, const char* section, const std::string& key, TColor value)
{
    ini.WriteInteger(section, key, static_cast<std::int32_t>(value));
}

// "fast" or "exact" in any case; anything else keeps Current.
// A restore token as the desktop hands it out; anything else (a hand-edited line, a
// token that would not survive the file) reads as none, so the user is asked again.
std::string PlainToken(std::string Token)
{
    constexpr std::size_t kMaxToken = 256;
    const bool plain =
        Token.size() <= kMaxToken && std::all_of(Token.begin(), Token.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_' || c == '.' || c == ':';
        });
    return plain ? Token : std::string();
}

TCaptureQuality ReadCaptureQuality(const TIniFile& ini, TCaptureQuality Current)
{
    const std::string text = ToLowerAscii(ini.ReadString(kDisplay, "CaptureQuality", ""));
    if (text == "fast")
        return TCaptureQuality::cqFast;
    if (text == "exact")
        return TCaptureQuality::cqExact;
    return Current;
}

} // namespace

TAmbientConfig::TAmbientConfig(std::string FileName) : FFileName(std::move(FileName))
{
    ResetDefaults();
}

void TAmbientConfig::ResetDefaults()
{
    ESP32IP = "192.168.2.65";
    ESP32Port = 10080;
    LEDCountLeft = 20;
    LEDCountTop = 33;
    LEDCountRight = 20;
    LEDCountBottom = 37;
    HasLedLayoutFromDevice = false;
    Direction = TStripDirection::sdClockwise;
    DeviceID.clear();
    AutoOffSecs = 0;
    HasIndicator = false;
    IndicatorEnabled = false;
    IndicatorColor = 0;
    Saturation = 1.0;
    Brightness = 1.0;
    SolidColorBrightness = 60;
    SyncMode = 1;
    CaptureQuality = TCaptureQuality::cqFast;
    ScreenCastToken.clear();
    DefaultScreen = 0;
    VisualizerMode = 0;
    SectionIndex = 1;
    EffectIndex = 1;
    SectionSubIndex.fill(1);
    CustColors = CustColorArray;
    HotkeyToggleEnabled = false;
    HotkeyToggle = 0;
    Language = 0;
    OutputProtocol = "native";
    OutputHost.clear();
    OutputPort = 0;
    OutputUniverse = 1;
    OutputCid.clear();
}

void TAmbientConfig::Load()
{
    EnsureConfigMigrated(FFileName);
    // A file that is there but cannot be read throws: running on the defaults would send to
    // the built-in address and a later save would overwrite the user's file.
    const TIniFile ini(GetConfigPath(FFileName));
    if (!ini.Existed()) {
        Save(); // first start: every key with its default
        return;
    }
    LoadFrom(ini);
}

void TAmbientConfig::LoadFrom(const TIniFile& Ini)
{
    ESP32IP = Ini.ReadString(kNetwork, "IP", ESP32IP);
    DeviceID = Ini.ReadString(kDevice, "DeviceID", DeviceID);
    AutoOffSecs = Ini.ReadInteger(kDevice, "AutoOffSecs", AutoOffSecs);
    // The port is only written back; a value that does not fit keeps the default.
    const auto port = Ini.ReadInteger(kNetwork, "Port", ESP32Port);
    if (port >= 0 && port <= kPortMax) {
        ESP32Port = static_cast<std::uint16_t>(port);
    }
    HasIndicator = Ini.ReadBool(kDevice, "HasIndicator", HasIndicator);
    IndicatorEnabled = Ini.ReadBool(kDevice, "IndicatorEnabled", IndicatorEnabled);
    IndicatorColor = ReadColor(Ini, kDevice, "IndicatorColor", IndicatorColor);
    // Counts the settings dialog could not have stored (its bounds are 0..99 a side) keep
    // their defaults: larger strips cannot be driven, and would not fit one frame.
    LEDCountLeft = ReadInRange(Ini, kLed, "Left", LEDCountLeft, kLedCountMin, kLedCountMax);
    LEDCountTop = ReadInRange(Ini, kLed, "Top", LEDCountTop, kLedCountMin, kLedCountMax);
    LEDCountRight = ReadInRange(Ini, kLed, "Right", LEDCountRight, kLedCountMin, kLedCountMax);
    LEDCountBottom = ReadInRange(Ini, kLed, "Bottom", LEDCountBottom, kLedCountMin, kLedCountMax);
    const auto direction = Ini.ReadInteger(kLed, "Direction", static_cast<std::int32_t>(Direction));
    Direction = static_cast<TStripDirection>(static_cast<std::uint32_t>(direction) & 0xFFu);
    SyncMode =
        std::clamp(Ini.ReadInteger(kDisplay, "SyncMode", SyncMode), kSyncModeMin, kSyncModeMax);
    DefaultScreen = Ini.ReadInteger(kDisplay, "DefaultScreen", DefaultScreen);
    CaptureQuality = ReadCaptureQuality(Ini, CaptureQuality);
    ScreenCastToken = PlainToken(Ini.ReadString(kDisplay, "ScreenCastToken", ScreenCastToken));
    Saturation = Ini.ReadFloat(kDisplay, "Saturation", Saturation);
    Brightness = Ini.ReadFloat(kDisplay, "Brightness", Brightness);
    SolidColorBrightness =
        std::clamp(Ini.ReadInteger(kDisplay, "SolidColorBrightness", SolidColorBrightness),
                   kSolidBrightnessMin, kSolidBrightnessMax);
    VisualizerMode = Ini.ReadInteger(kDisplay, "VisualizerMode", VisualizerMode);
    // Only the five sections exist; the section also indexes SectionSubIndex.
    SectionIndex =
        ReadInRange(Ini, kDisplay, "SectionIndex", SectionIndex, kSectionMin, kSectionMax);
    for (std::size_t i = 0; i < SectionSubIndex.size(); ++i) {
        SectionSubIndex[i] = Ini.ReadInteger(kDisplay, SubIndexKey(i), SectionSubIndex[i]);
    }
    EffectIndex = Ini.ReadInteger(kDisplay, "EffectIndex", EffectIndex);
    for (std::size_t i = 1; i < CustColors.size(); ++i) {
        CustColors[i] = ReadColor(Ini, kDisplay, CustColorKey(i), CustColors[i]);
    }
    // The stored text carries colours only: a loaded scheme starts from zeros, names empty.
    const auto edgeText = Ini.ReadString(kDisplay, "EdgeColors", "");
    if (!edgeText.empty()) {
        TImageEdgeColors scheme;
        StringToTImageEdgeColors(edgeText, scheme);
        ImageEdgeColors = scheme;
    }
    HotkeyToggleEnabled = Ini.ReadBool(kHotkey, "ToggleEnabled", HotkeyToggleEnabled);
    const auto toggle = Ini.ReadInteger(kHotkey, "Toggle", HotkeyToggle);
    HotkeyToggle = static_cast<std::uint16_t>(static_cast<std::uint32_t>(toggle) & 0xFFFFu);
    Language = Ini.ReadInteger(kDevice, "Language", Language);
    OutputProtocol = Ini.ReadString(kOutput, "Protocol", OutputProtocol);
    OutputHost = Ini.ReadString(kOutput, "Host", OutputHost);
    OutputPort = Ini.ReadInteger(kOutput, "Port", OutputPort);
    OutputUniverse = Ini.ReadInteger(kOutput, "Universe", OutputUniverse);
    OutputCid = Ini.ReadString(kOutput, "CID", OutputCid);
}

void TAmbientConfig::Save() const
{
    EnsureConfigDirectory();
    // Throws when the file is there but cannot be read: writing over it would lose its other
    // lines.
    TIniFile ini(GetConfigPath(FFileName));
    SaveTo(ini);
    ini.UpdateFile();
}

void TAmbientConfig::SaveTo(TIniFile& Ini) const
{
    Ini.WriteString(kNetwork, "IP", ESP32IP);
    Ini.WriteString(kDevice, "DeviceID", DeviceID);
    Ini.WriteInteger(kDevice, "AutoOffSecs", AutoOffSecs);
    Ini.WriteInteger(kNetwork, "Port", ESP32Port);
    Ini.WriteBool(kDevice, "HasIndicator", HasIndicator);
    Ini.WriteBool(kDevice, "IndicatorEnabled", IndicatorEnabled);
    WriteColor(Ini, kDevice, "IndicatorColor", IndicatorColor);
    Ini.WriteInteger(kLed, "Left", LEDCountLeft);
    Ini.WriteInteger(kLed, "Top", LEDCountTop);
    Ini.WriteInteger(kLed, "Right", LEDCountRight);
    Ini.WriteInteger(kLed, "Bottom", LEDCountBottom);
    Ini.WriteInteger(kLed, "Direction", static_cast<std::int32_t>(Direction));
    Ini.WriteInteger(kDisplay, "SyncMode", SyncMode);
    Ini.WriteInteger(kDisplay, "DefaultScreen", DefaultScreen);
    Ini.WriteString(kDisplay, "CaptureQuality",
                    CaptureQuality == TCaptureQuality::cqExact ? "exact" : "fast");
    Ini.WriteString(kDisplay, "ScreenCastToken", PlainToken(ScreenCastToken));
    Ini.WriteFloat(kDisplay, "Saturation", Saturation);
    Ini.WriteFloat(kDisplay, "Brightness", Brightness);
    Ini.WriteInteger(kDisplay, "SolidColorBrightness", SolidColorBrightness);
    Ini.WriteInteger(kDisplay, "VisualizerMode", VisualizerMode);
    Ini.WriteInteger(kDisplay, "SectionIndex", SectionIndex);
    for (std::size_t i = 0; i < SectionSubIndex.size(); ++i) {
        Ini.WriteInteger(kDisplay, SubIndexKey(i), SectionSubIndex[i]);
    }
    Ini.WriteInteger(kDisplay, "EffectIndex", EffectIndex);
    for (std::size_t i = 1; i < CustColors.size(); ++i) {
        WriteColor(Ini, kDisplay, CustColorKey(i), CustColors[i]);
    }
    Ini.WriteString(kDisplay, "EdgeColors", TImageEdgeColorsToString(ImageEdgeColors));
    Ini.WriteBool(kHotkey, "ToggleEnabled", HotkeyToggleEnabled);
    Ini.WriteInteger(kHotkey, "Toggle", HotkeyToggle);
    Ini.WriteInteger(kDevice, "Language", Language);
    Ini.WriteString(kOutput, "Protocol", OutputProtocol);
    Ini.WriteString(kOutput, "Host", OutputHost);
    Ini.WriteInteger(kOutput, "Port", OutputPort);
    Ini.WriteInteger(kOutput, "Universe", OutputUniverse);
    Ini.WriteString(kOutput, "CID", OutputCid);
}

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

// An integer that must lie in AMin..AMax; anything else keeps the current value.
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

TAmbientConfig::TAmbientConfig(std::string AFileName) : FFileName(std::move(AFileName))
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

void TAmbientConfig::LoadFrom(const TIniFile& AIni)
{
    ESP32IP = AIni.ReadString(kNetwork, "IP", ESP32IP);
    DeviceID = AIni.ReadString(kDevice, "DeviceID", DeviceID);
    AutoOffSecs = AIni.ReadInteger(kDevice, "AutoOffSecs", AutoOffSecs);
    // The port is only written back; a value that does not fit keeps the default.
    const auto port = AIni.ReadInteger(kNetwork, "Port", ESP32Port);
    if (port >= 0 && port <= kPortMax) {
        ESP32Port = static_cast<std::uint16_t>(port);
    }
    HasIndicator = AIni.ReadBool(kDevice, "HasIndicator", HasIndicator);
    IndicatorEnabled = AIni.ReadBool(kDevice, "IndicatorEnabled", IndicatorEnabled);
    IndicatorColor = ReadColor(AIni, kDevice, "IndicatorColor", IndicatorColor);
    // Counts the settings dialog could not have stored (its bounds are 0..99 a side) keep
    // their defaults: larger strips cannot be driven, and would not fit one frame.
    LEDCountLeft = ReadInRange(AIni, kLed, "Left", LEDCountLeft, kLedCountMin, kLedCountMax);
    LEDCountTop = ReadInRange(AIni, kLed, "Top", LEDCountTop, kLedCountMin, kLedCountMax);
    LEDCountRight = ReadInRange(AIni, kLed, "Right", LEDCountRight, kLedCountMin, kLedCountMax);
    LEDCountBottom = ReadInRange(AIni, kLed, "Bottom", LEDCountBottom, kLedCountMin, kLedCountMax);
    const auto direction =
        AIni.ReadInteger(kLed, "Direction", static_cast<std::int32_t>(Direction));
    Direction = static_cast<TStripDirection>(static_cast<std::uint32_t>(direction) & 0xFFu);
    SyncMode =
        std::clamp(AIni.ReadInteger(kDisplay, "SyncMode", SyncMode), kSyncModeMin, kSyncModeMax);
    DefaultScreen = AIni.ReadInteger(kDisplay, "DefaultScreen", DefaultScreen);
    CaptureQuality = ReadCaptureQuality(AIni, CaptureQuality);
    ScreenCastToken = PlainToken(AIni.ReadString(kDisplay, "ScreenCastToken", ScreenCastToken));
    Saturation = AIni.ReadFloat(kDisplay, "Saturation", Saturation);
    Brightness = AIni.ReadFloat(kDisplay, "Brightness", Brightness);
    SolidColorBrightness =
        std::clamp(AIni.ReadInteger(kDisplay, "SolidColorBrightness", SolidColorBrightness),
                   kSolidBrightnessMin, kSolidBrightnessMax);
    VisualizerMode = AIni.ReadInteger(kDisplay, "VisualizerMode", VisualizerMode);
    // Only the five sections exist; the section also indexes SectionSubIndex.
    SectionIndex =
        ReadInRange(AIni, kDisplay, "SectionIndex", SectionIndex, kSectionMin, kSectionMax);
    for (std::size_t i = 0; i < SectionSubIndex.size(); ++i) {
        SectionSubIndex[i] = AIni.ReadInteger(kDisplay, SubIndexKey(i), SectionSubIndex[i]);
    }
    EffectIndex = AIni.ReadInteger(kDisplay, "EffectIndex", EffectIndex);
    for (std::size_t i = 1; i < CustColors.size(); ++i) {
        CustColors[i] = ReadColor(AIni, kDisplay, CustColorKey(i), CustColors[i]);
    }
    // The stored text carries colours only: a loaded scheme starts from zeros, names empty.
    const auto edgeText = AIni.ReadString(kDisplay, "EdgeColors", "");
    if (!edgeText.empty()) {
        TImageEdgeColors scheme;
        StringToTImageEdgeColors(edgeText, scheme);
        ImageEdgeColors = scheme;
    }
    HotkeyToggleEnabled = AIni.ReadBool(kHotkey, "ToggleEnabled", HotkeyToggleEnabled);
    const auto toggle = AIni.ReadInteger(kHotkey, "Toggle", HotkeyToggle);
    HotkeyToggle = static_cast<std::uint16_t>(static_cast<std::uint32_t>(toggle) & 0xFFFFu);
    Language = AIni.ReadInteger(kDevice, "Language", Language);
    OutputProtocol = AIni.ReadString(kOutput, "Protocol", OutputProtocol);
    OutputHost = AIni.ReadString(kOutput, "Host", OutputHost);
    OutputPort = AIni.ReadInteger(kOutput, "Port", OutputPort);
    OutputUniverse = AIni.ReadInteger(kOutput, "Universe", OutputUniverse);
    OutputCid = AIni.ReadString(kOutput, "CID", OutputCid);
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

void TAmbientConfig::SaveTo(TIniFile& AIni) const
{
    AIni.WriteString(kNetwork, "IP", ESP32IP);
    AIni.WriteString(kDevice, "DeviceID", DeviceID);
    AIni.WriteInteger(kDevice, "AutoOffSecs", AutoOffSecs);
    AIni.WriteInteger(kNetwork, "Port", ESP32Port);
    AIni.WriteBool(kDevice, "HasIndicator", HasIndicator);
    AIni.WriteBool(kDevice, "IndicatorEnabled", IndicatorEnabled);
    WriteColor(AIni, kDevice, "IndicatorColor", IndicatorColor);
    AIni.WriteInteger(kLed, "Left", LEDCountLeft);
    AIni.WriteInteger(kLed, "Top", LEDCountTop);
    AIni.WriteInteger(kLed, "Right", LEDCountRight);
    AIni.WriteInteger(kLed, "Bottom", LEDCountBottom);
    AIni.WriteInteger(kLed, "Direction", static_cast<std::int32_t>(Direction));
    AIni.WriteInteger(kDisplay, "SyncMode", SyncMode);
    AIni.WriteInteger(kDisplay, "DefaultScreen", DefaultScreen);
    AIni.WriteString(kDisplay, "CaptureQuality",
                     CaptureQuality == TCaptureQuality::cqExact ? "exact" : "fast");
    AIni.WriteString(kDisplay, "ScreenCastToken", PlainToken(ScreenCastToken));
    AIni.WriteFloat(kDisplay, "Saturation", Saturation);
    AIni.WriteFloat(kDisplay, "Brightness", Brightness);
    AIni.WriteInteger(kDisplay, "SolidColorBrightness", SolidColorBrightness);
    AIni.WriteInteger(kDisplay, "VisualizerMode", VisualizerMode);
    AIni.WriteInteger(kDisplay, "SectionIndex", SectionIndex);
    for (std::size_t i = 0; i < SectionSubIndex.size(); ++i) {
        AIni.WriteInteger(kDisplay, SubIndexKey(i), SectionSubIndex[i]);
    }
    AIni.WriteInteger(kDisplay, "EffectIndex", EffectIndex);
    for (std::size_t i = 1; i < CustColors.size(); ++i) {
        WriteColor(AIni, kDisplay, CustColorKey(i), CustColors[i]);
    }
    AIni.WriteString(kDisplay, "EdgeColors", TImageEdgeColorsToString(ImageEdgeColors));
    AIni.WriteBool(kHotkey, "ToggleEnabled", HotkeyToggleEnabled);
    AIni.WriteInteger(kHotkey, "Toggle", HotkeyToggle);
    AIni.WriteInteger(kDevice, "Language", Language);
    AIni.WriteString(kOutput, "Protocol", OutputProtocol);
    AIni.WriteString(kOutput, "Host", OutputHost);
    AIni.WriteInteger(kOutput, "Port", OutputPort);
    AIni.WriteInteger(kOutput, "Universe", OutputUniverse);
    AIni.WriteString(kOutput, "CID", OutputCid);
}

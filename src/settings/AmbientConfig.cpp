#include "settings/AmbientConfig.h"

#include <utility>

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
    DefaultScreen = 0;
    VisualizerMode = 0;
    SectionIndex = 1;
    EffectIndex = 1;
    SectionSubIndex.fill(1);
    CustColors = {0, 0xFFCC99, 0xFFE5CC, 0xFFFFFF, 0xCCE8FF, 0x99CCFF};
    HotkeyToggleEnabled = false;
    HotkeyToggle = 0;
    Language = 0;
}

void TAmbientConfig::Load() {}

void TAmbientConfig::Save() const {}

// Feeds arbitrary bytes to the INI reader, the settings loader and the palette text form,
// and checks that what is written back reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/AmbientConfig.h"
#include "settings/ImageEdgeColors.h"
#include "settings/IniFile.h"

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool SameStoredValues(const TAmbientConfig& a, const TAmbientConfig& b)
{
    return a.ESP32Port == b.ESP32Port && a.LEDCountLeft == b.LEDCountLeft &&
           a.LEDCountTop == b.LEDCountTop && a.LEDCountRight == b.LEDCountRight &&
           a.LEDCountBottom == b.LEDCountBottom && a.Direction == b.Direction &&
           a.AutoOffSecs == b.AutoOffSecs && a.HasIndicator == b.HasIndicator &&
           a.IndicatorEnabled == b.IndicatorEnabled && a.IndicatorColor == b.IndicatorColor &&
           TIniFile::FloatToStr(a.Saturation) == TIniFile::FloatToStr(b.Saturation) &&
           TIniFile::FloatToStr(a.Brightness) == TIniFile::FloatToStr(b.Brightness) &&
           a.SolidColorBrightness == b.SolidColorBrightness && a.SyncMode == b.SyncMode &&
           a.DefaultScreen == b.DefaultScreen && a.VisualizerMode == b.VisualizerMode &&
           a.SectionIndex == b.SectionIndex && a.EffectIndex == b.EffectIndex &&
           a.SectionSubIndex == b.SectionSubIndex && a.CustColors == b.CustColors &&
           a.ImageEdgeColors == b.ImageEdgeColors &&
           a.HotkeyToggleEnabled == b.HotkeyToggleEnabled && a.HotkeyToggle == b.HotkeyToggle &&
           a.Language == b.Language;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The palette text form on its own: whatever it reads, it writes and reads back alike.
    TImageEdgeColors scheme;
    StringToTImageEdgeColors(text, scheme);
    TImageEdgeColors again;
    StringToTImageEdgeColors(TImageEdgeColorsToString(scheme), again);
    Check(again == scheme);

    // The whole settings file.
    auto ini = TIniFile::FromText(text);
    TAmbientConfig config;
    config.LoadFrom(ini);
    Check(config.SyncMode >= 1 && config.SyncMode <= 4);
    Check(config.SolidColorBrightness >= 50 && config.SolidColorBrightness <= 100);
    Check(config.IndicatorColor <= 0xFFFFFFu);
    for (const auto count :
         {config.LEDCountLeft, config.LEDCountTop, config.LEDCountRight, config.LEDCountBottom}) {
        Check(count >= 0 && count <= 99);
    }
    Check(config.SectionIndex >= 1 && config.SectionIndex <= 5);

    config.SaveTo(ini);
    const auto written = TIniFile::FromText(ini.ToText());
    TAmbientConfig reread;
    reread.LoadFrom(written);
    Check(SameStoredValues(config, reread));

    // The same input as a file's bytes (UTF-8, or UTF-16 behind its mark): what the reader
    // takes it writes back in the same encoding, and the settings read back unchanged.
    TIniFile fromBytes;
    if (TIniFile::FromBytes(text, fromBytes)) {
        TAmbientConfig first;
        first.LoadFrom(fromBytes);
        TIniFile backAgain;
        Check(TIniFile::FromBytes(fromBytes.ToBytes(), backAgain));
        Check(backAgain.Encoding() == fromBytes.Encoding());
        TAmbientConfig second;
        second.LoadFrom(backAgain);
        Check(SameStoredValues(first, second));
    }
    return 0;
}

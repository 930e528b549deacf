#pragma once

#include <cstdint>

#include "settings/Color.h"

// Named values of the dynamic effects.
inline constexpr double waveSpeed = 3.0;           // EffectOceanWave: LEDs travelled per frame
inline constexpr double waveLength = 25.0;         // EffectOceanWave: LEDs per radian of the wave
inline constexpr double colorSpeed = 0.4;          // EffectColorBreathing: hue degrees per frame
inline constexpr double breatheSpeed = 0.15;       // EffectColorBreathing: radians per frame
inline constexpr double transitionSpeed = 0.05;    // EffectSunriseFade: radians per frame
inline constexpr std::int32_t SegmentCount = 8;    // EffectFlowingLight: runs along the strip
inline constexpr std::int32_t MaxBrightness = 255; // EffectKillFlash: flash start intensity
inline constexpr std::int32_t FadeSpeed = 20;      // EffectKillFlash: intensity lost per frame
inline constexpr TColor ActiveColor = 0xFFC800;    // EffectSkillCooldown: RGB (0, 200, 255)
inline constexpr TColor InactiveColor = 0x282828;  // EffectSkillCooldown: RGB (40, 40, 40)
inline constexpr TColor AlertColor = 0x1E1EFF;     // EffectCriticalAlert: RGB (255, 30, 30)

// Base colours of the audio-reactive music modes.
inline constexpr TColor MusicBaseColor1 = 0xFF6400; // RGB (0, 100, 255), a deep blue
inline constexpr TColor MusicBaseColor2 = 0x5000FF; // RGB (255, 0, 80)

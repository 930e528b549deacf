#pragma once

#include <cstdint>

#include "audio/AudioSpectrum.h"
#include "engine/AmbientLight.h"

// Dynamic effect numbers 1..8 as the effect buttons number them.
inline constexpr std::int32_t DynamicEffectCount = 8;
// Music mode numbers 1..8 as the music-mode buttons number them.
inline constexpr std::int32_t MusicModeCount = 8;
// The progress the frame loop passes to EffectSkillCooldown.
inline constexpr double FrameLoopCooldownProgress = 1.0;
// The base hue of music mode 7 (EffectBeatPulse), in degrees.
inline constexpr float MusicPulseBaseHue = 180.0f;

// Runs dynamic effect EffectIndex (1..8) for one frame; effects 4 and 5 take TickCounter
// as their position. False, with the buffer untouched, for any other number.
bool RunDynamicEffect(TAmbientLight& Amb, std::int32_t EffectIndex, std::int32_t TickCounter);

// Runs music mode Mode (1..8) on one tick's levels (modes 1 and 5 are the same bass meter).
// False, with the buffer untouched, for any other number.
bool RunMusicMode(TAmbientLight& Amb, std::int32_t Mode, const TAudioSpectrum& Levels);

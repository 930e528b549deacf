/*
 * Maps the effect and music-mode button numbers to the TAmbientLight methods that draw one frame,
 * passing the fixed arguments each number needs. Unknown numbers return false, so the caller can
 * tell that nothing was drawn.
 */
#include "engine/EffectTables.h"

#include "engine/EffectConstants.h"

bool RunDynamicEffect(TAmbientLight& Amb, std::int32_t EffectIndex, std::int32_t TickCounter)
{
    switch (EffectIndex) {
    case 1:
        Amb.EffectRainbow();
        return true;
    case 2:
        Amb.EffectOceanWave();
        return true;
    case 3:
        Amb.EffectColorBreathing();
        return true;
    case 4:
        Amb.EffectSunriseFade(TickCounter);
        return true;
    case 5:
        Amb.EffectFlowingLight(TickCounter);
        return true;
    case 6:
        Amb.EffectKillFlash();
        return true;
    case 7:
        // The frame loop always passes full progress, so every LED shows the pulsing active
        // colour.
        Amb.EffectSkillCooldown(FrameLoopCooldownProgress);
        return true;
    case 8:
        Amb.EffectCriticalAlert();
        return true;
    default:
        return false;
    }
}

bool RunMusicMode(TAmbientLight& Amb, std::int32_t Mode, const TAudioSpectrum& Levels)
{
    switch (Mode) {
    case 1:
    case 5:
        Amb.EffectLowBassLeftOnly(Levels);
        return true;
    // Modes 2 and 3 differ in colour mode (time-of-day rainbow or base-colour blend) and in
    // expansion (from an end or from the centre); mode 4 uses the split-top layout of
    // EffectAudioReactive2.
    case 2:
        Amb.EffectAudioReactive(Levels, 2, 0, MusicBaseColor1, MusicBaseColor2);
        return true;
    case 3:
        Amb.EffectAudioReactive(Levels, 3, 1, MusicBaseColor1, MusicBaseColor2);
        return true;
    case 4:
        Amb.EffectAudioReactive2(Levels, 2, 0, MusicBaseColor1, MusicBaseColor2);
        return true;
    case 6:
        Amb.EffectBeatWave(Levels);
        return true;
    case 7:
        Amb.EffectBeatPulse(Levels, MusicPulseBaseHue);
        return true;
    case 8:
        Amb.EffectRainbowBeat(Levels);
        return true;
    default:
        return false;
    }
}

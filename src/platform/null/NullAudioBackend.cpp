/*
 * Audio backend with no devices that never captures; every call returns the empty, failed or lost
 * answer.
 */
#include "platform/null/NullAudioBackend.h"

std::vector<TAudioDeviceInfo> TNullAudioBackend::ListDevices()
{
    return {};
}

bool TNullAudioBackend::Start(std::int32_t)
{
    return false;
}

void TNullAudioBackend::Stop() {}

void TNullAudioBackend::SetPaused(bool) {}

TAudioFetch TNullAudioBackend::GetFFT(std::span<float, AUDIO_FFT_BINS>)
{
    return TAudioFetch::afLost;
}

#pragma once

#include "ports/AudioBackend.h"

#include <cstdint>
#include <set>
#include <vector>

// A scripted backend: a device list, indices whose start fails, and the samples that arrive
// between two music ticks (pushed to the running capture's sink on each successful poll).
class TFakeAudioBackend : public IAudioBackend {
public:
    std::vector<TAudioDeviceInfo> Devices;
    std::set<std::int32_t> FailingStarts;
    std::vector<float> Block; // interleaved frames of Channels samples
    std::uint32_t Channels = 1;
    TAudioFetch FetchResult = TAudioFetch::afOk;

    std::vector<std::int32_t> StartCalls;
    int StopCalls = 0;
    int FetchCalls = 0;
    std::int32_t Running = -1;
    IAudioSampleSink* Sink = nullptr; // of the running capture
    bool Paused = false;
    int PauseChanges = 0; // calls of SetPaused that changed the state
    // Counts stops where the test can still read it after the analyser freed the backend.
    int* StopsSeen = nullptr;

    // Replaces the device list; indices follow list order.
    void SetDevices(std::vector<TAudioDeviceInfo> List)
    {
        for (std::size_t i = 0; i < List.size(); ++i)
            List[i].Index = static_cast<std::int32_t>(i);
        Devices = std::move(List);
    }

    std::vector<TAudioDeviceInfo> ListDevices() override { return Devices; }

    bool Start(std::int32_t Index, IAudioSampleSink& Target) override
    {
        StartCalls.push_back(Index);
        if (FailingStarts.count(Index) != 0)
            return false;
        Running = Index;
        Sink = &Target;
        return true;
    }

    void Stop() override
    {
        ++StopCalls;
        if (StopsSeen != nullptr)
            ++*StopsSeen;
        Running = -1;
        Sink = nullptr;
    }

    void SetPaused(bool P) override
    {
        if (P != Paused)
            ++PauseChanges;
        Paused = P;
    }

    TAudioFetch Poll() override
    {
        ++FetchCalls;
        if (FetchResult == TAudioFetch::afOk && Sink != nullptr && !Paused && Channels > 0)
            Sink->Push(Block.data(), Block.size() / Channels, Channels);
        return FetchResult;
    }
};

// An output device and the loopback device that captures it.
inline TAudioDeviceInfo Output(const char* Name, bool IsDefault = true)
{
    return {-1, Name, IsDefault, false};
}
inline TAudioDeviceInfo Loopback(const char* Name)
{
    return {-1, Name, false, true};
}

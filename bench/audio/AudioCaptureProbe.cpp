// Runs the analyser on the PulseAudio backend the way the music section does (a check and an
// update every 100 ms) for the given number of seconds, so that bench/audio-cpu.sh can measure
// the capture thread ("halovane-audio") from outside. Prints "capturing" once a capture runs.
#include "audio/AudioAnalyzer.h"
#include "platform/pulse/PulseAudioBackend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 12;
    TAudioAnalyzer analyzer(std::make_unique<TPulseAudioBackend>());
    if (!analyzer.Initialize())
        return 1;
    std::printf("capturing\n");
    std::fflush(stdout);
    float loudest = 0.0f;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        analyzer.CheckAndUpdateDevice();
        analyzer.Update();
        for (float v : analyzer.GetLevels())
            loudest = v > loudest ? v : loudest;
    }
    std::printf("loudest level seen: %.3f\n", static_cast<double>(loudest));
    return analyzer.Capturing() ? 0 : 2;
}

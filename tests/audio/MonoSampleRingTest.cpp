#include "audio/MonoSampleRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

TEST(MonoSampleRing, MixesChannelsAndKeepsTheLatestSamplesOldestFirst)
{
    TMonoSampleRing ring;
    std::array<float, AUDIO_FFT_SIZE> out{};
    ring.Snapshot(out);
    for (float v : out)
        ASSERT_EQ(v, 0.0f); // nothing received yet

    // Stereo frames (n, -n + 1): the mean is 0.5 whatever n is.
    const float stereo[] = {3.0f, -2.0f, 7.0f, -6.0f};
    ring.Push(stereo, 2, 2);
    ring.Snapshot(out);
    EXPECT_EQ(out[AUDIO_FFT_SIZE - 2], 0.5f);
    EXPECT_EQ(out[AUDIO_FFT_SIZE - 1], 0.5f);
    EXPECT_EQ(out[AUDIO_FFT_SIZE - 3], 0.0f);

    // Three channels, one of them broken: the broken sample counts as silence.
    const float three[] = {0.3f, std::numeric_limits<float>::quiet_NaN(),
                           0.6f, std::numeric_limits<float>::infinity(),
                           0.0f, 0.0f};
    ring.Push(three, 2, 3);
    ring.Snapshot(out);
    EXPECT_NEAR(out[AUDIO_FFT_SIZE - 2], 0.3f, 1e-6f);
    EXPECT_EQ(out[AUDIO_FFT_SIZE - 1], 0.0f);

    // More than the ring holds, in uneven pieces: the latest AUDIO_FFT_SIZE, in order.
    std::vector<float> ramp(3 * AUDIO_FFT_SIZE);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    ring.Push(ramp.data(), 1000, 1);
    ring.Push(ramp.data() + 1000, ramp.size() - 1000, 1);
    ring.Snapshot(out);
    for (int i = 0; i < AUDIO_FFT_SIZE; ++i)
        ASSERT_EQ(out[i], static_cast<float>(ramp.size() - AUDIO_FFT_SIZE + i)) << i;

    ring.Clear();
    ring.Snapshot(out);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

TEST(MonoSampleRing, SnapshotsWhileACaptureThreadPushesAreNeverTorn)
{
    // The capture thread pushes a count 1, 2, 3, ... in blocks of changing sizes; every snapshot
    // taken meanwhile must be zeros (never received) followed by consecutive counts.
    TMonoSampleRing ring;
    constexpr int TOTAL = 400000; // floats count exactly far beyond this
    std::atomic<bool> done{false};
    std::thread capture([&] {
        std::vector<float> block(1500);
        int next = 1;
        for (std::size_t size = 1; next <= TOTAL; size = (size + 97) % block.size() + 1) {
            for (std::size_t i = 0; i < size; ++i)
                block[i] = static_cast<float>(next + static_cast<int>(i));
            ring.Push(block.data(), size, 1);
            next += static_cast<int>(size);
        }
        done = true;
    });
    std::array<float, AUDIO_FFT_SIZE> out{};
    int snapshots = 0;
    bool torn = false;
    while (!torn && (!done || snapshots == 0)) {
        ring.Snapshot(out);
        ++snapshots;
        std::size_t first = 0;
        while (first < out.size() && out[first] == 0.0f)
            ++first;
        for (std::size_t i = first + 1; i < out.size() && !torn; ++i)
            torn = out[i] != out[i - 1] + 1.0f;
        EXPECT_FALSE(torn) << "snapshot " << snapshots;
    }
    capture.join();
    ring.Snapshot(out);
    EXPECT_GE(out.back(), static_cast<float>(TOTAL));
    EXPECT_EQ(out.back() - out.front(), static_cast<float>(AUDIO_FFT_SIZE - 1));
}

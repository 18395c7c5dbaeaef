#include "MusicFixtures.h"

#include <cmath>
#include <gtest/gtest.h>

namespace corvane::music::testing {
namespace {

constexpr std::int64_t One = std::int64_t{1} << 32;

struct TOwnedSample {
    std::vector<std::int16_t> Points; // with the guard point the loader would write
    TXmSample Sample;

    TOwnedSample(std::vector<std::int16_t> points, TLoopType loop) : Points(std::move(points)) {
        Sample.Length = static_cast<std::uint32_t>(Points.size());
        Sample.LoopStart = 0;
        Sample.LoopLength = Sample.Length;
        Sample.Loop = loop;
        const std::int16_t guard = loop == TLoopType::Forward    ? Points.front()
                                   : loop == TLoopType::PingPong ? Points.back()
                                                                 : 0;
        Points.push_back(guard);
        Sample.Points = Points.data();
    }
};

// Left accumulator of each frame.
std::vector<std::int32_t> MixLeft(TVoice& voice, int frames, int pieces = 1) {
    std::vector<std::int32_t> sums(2 * static_cast<std::size_t>(frames));
    int done = 0;
    for (int p = 0; p < pieces; ++p) {
        const int run = (frames - done) / (pieces - p);
        MixVoice(voice, sums.data() + 2 * done, run);
        done += run;
    }
    std::vector<std::int32_t> left;
    for (int i = 0; i < frames; ++i)
        left.push_back(sums[2 * static_cast<std::size_t>(i)]);
    return left;
}

TEST(XmMixer, AVoiceReachesNewGainsAfterExactly128Frames) {
    TOwnedSample flat(std::vector<std::int16_t>(64, 10000), TLoopType::Forward);
    for (const int pieces : {1, 3, 7}) { // runs cut anywhere give the same ramp
        SCOPED_TRACE(pieces);
        TVoice voice;
        voice.Start(flat.Sample, 0);
        voice.Step = One / 3;
        voice.SetTargets(MaxGain, 1000);
        const std::vector<std::int32_t> left = MixLeft(voice, 300, pieces);
        EXPECT_LT(left[127], 10000 * MaxGain);
        EXPECT_EQ(left[128], 10000 * MaxGain);
        EXPECT_EQ(left[299], 10000 * MaxGain);
        for (int i = 1; i < 128; ++i)
            EXPECT_GT(left[static_cast<std::size_t>(i)], left[static_cast<std::size_t>(i - 1)]);

        voice.SetTargets(MaxGain / 2, 0); // a change in the middle of playing
        const std::vector<std::int32_t> down = MixLeft(voice, 200, pieces);
        EXPECT_GT(down[127], 10000 * (MaxGain / 2));
        EXPECT_EQ(down[128], 10000 * (MaxGain / 2));
    }
}

// The waveform a loop should give at fractional position p, worked out directly.
double Reference(const std::vector<std::int16_t>& points, TLoopType loop, double p) {
    const double length = static_cast<double>(points.size());
    auto at = [&](double x) { // linear interpolation inside one forward pass
        const auto i = std::min(static_cast<std::size_t>(x), points.size() - 1);
        const double a = points[i];
        const double b = i + 1 < points.size()        ? points[i + 1]
                         : loop == TLoopType::Forward ? points[0]
                                                      : points.back();
        return a + (b - a) * (x - std::floor(x));
    };
    if (loop == TLoopType::Forward)
        return at(std::fmod(p, length));
    const double t = std::fmod(p, 2 * length);
    return t < length ? at(t) : at(std::max(0.0, 2 * length - t));
}

TEST(XmMixer, ForwardAndPingPongLoopsKeepTheWaveformContinuous) {
    std::vector<std::int16_t> sine, ramp;
    for (int i = 0; i < 50; ++i) {
        sine.push_back(static_cast<std::int16_t>(std::lround(20000 * std::sin(2 * M_PI * i / 50))));
        ramp.push_back(static_cast<std::int16_t>(i * 600 - 15000));
    }
    struct TCase {
        const char* Name;
        std::vector<std::int16_t>& Points;
        TLoopType Loop;
    };
    const TCase cases[] = {{"forward", sine, TLoopType::Forward},
                           {"ping-pong", ramp, TLoopType::PingPong}};
    for (const TCase& c : cases) {
        for (const double step : {0.37, 1.0, 2.71, 7.9}) {
            SCOPED_TRACE(std::string(c.Name) + " step " + std::to_string(step));
            TOwnedSample sample(c.Points, c.Loop);
            TVoice voice;
            voice.Start(sample.Sample, 0);
            voice.Step = static_cast<std::int64_t>(step * static_cast<double>(One));
            voice.SetTargets(256, 256);
            voice.RampLeft = 0;
            voice.Left = voice.Right = 256 << 16;
            const std::vector<std::int32_t> left = MixLeft(voice, 2000, 5);
            ASSERT_TRUE(voice.Playing());
            const double exactStep = static_cast<double>(voice.Step) / static_cast<double>(One);
            for (std::size_t i = 0; i < left.size(); ++i) {
                const double expected =
                    Reference(c.Points, c.Loop, exactStep * static_cast<double>(i));
                ASSERT_NEAR(left[i] / 256.0, expected, 2.0) << "frame " << i;
            }
        }
    }
}

TEST(XmMixer, ASampleWithoutALoopStopsAtItsEnd) {
    TOwnedSample once(std::vector<std::int16_t>(100, 5000), TLoopType::None);
    TVoice voice;
    voice.Start(once.Sample, 0);
    voice.Step = One * 2;
    voice.SetTargets(100, 100);
    const std::vector<std::int32_t> left = MixLeft(voice, 80);
    EXPECT_FALSE(voice.Playing());
    EXPECT_NE(left[49], 0);
    EXPECT_EQ(left[50], 0);
    EXPECT_EQ(left[79], 0);
}

TEST(XmMixer, ConversionDividesBy16320RoundingHalvesUpAndClips) {
    const std::pair<std::int32_t, std::int16_t> cases[] = {
        {0, 0},
        {8159, 0},
        {8160, 1},
        {16320, 1},
        {24479, 1},
        {24480, 2},
        {-8159, 0},
        {-8160, -1},
        {-24480, -2},
        {32767 * 16320, 32767},
        {32768 * 16320, 32767},
        {-32768 * 16320, -32767},
        {INT32_MAX, 32767},
        {INT32_MIN, -32767},
    };
    for (const auto& [sum, expected] : cases)
        EXPECT_EQ(ConvertSample(sum), expected) << sum;
}

TEST(XmMixer, ManyLoudVoicesClipInsteadOfWrapping) {
    // 64 channels, all at full volume on a full-scale square: the sums would pass 2^31.
    TModule m = Song(64, 4, 6);
    xmwriter::TSample& s = m.Instruments[0].Samples[0];
    s.Points.assign(64, 32767);
    s.LoopLength = 64;
    for (int c = 0; c < 64; ++c)
        CellAt(m, 0, c) = {Note("C-4"), 1, 0, 0x8, 0xFF};
    TLoaded loaded(m);
    ASSERT_TRUE(loaded.Ok);
    std::vector<std::int16_t> out(2 * BlockFrames);
    for (int b = 0; b < 4; ++b)
        loaded.Renderer.RenderBlock(out.data());
    for (std::size_t i = 0; i < out.size(); i += 2) {
        EXPECT_EQ(out[i], 0);
        EXPECT_EQ(out[i + 1], 32767);
    }
}

} // namespace
} // namespace corvane::music::testing

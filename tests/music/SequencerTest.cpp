// Per-tick channel state for small modules, each exercising one family of effects. The expected
// values follow the format's published arithmetic: linear periods (C-4 is 4608, 64 units a
// semitone), slides of 4 period units per parameter step, vibrato offsets of sine x depth / 32,
// tremolo offsets of sine x depth / 64, volume column and effects as their tables say.
#include "MusicFixtures.h"

#include <functional>
#include <gtest/gtest.h>

namespace corvane::music::testing {
namespace {

using TField = std::function<std::int32_t(const TXmSequencer&)>;

const TField Period = [](const TXmSequencer& s) {
    return s.Channel(0).Period;
};
const TField OutputPeriod = [](const TXmSequencer& s) {
    return s.Channel(0).OutputPeriod;
};
const TField Volume = [](const TXmSequencer& s) {
    return s.Channel(0).Volume;
};
const TField Panning = [](const TXmSequencer& s) {
    return s.Channel(0).Panning;
};
const TField Tremolo = [](const TXmSequencer& s) {
    return s.Channel(0).TremoloOffset;
};
const TField Global = [](const TXmSequencer& s) {
    return s.GlobalVolume();
};

struct TEffectCase {
    const char* Name;
    std::vector<TCell> Rows;
    std::uint16_t Speed;
    TField Field;
    std::vector<std::int32_t> Expected; // one value per tick, from tick 0 of row 0
};

const std::uint8_t C4 = Note("C-4");
const std::uint8_t D4 = Note("D-4");

const TEffectCase EffectCases[] = {
    {"1xx and 2xx share their memory",
     {{C4, 1, 0, 0x1, 0x04}, {0, 0, 0, 0x2, 0x00}},
     4,
     Period,
     {4608, 4592, 4576, 4560, 4560, 4576, 4592, 4608}},
    {"E1x, E2x fine portamento with memory",
     {{C4, 1, 0, 0xE, 0x12}, {0, 0, 0, 0xE, 0x10}, {0, 0, 0, 0xE, 0x23}},
     2,
     Period,
     {4600, 4600, 4592, 4592, 4604, 4604}},
    {"X1x, X2x extra fine portamento",
     {{C4, 1, 0, 33, 0x13}, {0, 0, 0, 33, 0x22}},
     2,
     Period,
     {4605, 4605, 4607, 4607}},
    {"3xx tone portamento stops at the target",
     {{C4, 1, 0, 0, 0}, {D4, 0, 0, 0x3, 0x10}},
     3,
     Period,
     {4608, 4608, 4608, 4608, 4544, 4480}},
    {"volume column Fx tone portamento, speed x 16",
     {{C4, 1, 0, 0, 0}, {D4, 0, 0xF1, 0, 0}},
     3,
     Period,
     {4608, 4608, 4608, 4608, 4544, 4480}},
    {"0xy arpeggio",
     {{C4, 1, 0, 0x0, 0x47}},
     6,
     OutputPeriod,
     {4608, 4352, 4160, 4608, 4352, 4160}},
    {"4xy vibrato, tick 0 included",
     {{C4, 1, 0, 0x4, 0x48}},
     4,
     OutputPeriod,
     {4608, 4632, 4653, 4666}},
    {"volume column Bx vibrato depth, vibrato on the other ticks",
     {{C4, 1, 0xA4, 0, 0}, {0, 0, 0xB8, 0, 0}},
     3,
     OutputPeriod,
     {4608, 4608, 4608, 4608, 4608, 4632}},
    {"Axy volume slide with memory",
     {{C4, 1, 0x30, 0xA, 0x02}, {0, 0, 0, 0xA, 0x00}},
     4,
     Volume,
     {32, 30, 28, 26, 26, 24, 22, 20}},
    {"volume slides stop at 0 and 64",
     {{C4, 1, 0x12, 0xA, 0x0F}, {0, 0, 0, 0xA, 0xF0}, {0, 0, 0x50, 0xA, 0x10}},
     3,
     Volume,
     {2, 0, 0, 0, 15, 30, 64, 64, 64}},
    {"volume column 6x on every tick, 8x on tick 0 only",
     {{C4, 1, 0, 0, 0}, {0, 0, 0x61, 0, 0}, {0, 0, 0x81, 0, 0}, {0, 0, 0x72, 0, 0}},
     3,
     Volume,
     {64, 64, 64, 63, 62, 61, 60, 60, 60, 62, 64, 64}},
    {"Cxx and the volume column set the volume",
     {{C4, 1, 0, 0xC, 0x20}, {0, 0, 0x48, 0, 0}, {0, 0, 0, 0xC, 0x50}},
     1,
     Volume,
     {32, 56, 64}},
    {"7xy tremolo on the ticks after the first",
     {{C4, 1, 0x30, 0x7, 0x48}},
     4,
     Tremolo,
     {0, 0, 12, 22}},
    {"panning: 8xx, E8x, Pxy and the volume column",
     {{C4, 1, 0, 0x8, 0x40},
      {0, 0, 0, 0xE, 0x8C},
      {0, 0, 0, 0x19, 0x20},
      {0, 0, 0xD3, 0, 0},
      {0, 0, 0xC2, 0x19, 0x01}},
     3,
     Panning,
     {64, 64, 64, 192, 192, 192, 192, 194, 196, 193, 190, 187, 32, 31, 30}},
    {"Gxx and Hxy global volume",
     {{C4, 1, 0, 16, 0x20}, {0, 0, 0, 17, 0x04}, {0, 0, 0, 17, 0x00}, {0, 0, 0, 16, 0x60}},
     3,
     Global,
     {32, 32, 32, 32, 28, 24, 24, 20, 16, 64, 64, 64}},
    {"ECx note cut", {{C4, 1, 0, 0xE, 0xC1}}, 3, Volume, {64, 0, 0}},
    {"Rxy multi retrigger lowers the volume at each retrigger",
     {{C4, 1, 0, 27, 0x12}},
     5,
     Volume,
     {64, 64, 63, 63, 62}},
};

std::vector<std::int32_t> RunCase(const TEffectCase& c) {
    TModule m = Song(1, static_cast<std::uint16_t>(c.Rows.size()), c.Speed);
    for (std::size_t r = 0; r < c.Rows.size(); ++r)
        CellAt(m, static_cast<int>(r)) = c.Rows[r];
    TLoaded loaded(m);
    EXPECT_TRUE(loaded.Ok);
    std::vector<std::int32_t> values;
    for (std::size_t t = 0; t < c.Expected.size(); ++t) {
        loaded.Song().RunTick();
        values.push_back(c.Field(loaded.Song()));
    }
    return values;
}

TEST(XmSequencer, EffectFamiliesTickByTick) {
    for (const TEffectCase& c : EffectCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RunCase(c), c.Expected);
    }
}

TEST(XmSequencer, FWith31SetsTheSpeedAndWith32TheTempo) {
    TModule m = Song(1, 2, 6);
    CellAt(m, 0) = {0, 0, 0, 0xF, 31};
    CellAt(m, 1) = {0, 0, 0, 0xF, 32};
    TLoaded loaded(m);
    ASSERT_TRUE(loaded.Ok);
    loaded.Song().RunTick();
    EXPECT_EQ(loaded.Song().Speed(), 31);
    EXPECT_EQ(loaded.Song().Tempo(), 125);
    EXPECT_EQ(loaded.Song().SamplesPerTick(), 960u);
    for (int t = 0; t < 31; ++t)
        loaded.Song().RunTick();
    EXPECT_EQ(loaded.Song().Speed(), 31);
    EXPECT_EQ(loaded.Song().Tempo(), 32);
    EXPECT_EQ(loaded.Song().SamplesPerTick(), 3750u);
}

TEST(XmSequencer, E5ChangesTheSamplesFinetuneForTheRestOfTheSong) {
    TModule m = Song(1, 2, 1);
    CellAt(m, 0) = {C4, 1, 0, 0xE, 0x5C}; // finetune (12 - 8) x 16 = 64
    CellAt(m, 1) = {C4, 1, 0, 0, 0};
    m.Patterns.push_back(m.NewPattern(1));
    CellAt(m, 0, 0, 1) = {D4, 1, 0, 0, 0};
    m.Orders = {0, 1};
    m.RestartPosition = 1;
    TLoaded loaded(m);
    ASSERT_TRUE(loaded.Ok);
    std::vector<std::int32_t> periods;
    for (int t = 0; t < 5; ++t) {
        loaded.Song().RunTick();
        periods.push_back(loaded.Song().Channel(0).Period);
    }
    EXPECT_EQ(periods, (std::vector<std::int32_t>{4576, 4576, 4448, 4448, 4448}));
}

TEST(XmSequencer, TonePortamentoDoesNotRetrigger) {
    TModule m = Song(1, 2, 2);
    CellAt(m, 0) = {C4, 1, 0, 0, 0};
    CellAt(m, 1) = {D4, 1, 0, 0x3, 0x10};
    TLoaded loaded(m);
    ASSERT_TRUE(loaded.Ok);
    loaded.Song().RunTick();
    const auto voice = loaded.Song().Channel(0).CurrentVoice;
    loaded.Song().RunTick();
    loaded.Song().RunTick();
    EXPECT_EQ(loaded.Song().Channel(0).CurrentVoice, voice);
    EXPECT_EQ(loaded.Song().Channel(0).PortaTarget, 4480);
}

// Which ticks start the note anew: each start moves the channel to its other voice.
std::vector<int> Starts(TModule& m, int ticks) {
    TLoaded loaded(m);
    EXPECT_TRUE(loaded.Ok);
    std::vector<int> starts;
    int voice = -1;
    bool playing = false;
    for (int t = 0; t < ticks; ++t) {
        loaded.Song().RunTick();
        const TXmChannel& c = loaded.Song().Channel(0);
        const bool now = loaded.Song().CurrentVoice(0).Playing();
        if (now && (c.CurrentVoice != voice || !playing))
            starts.push_back(t);
        voice = c.CurrentVoice;
        playing = now;
    }
    return starts;
}

TEST(XmSequencer, NoteDelayAndRetriggerStartTheNoteOnTheirTicks) {
    TModule delayed = Song(1, 1, 6);
    CellAt(delayed, 0) = {C4, 1, 0, 0xE, 0xD2};
    EXPECT_EQ(Starts(delayed, 6), (std::vector<int>{2}));
    TModule retrig = Song(1, 1, 6);
    CellAt(retrig, 0) = {C4, 1, 0, 0xE, 0x92};
    EXPECT_EQ(Starts(retrig, 6), (std::vector<int>{0, 2, 4}));
}

TEST(XmSequencer, SampleOffsetStartsInsideTheSampleAndCancelsPastItsEnd) {
    TModule m = Song(1, 2, 1);
    m.Instruments[0].Samples[0].Points.resize(1024);
    m.Instruments[0].Samples[0].LoopLength = 1024;
    CellAt(m, 0) = {C4, 1, 0, 0x9, 0x02};
    CellAt(m, 1) = {C4, 1, 0, 0x9, 0x04};
    TLoaded loaded(m);
    ASSERT_TRUE(loaded.Ok);
    loaded.Song().RunTick();
    EXPECT_TRUE(loaded.Song().CurrentVoice(0).Playing());
    EXPECT_EQ(loaded.Song().CurrentVoice(0).Position >> 32, 512);
    loaded.Song().RunTick();
    EXPECT_FALSE(loaded.Song().CurrentVoice(0).Playing() && !loaded.Song().CurrentVoice(0).Fading)
        << "an offset at the loop end cancels the note";
}

// Order and row at each row start.
std::vector<std::pair<int, int>> Positions(const TModule& m, int ticks) {
    TLoaded loaded(m);
    EXPECT_TRUE(loaded.Ok);
    std::vector<std::pair<int, int>> positions;
    for (int t = 0; t < ticks; ++t) {
        if (loaded.Song().Tick() == 0)
            positions.emplace_back(loaded.Song().Order(), loaded.Song().Row());
        loaded.Song().RunTick();
    }
    return positions;
}

TEST(XmSequencer, JumpsBreaksLoopsAndDelaysMoveThroughTheSong) {
    TModule m = Song(2, 4, 1);
    for (int p = 1; p < 3; ++p)
        m.Patterns.push_back(m.NewPattern(4));
    m.Orders = {0, 1, 2};
    CellAt(m, 1, 0, 0) = {0, 0, 0, 0xD, 0x02}; // break to row 2 of order 1
    CellAt(m, 3, 1, 1) = {0, 0, 0, 0xB, 0x09}; // jump past the song: order 0
    using P = std::pair<int, int>;
    EXPECT_EQ(Positions(m, 6), (std::vector<P>{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {0, 0}, {0, 1}}));

    TModule both = Song(2, 4, 1);
    both.Patterns.push_back(both.NewPattern(4));
    both.Orders = {0, 1};
    CellAt(both, 0, 0) = {0, 0, 0, 0xB, 0x01};
    CellAt(both, 0, 1) = {0, 0, 0, 0xD, 0x03};
    EXPECT_EQ(Positions(both, 2), (std::vector<P>{{0, 0}, {1, 3}}));

    TModule loop = Song(1, 3, 1);
    CellAt(loop, 0) = {0, 0, 0, 0xE, 0x60};
    CellAt(loop, 1) = {0, 0, 0, 0xE, 0x62};
    EXPECT_EQ(Positions(loop, 7),
              (std::vector<P>{{0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 2}}));

    TModule delay = Song(1, 2, 2);
    CellAt(delay, 0) = {0, 0, 0, 0xE, 0xE2}; // two more rows' worth of ticks
    TLoaded loaded(delay);
    int ticks = 0;
    do {
        loaded.Song().RunTick();
        ++ticks;
    } while (loaded.Song().Row() == 0);
    EXPECT_EQ(ticks, 6);
}

TEST(XmSequencer, EnvelopesSustainUntilKeyOffThenFade) {
    TModule m = Song(1, 2, 4);
    auto& in = m.Instruments[0];
    in.VolumeEnvelope = {{{0, 64}, {4, 32}, {8, 0}}, 1, 0, 0, true, true, false};
    in.Fadeout = 0x1000; // 8192 a tick
    CellAt(m, 0) = {C4, 1, 0, 0, 0};
    CellAt(m, 1) = {97, 0, 0, 0, 0};
    TLoaded loaded(m);
    ASSERT_TRUE(loaded.Ok);
    std::vector<std::int32_t> envelope, fade;
    for (int t = 0; t < 8; ++t) {
        loaded.Song().RunTick();
        envelope.push_back(loaded.Song().Channel(0).VolumeEnvelope);
        fade.push_back(loaded.Song().Channel(0).Fade);
    }
    EXPECT_EQ(envelope, (std::vector<std::int32_t>{64, 56, 48, 40, 32, 24, 16, 8}));
    EXPECT_EQ(fade,
              (std::vector<std::int32_t>{65536, 65536, 65536, 65536, 57344, 49152, 40960, 32768}));
}

TEST(XmSequencer, AnEnvelopeLoopsBetweenItsLoopPoints) {
    TModule m = Song(1, 1, 8);
    m.Instruments[0].VolumeEnvelope = {{{0, 0}, {2, 64}, {4, 0}}, 0, 1, 2, true, false, true};
    CellAt(m, 0) = {C4, 1, 0, 0, 0};
    TLoaded loaded(m);
    std::vector<std::int32_t> envelope;
    for (int t = 0; t < 8; ++t) {
        loaded.Song().RunTick();
        envelope.push_back(loaded.Song().Channel(0).VolumeEnvelope);
    }
    EXPECT_EQ(envelope, (std::vector<std::int32_t>{0, 32, 64, 32, 64, 32, 64, 32}));
}

TEST(XmSequencer, AutoVibratoFollowsTheQuarterSine) {
    TModule m = Song(1, 1, 8);
    m.Instruments[0].VibratoDepth = 8;
    m.Instruments[0].VibratoRate = 32; // an eighth of the wave per tick
    CellAt(m, 0) = {C4, 1, 0, 0, 0};
    TLoaded loaded(m);
    std::vector<std::int32_t> periods;
    for (int t = 0; t < 8; ++t) {
        loaded.Song().RunTick();
        periods.push_back(loaded.Song().Channel(0).OutputPeriod);
    }
    // 64 x sin at 0, 45, 90, ... degrees, times depth 8 x 256, over 16384: 0, 5.7, 8, ...
    EXPECT_EQ(periods, (std::vector<std::int32_t>{4608, 4613, 4616, 4613, 4608, 4602, 4600, 4602}));
}

TEST(XmSequencer, FinalGainsFollowVolumeGlobalVolumeAndPanning) {
    TModule m = Song(1, 2, 1);
    CellAt(m, 0) = {C4, 1, 0, 0, 0};
    CellAt(m, 1) = {0, 0, 0x30, 16, 0x20};
    m.Instruments[0].PanningEnvelope = {{{0, 64}, {10, 64}}, 0, 0, 0, true, false, false};
    TLoaded loaded(m);
    loaded.Song().RunTick();
    // Full volume, panning envelope at its top: all to the right.
    EXPECT_EQ(loaded.Song().Channel(0).TargetLeft, 0);
    EXPECT_EQ(loaded.Song().Channel(0).TargetRight, MaxGain);
    loaded.Song().RunTick();
    // Volume 32, global 32: a quarter of the gain.
    EXPECT_EQ(loaded.Song().Channel(0).TargetRight, MaxGain / 4);
}

TEST(XmSequencer, TremorMutesForItsOffTicksAndHoldsThroughTickZero) {
    TModule m = Song(1, 3, 4);
    CellAt(m, 0) = {C4, 1, 0, 29, 0x11}; // two ticks on, two off
    CellAt(m, 1) = {0, 0, 0, 29, 0x00};
    TLoaded loaded(m);
    std::vector<bool> audible;
    for (int t = 0; t < 9; ++t) {
        loaded.Song().RunTick();
        audible.push_back(loaded.Song().Channel(0).TargetRight > 0);
    }
    // Tick 0 of the second row keeps the muting; the third row, without tremor, lets go.
    EXPECT_EQ(audible,
              (std::vector<bool>{true, true, true, false, false, false, true, true, true}));
}

TEST(XmSequencer, AmigaAndLinearPeriodsAndFrequencies) {
    TModule m = Song();
    m.LinearFrequencies = false;
    TLoaded amiga(m);
    ASSERT_TRUE(amiga.Ok);
    EXPECT_EQ(amiga.Song().NotePeriod(48, 0), 1712);
    EXPECT_EQ(amiga.Song().NotePeriod(49, 0), 1616);
    EXPECT_EQ(amiga.Song().NotePeriod(48, 64), 1664) << "half way to the next note up";
    EXPECT_EQ(amiga.Song().NotePeriod(48, -64), 1712 + (1814 - 1712) / 2);
    EXPECT_NEAR(amiga.Song().Frequency(1712), 8363.0, 0.5);
    EXPECT_EQ(amiga.Song().Frequency(0), 40.0);

    TLoaded linear(Song());
    EXPECT_EQ(linear.Song().NotePeriod(48, 0), 4608);
    EXPECT_EQ(linear.Song().NotePeriod(48, -128), 4672);
    EXPECT_NEAR(linear.Song().Frequency(4608), 8363.0, 1e-6);
    EXPECT_NEAR(linear.Song().Frequency(4608 - 768), 16726.0, 1e-6);
    EXPECT_EQ(linear.Song().Frequency(-5), 40.0);
}

} // namespace
} // namespace corvane::music::testing

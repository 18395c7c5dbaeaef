#include "MusicFixtures.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

namespace corvane::music::testing {
namespace {

struct TRuleCase {
    const char* Name;
    std::function<void(TModule&)> Break;
    bool Refused;
};

// Each rule of the loader, just broken and just kept.
const TRuleCase RuleCases[] = {
    {"song length 0", [](TModule& m) { m.StoredSongLength = 0; }, true},
    {"song length 257", [](TModule& m) { m.StoredSongLength = 257; }, true},
    {"song length 256", [](TModule& m) { m.StoredSongLength = 256; }, false},
    {"pattern count 0", [](TModule& m) { m.StoredPatternCount = 0; }, true},
    {"no channels", [](TModule& m) { m.Channels = 0; }, true},
    {"65 channels", [](TModule& m) { m.Channels = 65; }, true},
    {"64 channels",
     [](TModule& m) {
         m.Channels = 64;
         m.Patterns = {m.NewPattern(4)};
     },
     false},
    {"pattern of 0 rows with cells", [](TModule& m) { m.Patterns[0].StoredRows = 0; }, true},
    {"pattern of 257 rows with cells", [](TModule& m) { m.Patterns[0].StoredRows = 257; }, true},
    {"pattern of 256 rows",
     [](TModule& m) {
         m.Patterns = {m.NewPattern(256)};
         CellAt(m, 255) = {Note("C-4"), 1, 0, 0, 0};
     },
     false},
    {"17 samples", [](TModule& m) { m.Instruments[0].StoredSampleCount = 17; }, true},
    {"16 samples",
     [](TModule& m) { m.Instruments[0].Samples.resize(16, m.Instruments[0].Samples[0]); }, false},
    {"sample header of 41 bytes", [](TModule& m) { m.Instruments[0].StoredSampleHeaderSize = 41; },
     true},
    {"sample of 4194304 points",
     [](TModule& m) {
         m.Instruments[0].Samples[0].SixteenBit = false;
         m.Instruments[0].Samples[0].StoredLength = 4194304;
     },
     true},
    {"16-bit sample of 4194304 points",
     [](TModule& m) { m.Instruments[0].Samples[0].StoredLength = 2 * 4194304; }, true},
    {"sample of 4194303 points, cut short",
     [](TModule& m) {
         m.Instruments[0].Samples[0].SixteenBit = false;
         m.Instruments[0].Samples[0].StoredLength = 4194303;
     },
     false},
};

TEST(XmLoader, EachRuleRefusesCleanlyAndLeaksNothing) {
    for (const TRuleCase& rule : RuleCases) {
        SCOPED_TRACE(rule.Name);
        TModule m = Song();
        CellAt(m, 0) = {Note("C-4"), 1, 0, 0, 0};
        rule.Break(m);
        TCountingResource counted;
        {
            TLoaded loaded(m, &counted);
            EXPECT_EQ(loaded.Ok, !rule.Refused);
            if (!rule.Refused) {
                for (int i = 0; i < 4; ++i)
                    loaded.Song().RunTick();
                EXPECT_GT(counted.Live, 0u);
            } else {
                EXPECT_EQ(counted.Live, 0u) << "a refused module gives all its memory back";
            }
            loaded.Renderer.Release();
            EXPECT_EQ(counted.Live, 0u) << "the heap is released in one step";
        }
    }
}

// A heap that runs dry: the load fails and gives back what it took.
class TDryResource : public TCountingResource {
public:
    std::size_t Budget;
    explicit TDryResource(std::size_t budget) : Budget(budget) {}

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (Live + bytes > Budget)
            throw std::bad_alloc();
        return TCountingResource::do_allocate(bytes, alignment);
    }
};

TEST(XmLoader, AnAllocationFailureRefusesTheModule) {
    TModule m = Song();
    m.Instruments[0].Samples[0].Points.resize(200000);
    TDryResource dry(64 * 1024);
    TLoaded loaded(m, &dry);
    EXPECT_FALSE(loaded.Ok);
    EXPECT_EQ(dry.Live, 0u);
}

TEST(XmLoader, ThereIsNoSignatureCheck) {
    TModule m = Song();
    std::vector<std::uint8_t> bytes = xmwriter::WriteModule(m);
    std::fill_n(bytes.begin(), 60, 'x');
    std::pmr::monotonic_buffer_resource heap;
    EXPECT_NE(LoadModule(bytes.data(), bytes.size(), heap), nullptr);
}

TEST(XmLoader, APatternBeyondTheFilePlaysSixtyFourSilentRows) {
    TModule m = Song(1, 2, 1);
    CellAt(m, 0) = {Note("C-4"), 1, 0, 0, 0};
    m.Orders = {0, 5};
    TLoaded loaded(m);
    ASSERT_TRUE(loaded.Ok);
    TXmSequencer& song = loaded.Song();
    song.RunTick();
    song.RunTick(); // order 0 done
    ASSERT_EQ(song.Order(), 1);
    int rows = 0;
    while (song.Order() == 1) {
        song.RunTick();
        ++rows;
        EXPECT_EQ(song.Channel(0).Cell.Note, 0);
    }
    EXPECT_EQ(rows, 64);
}

TEST(XmLoader, ARestartPositionBeyondTheSongLoopsFromTheFirstOrder) {
    for (const std::uint16_t restart : {1, 2, 200}) {
        SCOPED_TRACE(restart);
        TModule m = Song(1, 1, 1);
        m.Patterns.push_back(m.NewPattern(1));
        m.Orders = {0, 1};
        m.RestartPosition = restart;
        TLoaded loaded(m);
        ASSERT_TRUE(loaded.Ok);
        std::vector<int> orders;
        for (int i = 0; i < 4; ++i) {
            orders.push_back(loaded.Song().Order());
            loaded.Song().RunTick();
        }
        const int again = restart < 2 ? restart : 0;
        EXPECT_EQ(orders, (std::vector<int>{0, 1, again, 1}));
    }
}

const TXmSample& FirstSample(const TXmModule& module) {
    return module.Instruments[0].Samples[0];
}

TEST(XmLoader, DecodesEightBitSixteenBitAndAdpcmSamples) {
    TModule m = Song();
    xmwriter::TSample eight;
    eight.Points = {0, 256, -256, 32512, -32768};
    xmwriter::TSample sixteen;
    sixteen.SixteenBit = true;
    sixteen.Points = {0, 1, -1, 32767, -32768, 1234};
    sixteen.Loop = xmwriter::TLoop::Forward;
    sixteen.LoopStart = 2;
    sixteen.LoopLength = 4;
    xmwriter::TSample adpcm;
    adpcm.AdpcmTable =
        std::array<std::int8_t, 16>{0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, -128};
    adpcm.AdpcmNibbles = {3, 3, 9, 7, 14, 0, 1};
    for (auto* s : {&eight, &sixteen, &adpcm}) {
        m.Instruments.push_back(ToneInstrument());
        m.Instruments.back().Samples = {*s};
    }
    const std::vector<std::uint8_t> bytes = xmwriter::WriteModule(m);
    std::pmr::monotonic_buffer_resource heap;
    const TXmModule* module = LoadModule(bytes.data(), bytes.size(), heap);
    ASSERT_NE(module, nullptr);

    const TXmSample& a = module->Instruments[1].Samples[0];
    EXPECT_EQ(std::vector<std::int16_t>(a.Points, a.Points + a.Length),
              (std::vector<std::int16_t>{0, 256, -256, 32512, -32768}));
    const TXmSample& b = module->Instruments[2].Samples[0];
    EXPECT_EQ(std::vector<std::int16_t>(b.Points, b.Points + b.Length),
              (std::vector<std::int16_t>{0, 1, -1, 32767, -32768, 1234}));
    EXPECT_EQ(b.LoopStart, 2u) << "16-bit loop values count points";
    EXPECT_EQ(b.LoopLength, 4u);
    EXPECT_EQ(b.Points[6], -1) << "the guard point repeats the loop start";
    const TXmSample& c = module->Instruments[3].Samples[0];
    // Running 8-bit values: 4, 8, 6, 70, 6, 6, 7.
    EXPECT_EQ(std::vector<std::int16_t>(c.Points, c.Points + c.Length),
              (std::vector<std::int16_t>{1024, 2048, 1536, 17920, 1536, 1536, 1792}));
}

struct TLoopCase {
    const char* Name;
    xmwriter::TLoop Type;
    std::uint32_t Start, Length;
    TLoopType Expected;
    std::uint32_t ExpectedStart, ExpectedLength;
    std::int16_t Guard; // the point after the loop end
};

TEST(XmLoader, FixesLoopsAndWritesTheGuardPoint) {
    // Points 0, 100, 200, ... 900 (8-bit values x 256).
    const TLoopCase cases[] = {
        {"forward", xmwriter::TLoop::Forward, 2, 5, TLoopType::Forward, 2, 5, 2 * 256},
        {"ping-pong", xmwriter::TLoop::PingPong, 2, 5, TLoopType::PingPong, 2, 5, 6 * 256},
        {"past the end", xmwriter::TLoop::Forward, 6, 10, TLoopType::Forward, 6, 4, 6 * 256},
        {"start beyond the length", xmwriter::TLoop::Forward, 20, 3, TLoopType::None, 0, 10, 0},
        {"type 0", xmwriter::TLoop::None, 2, 5, TLoopType::None, 0, 10, 0},
        {"length 0", xmwriter::TLoop::PingPong, 2, 0, TLoopType::None, 0, 10, 0},
    };
    for (const TLoopCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TModule m = Song();
        xmwriter::TSample& s = m.Instruments[0].Samples[0];
        s.SixteenBit = false;
        s.Points.clear();
        for (int i = 0; i < 10; ++i)
            s.Points.push_back(static_cast<std::int16_t>(i * 256));
        s.Loop = c.Type;
        s.LoopStart = c.Start;
        s.LoopLength = c.Length;
        const std::vector<std::uint8_t> bytes = xmwriter::WriteModule(m);
        std::pmr::monotonic_buffer_resource heap;
        const TXmModule* module = LoadModule(bytes.data(), bytes.size(), heap);
        ASSERT_NE(module, nullptr);
        const TXmSample& loaded = FirstSample(*module);
        EXPECT_EQ(loaded.Loop, c.Expected);
        EXPECT_EQ(loaded.LoopStart, c.ExpectedStart);
        EXPECT_EQ(loaded.LoopLength, c.ExpectedLength);
        EXPECT_EQ(loaded.Points[loaded.LoopEnd()], c.Guard);
    }
}

TEST(XmLoader, ClearsUnknownInstrumentsAndSwitchesOffShortEnvelopes) {
    TModule m = Song();
    CellAt(m, 0) = {Note("C-4"), 9, 0, 0, 0};
    CellAt(m, 1) = {Note("C-4"), 1, 0, 0, 0};
    m.Instruments[0].VolumeEnvelope = {{{0, 64}}, 0, 0, 0, true, false, false};
    m.Instruments[0].PanningEnvelope = {{{0, 10}, {4, 50}}, 0, 0, 0, true, false, false};
    const std::vector<std::uint8_t> bytes = xmwriter::WriteModule(m);
    std::pmr::monotonic_buffer_resource heap;
    const TXmModule* module = LoadModule(bytes.data(), bytes.size(), heap);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->Patterns[0].Cells[0].Instrument, 0);
    EXPECT_EQ(module->Patterns[0].Cells[1].Instrument, 1);
    EXPECT_FALSE(module->Instruments[0].VolumeEnvelope.On);
    EXPECT_TRUE(module->Instruments[0].PanningEnvelope.On);
}

TEST(XmLoader, AnEmptyPatternKeepsItsRowsAndPlaysNothing) {
    TModule m = Song(2, 8, 1);
    m.Patterns[0].Cells.clear(); // stored with a packed size of 0
    TLoaded loaded(m);
    ASSERT_TRUE(loaded.Ok);
    int rows = 0;
    do {
        loaded.Song().RunTick();
        ++rows;
    } while (loaded.Song().Row() != 0);
    EXPECT_EQ(rows, 8);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(XmLoader, RealWorldModulesAndTheTuneLoadAndRenderToTheirEnd) {
    std::vector<std::filesystem::path> files{CORVANE_SOURCE_DIR "/resources/AboutTune.xm"};
    const std::filesystem::path shared = CORVANE_SHARED_DIR "/xm";
    if (std::filesystem::is_directory(shared))
        for (const auto& entry : std::filesystem::directory_iterator(shared))
            if (entry.path().extension() == ".xm")
                files.push_back(entry.path());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<std::uint8_t> bytes = ReadFile(file);
        ASSERT_FALSE(bytes.empty());
        TXmRenderer renderer;
        ASSERT_TRUE(renderer.Load(bytes.data(), bytes.size()));
        std::vector<std::int16_t> block(2 * BlockFrames);
        std::int64_t frames = 0;
        const std::int64_t limit = std::int64_t{SampleRate} * 60 * 15;
        while (renderer.Song().Loops() == 0 && frames < limit) {
            renderer.RenderBlock(block.data());
            frames += BlockFrames;
        }
        EXPECT_LT(frames, limit) << "the song comes to its end";
        EXPECT_GT(frames, SampleRate * 10);
    }
}

} // namespace
} // namespace corvane::music::testing

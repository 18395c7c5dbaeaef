// The real output path through SDL's dummy and disk drivers (the tests run with
// SDL_AUDIODRIVER=dummy unless they set another).
#include "MusicFixtures.h"
#include "XmPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

namespace corvane::music::testing {
namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> Tune() {
    std::ifstream in(CORVANE_SOURCE_DIR "/resources/AboutTune.xm", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class TDriver {
public:
    explicit TDriver(const char* name) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER"))
            Old = old;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~TDriver() { setenv("SDL_AUDIODRIVER", Old.c_str(), 1); }

private:
    std::string Old = "dummy";
};

template <typename F>
bool WaitFor(F done, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(XmPlayer, WithoutAnAudioDevicePlayModuleReturnsNull) {
    TDriver none("no-such-driver");
    const std::vector<std::uint8_t> tune = Tune();
    EXPECT_EQ(PlayModule(tune.data(), tune.size(), PlayFromMemoryLooping), nullptr);
    StopModule(); // nothing plays: does nothing
}

TEST(XmPlayer, PlaysLoopsThroughTheBufferAndStops) {
    TDriver dummy("dummy");
    const std::vector<std::uint8_t> tune = Tune();
    TXmPlayer* player = PlayModule(tune.data(), tune.size(), PlayFromMemoryLooping);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->Playing());
    // Round the looping buffer once and a little more: the render thread must keep up.
    ASSERT_TRUE(WaitFor([&] { return player->BytesPlayed() > OutputBufferBytes + 8192; }));
    EXPECT_GE(player->BlocksRendered(), OutputBlocks + 16);
    StopModule();
    EXPECT_FALSE(player->Playing()) << "the render thread has ended";
    const std::uint64_t played = player->BytesPlayed();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(player->BytesPlayed(), played) << "the device is closed";
    StopModule();
}

TEST(XmPlayer, StartingWhilePlayingReplacesAndARefusedModuleLeavesSilence) {
    TDriver dummy("dummy");
    const std::vector<std::uint8_t> tune = Tune();
    TModule small = Song(2, 8, 3);
    CellAt(small, 0) = {Note("A-4"), 1, 0, 0, 0};
    const std::vector<std::uint8_t> other = xmwriter::WriteModule(small);
    TXmPlayer* first = PlayModule(tune.data(), tune.size(), PlayFromMemoryLooping);
    ASSERT_NE(first, nullptr);
    TXmPlayer* second = PlayModule(other.data(), other.size(), PlayFromMemoryLooping);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->Playing());
    ASSERT_TRUE(WaitFor([&] { return second->BytesPlayed() > 4 * OutputBlockBytes; }));

    const std::vector<std::uint8_t> garbage(100, 0);
    EXPECT_EQ(PlayModule(garbage.data(), garbage.size(), PlayFromMemoryLooping), nullptr);
    EXPECT_FALSE(second->Playing());
    StopModule();
}

// The disk driver writes what the device is given: it must be the engine's sound, block by
// block, from the start.
TEST(XmPlayer, TheDeviceGetsTheRenderedSound) {
    const auto file = std::filesystem::temp_directory_path() / "corvane-music-disk.raw";
    std::filesystem::remove(file);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    TDriver disk("disk");
    const std::vector<std::uint8_t> tune = Tune();
    TXmPlayer* player = PlayModule(tune.data(), tune.size(), PlayFromMemoryLooping);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(WaitFor([&] { return player->BytesPlayed() > 24 * OutputBlockBytes; }));
    StopModule();

    std::ifstream in(file, std::ios::binary);
    const std::vector<char> written{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(file);
    ASSERT_GE(written.size(), 24 * OutputBlockBytes);

    // SDL feeds a paused device silence; the sound starts after that.
    std::size_t start = 0;
    while (start + 24 * OutputBlockBytes < written.size() &&
           std::all_of(written.begin() + static_cast<std::ptrdiff_t>(start),
                       written.begin() + static_cast<std::ptrdiff_t>(start + OutputBlockBytes),
                       [](char c) { return c == 0; }))
        start += OutputBlockBytes;
    ASSERT_GE(written.size(), start + 24 * OutputBlockBytes);

    TXmRenderer renderer;
    ASSERT_TRUE(renderer.Load(tune.data(), tune.size()));
    std::vector<std::int16_t> expected(2 * BlockFrames);
    for (std::size_t b = 0; b < 24; ++b) {
        renderer.RenderBlock(expected.data());
        ASSERT_EQ(std::memcmp(written.data() + start + b * OutputBlockBytes, expected.data(),
                              OutputBlockBytes),
                  0)
            << "block " << b;
    }
}

} // namespace
} // namespace corvane::music::testing

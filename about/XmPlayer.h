// Plays one XM module from memory on the default audio output, looping, until stopped.
//
// The device plays a 65536-byte buffer of 16 blocks in an endless loop; a render thread at the
// highest priority the system grants keeps up to 15 blocks rendered ahead of the playing one.
// The only thing the caller's thread and the render thread share while playing is the stop
// request.
#pragma once

#include "XmRenderer.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace corvane::music {

// Flags of PlayModule: the module is in memory, plays in a loop and starts at once. That is the
// only way this player plays.
inline constexpr std::uint32_t PlayFromMemoryLooping = 1;

inline constexpr std::size_t OutputBufferBytes = 65536;
inline constexpr std::size_t OutputBlocks = 16;
inline constexpr std::size_t OutputBlockBytes = OutputBufferBytes / OutputBlocks;

class TXmPlayer {
public:
    TXmPlayer() = default;
    ~TXmPlayer();
    TXmPlayer(const TXmPlayer&) = delete;
    TXmPlayer& operator=(const TXmPlayer&) = delete;

    // Stops whatever plays; with data, loads and starts it. Returns this player on success,
    // null on any failure (no audio device, a refused module, no memory).
    TXmPlayer* Play(const void* data, std::size_t size, std::uint32_t flags);
    // Returns once the render thread has ended and the device is closed.
    void Stop();

    bool Playing() const { return Thread.joinable(); }
    // Bytes the device has taken from the buffer since the start.
    std::uint64_t BytesPlayed() const { return PlayedBytes.load(std::memory_order_acquire); }
    // Blocks the render thread has rendered since the start (the first 16 included).
    std::uint64_t BlocksRendered() const { return RenderedBlocks.load(std::memory_order_acquire); }
    // Whether the last start managed to raise the render thread to real-time scheduling.
    bool RealTimePriority() const { return RealTime.load(); }

private:
    static void FillDevice(void* self, std::uint8_t* stream, int length);
    void RenderLoop();
    void RenderNextBlock();
    bool SleepUnlessStopped();
    void RaisePriority();

    bool AudioStarted = false;
    std::uint32_t Device = 0;
    std::thread Thread;
    std::atomic<bool> StopRequest{false};
    std::mutex WakeLock;
    std::condition_variable Wake;
    std::atomic<std::uint64_t> PlayedBytes{0};
    std::atomic<std::uint64_t> RenderedBlocks{0};
    std::atomic<bool> RealTime{false};
    std::size_t NextBlock = 0;
    TXmRenderer Renderer;
    alignas(16) std::array<std::uint8_t, OutputBufferBytes> Buffer{};
};

// The player the about window uses: one per process.
TXmPlayer* PlayModule(const void* data, std::size_t size, std::uint32_t flags);
// The same as PlayModule(nullptr, 0, 0); does nothing when nothing plays.
void StopModule();

} // namespace corvane::music

#include "XmPlayer.h"

#include <SDL.h>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace corvane::music {
namespace {

constexpr auto PollInterval = std::chrono::milliseconds(5);

} // namespace

TXmPlayer::~TXmPlayer() {
    Stop();
}

TXmPlayer* TXmPlayer::Play(const void* data, std::size_t size, std::uint32_t flags) {
    (void)flags; // in memory, looping, at once: the only way this player plays
    Stop();
    if (data == nullptr)
        return nullptr;

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    AudioStarted = true;
    SDL_AudioSpec wanted{};
    wanted.freq = SampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(OutputBlockBytes / 4);
    wanted.callback = &TXmPlayer::FillDevice;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (Device == 0) {
        Stop();
        return nullptr;
    }
    if (!Renderer.Load(static_cast<const std::uint8_t*>(data), size)) {
        Stop();
        return nullptr;
    }
    PlayedBytes.store(0);
    RenderedBlocks.store(0);
    NextBlock = 0;
    for (std::size_t i = 0; i < OutputBlocks; ++i)
        RenderNextBlock();
    SDL_PauseAudioDevice(Device, 0);
    StopRequest.store(false);
    try {
        Thread = std::thread(&TXmPlayer::RenderLoop, this);
    } catch (const std::system_error&) {
        Stop();
        return nullptr;
    }
    return this;
}

void TXmPlayer::Stop() {
    if (Thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(WakeLock);
            StopRequest.store(true);
        }
        Wake.notify_all();
        Thread.join();
    }
    if (Device != 0) {
        SDL_PauseAudioDevice(Device, 1);
        SDL_CloseAudioDevice(Device);
        Device = 0;
    }
    if (AudioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        AudioStarted = false;
    }
    Renderer.Release();
    StopRequest.store(false);
}

// Runs on the audio device's thread: copies the looping buffer onward from the play position.
// Each request is at most one block, so it never reaches a block the render thread may write.
void TXmPlayer::FillDevice(void* self, std::uint8_t* stream, int length) {
    auto& player = *static_cast<TXmPlayer*>(self);
    player.RenderedBlocks.load(std::memory_order_acquire); // sees the rendered blocks' bytes
    std::uint64_t position = player.PlayedBytes.load(std::memory_order_relaxed);
    std::size_t left = static_cast<std::size_t>(length);
    while (left > 0) {
        const std::size_t at = position % OutputBufferBytes;
        const std::size_t run = std::min(left, OutputBufferBytes - at);
        std::memcpy(stream, player.Buffer.data() + at, run);
        stream += run;
        left -= run;
        position += run;
    }
    player.PlayedBytes.store(position, std::memory_order_release);
}

void TXmPlayer::RenderNextBlock() {
    auto* block = reinterpret_cast<std::int16_t*>(Buffer.data() + NextBlock * OutputBlockBytes);
    Renderer.RenderBlock(block, BlockFrames);
    NextBlock = (NextBlock + 1) % OutputBlocks;
    RenderedBlocks.fetch_add(1, std::memory_order_release);
}

bool TXmPlayer::SleepUnlessStopped() {
    std::unique_lock<std::mutex> lock(WakeLock);
    return Wake.wait_for(lock, PollInterval, [this] { return StopRequest.load(); });
}

void TXmPlayer::RaisePriority() {
    sched_param parameters{};
    parameters.sched_priority = sched_get_priority_max(SCHED_FIFO);
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0) {
        RealTime.store(true);
        return;
    }
    RealTime.store(false);
    // Without the right to real-time scheduling, the best nice value the limits allow.
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const int best = 20 - static_cast<int>(limit.rlim_cur);
        setpriority(PRIO_PROCESS, 0, best);
    }
}

void TXmPlayer::RenderLoop() {
    RaisePriority();
    for (;;) {
        const std::size_t playing =
            (PlayedBytes.load(std::memory_order_acquire) / OutputBlockBytes) % OutputBlocks;
        if (SleepUnlessStopped())
            return;
        while (NextBlock != playing) {
            RenderNextBlock();
            if (SleepUnlessStopped())
                return;
        }
    }
}

TXmPlayer* PlayModule(const void* data, std::size_t size, std::uint32_t flags) {
    static TXmPlayer player;
    return player.Play(data, size, flags);
}

void StopModule() {
    PlayModule(nullptr, 0, 0);
}

} // namespace corvane::music

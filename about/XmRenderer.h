// A song ready to render: the private heap that holds all its memory, the loaded module, the
// sequencer, and the block renderer that drives the mixer tick by tick.
#pragma once

#include "XmModule.h"
#include "XmSequencer.h"

#include <array>
#include <cstdint>
#include <memory_resource>
#include <optional>

namespace corvane::music {

inline constexpr std::int32_t SampleRate = 48000;
inline constexpr std::int32_t BlockFrames = 1024;

class TXmRenderer {
public:
    // `upstream` feeds the private heap; tests pass a counting resource.
    explicit TXmRenderer(std::pmr::memory_resource* upstream = std::pmr::new_delete_resource());
    ~TXmRenderer();
    TXmRenderer(const TXmRenderer&) = delete;
    TXmRenderer& operator=(const TXmRenderer&) = delete;

    // Loads a module into a fresh heap and sets the song to its start; false when refused.
    bool Load(const std::uint8_t* data, std::size_t size);
    // Drops the song and its heap in one step.
    void Release();
    bool Loaded() const { return Sequencer.has_value(); }

    // Renders `frames` (at most BlockFrames) interleaved stereo frames.
    void RenderBlock(std::int16_t* output, std::int32_t frames = BlockFrames);

    TXmSequencer& Song() { return *Sequencer; }

private:
    std::pmr::memory_resource* Upstream;
    std::optional<std::pmr::monotonic_buffer_resource> Heap;
    std::optional<TXmSequencer> Sequencer;
    std::array<std::int32_t, 2 * BlockFrames> Accumulators{};
    std::uint32_t FramesLeftInTick = 0;
};

} // namespace corvane::music

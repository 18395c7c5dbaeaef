// Small modules for the music tests, built with the XM writer, and a heap that counts bytes.
#pragma once

#include "XmRenderer.h"
#include "XmWriter.h"

#include <cstdlib>
#include <memory_resource>
#include <new>
#include <vector>

namespace corvane::music::testing {

using xmwriter::Note;
using xmwriter::TCell;
using xmwriter::TModule;

// Counts the bytes taken from it and not yet given back.
class TCountingResource : public std::pmr::memory_resource {
public:
    std::size_t Live = 0;
    std::size_t Peak = 0;

protected:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        void* p = std::pmr::new_delete_resource()->allocate(bytes, alignment);
        Live += bytes;
        Peak = std::max(Peak, Live);
        return p;
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        Live -= bytes;
        std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
};

// A looped 16-bit tone of 256 points: one instrument, sample volume 64, centre panning.
inline xmwriter::TInstrument ToneInstrument(std::uint8_t volume = 64) {
    xmwriter::TSample s;
    s.SixteenBit = true;
    for (int i = 0; i < 256; ++i)
        s.Points.push_back(static_cast<std::int16_t>((i % 64) * 512 - 16384));
    s.Loop = xmwriter::TLoop::Forward;
    s.LoopLength = 256;
    s.Volume = volume;
    xmwriter::TInstrument in;
    in.Name = "tone";
    in.Samples.push_back(s);
    return in;
}

// A module of `channels` channels with one pattern of `rows` rows and the tone instrument.
inline TModule Song(int channels = 1, std::uint16_t rows = 16, std::uint16_t speed = 6) {
    TModule m;
    m.Channels = static_cast<std::uint16_t>(channels);
    m.Speed = speed;
    m.Instruments.push_back(ToneInstrument());
    m.Patterns.push_back(m.NewPattern(rows));
    m.Orders = {0};
    return m;
}

inline TCell& CellAt(TModule& m, int row, int channel = 0, int pattern = 0) {
    return m.Patterns[static_cast<std::size_t>(pattern)].At(row, channel, m.Channels);
}

// A renderer holding `module`, or a failed test when it is refused.
struct TLoaded {
    std::vector<std::uint8_t> Bytes;
    TXmRenderer Renderer;

    explicit TLoaded(const TModule& module,
                     std::pmr::memory_resource* upstream = std::pmr::new_delete_resource())
        : Bytes(xmwriter::WriteModule(module)), Renderer(upstream) {
        Ok = Renderer.Load(Bytes.data(), Bytes.size());
    }
    bool Ok = false;
    TXmSequencer& Song() { return Renderer.Song(); }
};

} // namespace corvane::music::testing

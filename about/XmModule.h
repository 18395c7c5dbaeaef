// An XM (FastTracker 2) module as the sequencer plays it, and its loader.
//
// Everything the loader builds lives in one memory resource handed in by the caller (the
// player's private heap), so that a song is released in one step by dropping that resource.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>

namespace corvane::music {

enum class TLoopType : std::uint8_t { None, Forward, PingPong };

struct TXmSample {
    // Points are 16-bit, followed by one guard point past the loop end (the mixer interpolates
    // into it without a boundary test).
    std::int16_t* Points = nullptr;
    std::uint32_t Length = 0;
    std::uint32_t LoopStart = 0;
    std::uint32_t LoopLength = 0; // without a loop: start 0 and the whole length
    TLoopType Loop = TLoopType::None;
    std::uint8_t Volume = 0;
    std::int8_t Finetune = 0; // changed while playing by E5
    std::uint8_t Panning = 128;
    std::int8_t RelativeNote = 0;

    std::uint32_t LoopEnd() const { return LoopStart + LoopLength; }
};

struct TXmEnvelope {
    std::array<std::uint16_t, 12> X{}; // ticks
    std::array<std::uint16_t, 12> Y{}; // 0..64
    std::uint8_t Points = 0;
    std::uint8_t Sustain = 0;
    std::uint8_t LoopStart = 0;
    std::uint8_t LoopEnd = 0;
    bool On = false;
    bool SustainOn = false;
    bool LoopOn = false;
};

struct TXmInstrument {
    TXmSample* Samples = nullptr;
    std::uint16_t SampleCount = 0;
    std::array<std::uint8_t, 96> NoteToSample{};
    TXmEnvelope VolumeEnvelope;
    TXmEnvelope PanningEnvelope;
    std::uint8_t VibratoType = 0;
    std::uint8_t VibratoSweep = 0;
    std::uint8_t VibratoDepth = 0;
    std::uint8_t VibratoRate = 0;
    std::uint32_t Fadeout = 0; // doubled: the fade level starts at 65536
};

struct TXmCell {
    std::uint8_t Note = 0; // 1..96, 97 key-off
    std::uint8_t Instrument = 0;
    std::uint8_t Volume = 0;
    std::uint8_t Effect = 0;
    std::uint8_t Parameter = 0;
};

struct TXmPattern {
    std::uint16_t Rows = 64;
    TXmCell* Cells = nullptr; // Rows x channels, or null: the rows play nothing
};

struct TXmModule {
    std::uint16_t SongLength = 0;
    std::uint16_t RestartPosition = 0;
    std::uint16_t Channels = 0;
    std::uint16_t PatternCount = 0;
    std::uint16_t InstrumentCount = 0;
    std::uint16_t Flags = 0;
    std::uint16_t DefaultSpeed = 6;
    std::uint16_t DefaultTempo = 125;
    std::array<std::uint8_t, 256> Orders{};
    TXmPattern* Patterns = nullptr;
    TXmInstrument* Instruments = nullptr; // index 0 is instrument 1

    bool LinearFrequencies() const { return (Flags & 1) != 0; }
};

// The limits the loader enforces.
inline constexpr std::uint32_t MaxSamplePoints = 4194304;
inline constexpr int MaxChannels = 64;

// Reads a module from `size` bytes at `data` into `heap`. Returns null when the module is
// refused or an allocation fails; whatever was allocated stays in `heap` and goes with it.
// There is no signature check: only the limits above and the format's structure decide.
TXmModule* LoadModule(const std::uint8_t* data, std::size_t size, std::pmr::memory_resource& heap);

} // namespace corvane::music

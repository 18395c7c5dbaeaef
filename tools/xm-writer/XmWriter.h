// Builds XM module files from a plain description: the about window's tune is composed with it,
// and the music tests build their small modules with it.
//
// Fields marked "as stored" are written exactly as given, so a test can write a module that
// breaks a rule of the format on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::xmwriter {

enum class TLoop : std::uint8_t { None = 0, Forward = 1, PingPong = 2 };

struct TSample {
    std::string Name;
    std::vector<std::int16_t> Points; // written as 8-bit (high bytes) unless SixteenBit
    bool SixteenBit = false;
    TLoop Loop = TLoop::None;
    std::uint32_t LoopStart = 0; // in points
    std::uint32_t LoopLength = 0;
    std::uint8_t Volume = 64;
    std::int8_t Finetune = 0;
    std::uint8_t Panning = 128;
    std::int8_t RelativeNote = 0;
    // 4-bit ADPCM instead of delta values: a table of 16 deltas and one nibble per point.
    std::optional<std::array<std::int8_t, 16>> AdpcmTable;
    std::vector<std::uint8_t> AdpcmNibbles;
    std::optional<std::uint32_t> StoredLength; // as stored, in bytes; the data stays as it is
};

struct TEnvelope {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> Points; // (tick, value 0..64)
    std::uint8_t Sustain = 0;
    std::uint8_t LoopStart = 0;
    std::uint8_t LoopEnd = 0;
    bool On = false;
    bool SustainOn = false;
    bool LoopOn = false;
};

struct TInstrument {
    std::string Name;
    std::vector<TSample> Samples;
    std::array<std::uint8_t, 96> NoteToSample{};
    TEnvelope VolumeEnvelope;
    TEnvelope PanningEnvelope;
    std::uint8_t VibratoType = 0;
    std::uint8_t VibratoSweep = 0;
    std::uint8_t VibratoDepth = 0;
    std::uint8_t VibratoRate = 0;
    std::uint16_t Fadeout = 0;
    std::optional<std::uint16_t> StoredSampleCount; // as stored
    std::optional<std::uint32_t> StoredSampleHeaderSize;
};

struct TCell {
    std::uint8_t Note = 0; // 1 = C-0 .. 96 = B-7, 97 key-off
    std::uint8_t Instrument = 0;
    std::uint8_t Volume = 0;
    std::uint8_t Effect = 0;
    std::uint8_t Parameter = 0;
};

struct TPattern {
    std::uint16_t Rows = 64;
    std::vector<TCell> Cells; // Rows x channels; empty: stored without cells (packed size 0)
    std::optional<std::uint16_t> StoredRows;

    TCell& At(int row, int channel, int channels) {
        return Cells[static_cast<std::size_t>(row * channels + channel)];
    }
};

struct TModule {
    std::string Name;
    std::uint16_t Channels = 4;
    bool LinearFrequencies = true;
    std::uint16_t Speed = 6;
    std::uint16_t Tempo = 125;
    std::uint16_t RestartPosition = 0;
    std::vector<std::uint8_t> Orders{0};
    std::vector<TPattern> Patterns;
    std::vector<TInstrument> Instruments;
    std::optional<std::uint16_t> StoredSongLength; // as stored
    std::optional<std::uint16_t> StoredPatternCount;

    // A pattern of `rows` empty cells for this module's channels.
    TPattern NewPattern(std::uint16_t rows = 64) const;
};

std::vector<std::uint8_t> WriteModule(const TModule& module);

// Note numbers: Note("C-4") is 49.
std::uint8_t Note(const char* name);

} // namespace corvane::xmwriter

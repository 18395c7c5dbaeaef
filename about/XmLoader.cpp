// Reads an XM module from memory. Every field is decoded on its own from little-endian bytes;
// reads past the end of the data give zeros, so a truncated file loads as far as it goes.
#include "XmModule.h"

#include <algorithm>
#include <new>
#include <span>

namespace corvane::music {
namespace {

class TReader {
public:
    explicit TReader(std::span<const std::uint8_t> bytes) : Bytes(bytes) {}

    std::uint8_t U8(std::size_t at) const { return at < Bytes.size() ? Bytes[at] : 0; }
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(U8(at) | (U8(at + 1) << 8));
    }
    std::uint32_t U32(std::size_t at) const {
        return static_cast<std::uint32_t>(U16(at)) |
               (static_cast<std::uint32_t>(U16(at + 2)) << 16);
    }
    std::size_t Available(std::size_t at) const {
        return at < Bytes.size() ? Bytes.size() - at : 0;
    }
    std::size_t Size() const { return Bytes.size(); }
    TReader Slice(std::size_t at, std::size_t count) const {
        if (at >= Bytes.size())
            return TReader({});
        return TReader(Bytes.subspan(at, std::min(count, Bytes.size() - at)));
    }

private:
    std::span<const std::uint8_t> Bytes;
};

// Offsets add up from 32-bit header fields; keep them from wrapping on 32-bit builds too.
std::size_t Advance(std::size_t at, std::uint64_t by) {
    const std::uint64_t next = static_cast<std::uint64_t>(at) + by;
    return next > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(next);
}

template <typename T>
T* Allocate(std::pmr::memory_resource& heap, std::size_t count) {
    void* raw = heap.allocate(sizeof(T) * std::max<std::size_t>(count, 1), alignof(T));
    T* items = static_cast<T*>(raw);
    for (std::size_t i = 0; i < count; ++i)
        new (items + i) T{};
    return items;
}

constexpr std::size_t IdentificationSize = 60;
constexpr std::size_t InstrumentHeadSize = 33;
constexpr std::size_t InstrumentBodySize = 208;
constexpr std::size_t SampleHeaderSize = 40;
constexpr std::uint8_t AdpcmMarker = 0xAD;

bool ReadPatterns(const TReader& in, std::size_t& at, TXmModule& module, std::uint16_t inFile,
                  std::pmr::memory_resource& heap) {
    module.Patterns = Allocate<TXmPattern>(heap, module.PatternCount);
    for (std::uint16_t p = 0; p < inFile; ++p) {
        const std::uint32_t headerLength = in.U32(at);
        const std::uint16_t rows = in.U16(at + 5);
        const std::uint16_t packedSize = in.U16(at + 7);
        const TReader packed = in.Slice(Advance(at, headerLength), packedSize);
        at = Advance(Advance(at, headerLength), packedSize);
        TXmPattern& pattern = module.Patterns[p];
        if (packedSize == 0) {
            pattern.Rows = rows >= 1 && rows <= 256 ? rows : 64;
            continue;
        }
        if (rows == 0 || rows > 256)
            return false;
        pattern.Rows = rows;
        const std::size_t cells = std::size_t{rows} * module.Channels;
        pattern.Cells = Allocate<TXmCell>(heap, cells);
        std::size_t from = 0;
        for (std::size_t c = 0; c < cells && from < packed.Size(); ++c) {
            TXmCell& cell = pattern.Cells[c];
            const std::uint8_t first = packed.U8(from++);
            const std::uint8_t fields = (first & 0x80) ? first : 0x1F;
            if (!(first & 0x80))
                --from; // the byte is the note itself
            if (fields & 0x01)
                cell.Note = packed.U8(from++);
            if (fields & 0x02)
                cell.Instrument = packed.U8(from++);
            if (fields & 0x04)
                cell.Volume = packed.U8(from++);
            if (fields & 0x08)
                cell.Effect = packed.U8(from++);
            if (fields & 0x10)
                cell.Parameter = packed.U8(from++);
            if (cell.Note > 97)
                cell.Note = 0;
            if (cell.Instrument > module.InstrumentCount)
                cell.Instrument = 0;
        }
    }
    for (std::uint16_t p = inFile; p < module.PatternCount; ++p)
        module.Patterns[p].Rows = 64;
    return true;
}

void ReadEnvelope(const TReader& in, std::size_t points, std::size_t settings, std::size_t type,
                  std::uint8_t count, TXmEnvelope& envelope) {
    for (std::size_t i = 0; i < envelope.X.size(); ++i) {
        envelope.X[i] = in.U16(points + 4 * i);
        envelope.Y[i] = std::min<std::uint16_t>(in.U16(points + 4 * i + 2), 64);
    }
    envelope.Points = std::min<std::uint8_t>(count, 12);
    const std::uint8_t last = envelope.Points ? envelope.Points - 1 : 0;
    envelope.Sustain = std::min(in.U8(settings), last);
    envelope.LoopStart = std::min(in.U8(settings + 1), last);
    envelope.LoopEnd = std::min(in.U8(settings + 2), last);
    const std::uint8_t flags = in.U8(type);
    envelope.On = (flags & 1) && envelope.Points >= 2;
    envelope.SustainOn = (flags & 2) != 0;
    envelope.LoopOn = (flags & 4) != 0 && envelope.LoopStart <= envelope.LoopEnd;
}

void FixLoop(TXmSample& sample) {
    if (sample.LoopStart > sample.Length)
        sample.LoopStart = sample.Length;
    if (sample.LoopLength > sample.Length - sample.LoopStart)
        sample.LoopLength = sample.Length - sample.LoopStart;
    if (sample.Loop == TLoopType::None || sample.LoopLength == 0) {
        sample.Loop = TLoopType::None;
        sample.LoopStart = 0;
        sample.LoopLength = sample.Length;
    }
}

void DecodeDelta8(const TReader& in, std::size_t at, TXmSample& sample) {
    std::uint8_t value = 0;
    for (std::uint32_t i = 0; i < sample.Length; ++i) {
        value = static_cast<std::uint8_t>(value + in.U8(at + i));
        sample.Points[i] = static_cast<std::int16_t>(static_cast<std::int8_t>(value) * 256);
    }
}

void DecodeDelta16(const TReader& in, std::size_t at, TXmSample& sample) {
    std::uint16_t value = 0;
    for (std::uint32_t i = 0; i < sample.Length; ++i) {
        value = static_cast<std::uint16_t>(value + in.U16(at + 2 * std::size_t{i}));
        sample.Points[i] = static_cast<std::int16_t>(value);
    }
}

// 4-bit ADPCM: a table of 16 signed deltas, then one nibble per point, low nibble first.
void DecodeAdpcm(const TReader& in, std::size_t at, TXmSample& sample) {
    std::array<std::int8_t, 16> deltas{};
    for (std::size_t i = 0; i < deltas.size(); ++i)
        deltas[i] = static_cast<std::int8_t>(in.U8(at + i));
    std::uint8_t value = 0;
    for (std::uint32_t i = 0; i < sample.Length; ++i) {
        const std::uint8_t byte = in.U8(at + 16 + i / 2);
        const std::uint8_t nibble = (i & 1) ? byte >> 4 : byte & 0x0F;
        value = static_cast<std::uint8_t>(value + deltas[nibble]);
        sample.Points[i] = static_cast<std::int16_t>(static_cast<std::int8_t>(value) * 256);
    }
}

// Bytes of sample data as stored, before any fix-up.
std::uint64_t StoredBytes(std::uint32_t length, bool adpcm) {
    return adpcm ? 16 + (std::uint64_t{length} + 1) / 2 : length;
}

struct TSampleHeader {
    std::uint32_t Length;
    bool Sixteen;
    bool Adpcm;
};

bool ReadSampleHeader(const TReader& in, std::size_t at, TXmSample& sample, TSampleHeader& head) {
    const std::uint32_t length = in.U32(at);
    std::uint32_t loopStart = in.U32(at + 4);
    std::uint32_t loopLength = in.U32(at + 8);
    const std::uint8_t type = in.U8(at + 14);
    head.Sixteen = (type & 0x10) != 0;
    head.Adpcm = !head.Sixteen && in.U8(at + 17) == AdpcmMarker;
    head.Length = length;
    sample.Length = head.Sixteen ? length / 2 : length;
    if (head.Sixteen) {
        loopStart /= 2;
        loopLength /= 2;
    }
    sample.LoopStart = loopStart;
    sample.LoopLength = loopLength;
    sample.Volume = std::min<std::uint8_t>(in.U8(at + 12), 64);
    sample.Finetune = static_cast<std::int8_t>(in.U8(at + 13));
    const std::uint8_t loop = type & 3;
    sample.Loop = loop == 1   ? TLoopType::Forward
                  : loop >= 2 ? TLoopType::PingPong
                              : TLoopType::None;
    sample.Panning = in.U8(at + 15);
    sample.RelativeNote = static_cast<std::int8_t>(in.U8(at + 16));
    FixLoop(sample);
    return sample.Length < MaxSamplePoints;
}

void ReadSampleData(const TReader& in, std::size_t at, const TSampleHeader& head, TXmSample& sample,
                    std::pmr::memory_resource& heap) {
    // A file cut short keeps the points it has; nothing is allocated for missing ones.
    const std::size_t available = in.Available(at);
    std::uint32_t present = sample.Length;
    if (head.Adpcm)
        present =
            available > 16
                ? static_cast<std::uint32_t>(std::min<std::size_t>(present, (available - 16) * 2))
                : 0;
    else
        present = static_cast<std::uint32_t>(
            std::min<std::size_t>(present, head.Sixteen ? available / 2 : available));
    if (present < sample.Length) {
        sample.Length = present;
        FixLoop(sample);
    }
    sample.Points = Allocate<std::int16_t>(heap, std::size_t{sample.Length} + 1);
    if (head.Adpcm)
        DecodeAdpcm(in, at, sample);
    else if (head.Sixteen)
        DecodeDelta16(in, at, sample);
    else
        DecodeDelta8(in, at, sample);
    const std::uint32_t end = sample.LoopEnd();
    if (sample.Loop == TLoopType::Forward)
        sample.Points[end] = sample.Points[sample.LoopStart];
    else if (sample.Loop == TLoopType::PingPong)
        sample.Points[end] = sample.Points[end - 1];
}

bool ReadInstruments(const TReader& in, std::size_t& at, TXmModule& module,
                     std::pmr::memory_resource& heap) {
    module.Instruments = Allocate<TXmInstrument>(heap, module.InstrumentCount);
    for (std::uint16_t i = 0; i < module.InstrumentCount; ++i) {
        TXmInstrument& instrument = module.Instruments[i];
        const std::uint32_t headerSize = in.U32(at);
        const std::uint16_t samples = in.U16(at + 27);
        if (samples == 0) {
            at = Advance(at, headerSize);
            continue;
        }
        if (samples > 16 || in.U32(at + 29) > SampleHeaderSize)
            return false;
        const std::size_t body = at + InstrumentHeadSize;
        for (std::size_t n = 0; n < 96; ++n)
            instrument.NoteToSample[n] = in.U8(body + n);
        ReadEnvelope(in, body + 96, body + 194, body + 200, in.U8(body + 192),
                     instrument.VolumeEnvelope);
        ReadEnvelope(in, body + 144, body + 197, body + 201, in.U8(body + 193),
                     instrument.PanningEnvelope);
        instrument.VibratoType = in.U8(body + 202);
        instrument.VibratoSweep = in.U8(body + 203);
        instrument.VibratoDepth = in.U8(body + 204);
        instrument.VibratoRate = in.U8(body + 205);
        instrument.Fadeout = 2u * in.U16(body + 206);
        static_assert(InstrumentBodySize == 208);

        at = Advance(at, headerSize);
        instrument.SampleCount = samples;
        instrument.Samples = Allocate<TXmSample>(heap, samples);
        std::array<TSampleHeader, 16> heads{};
        for (std::uint16_t s = 0; s < samples; ++s) {
            if (!ReadSampleHeader(in, at, instrument.Samples[s], heads[s]))
                return false;
            at = Advance(at, SampleHeaderSize);
        }
        for (std::uint16_t s = 0; s < samples; ++s) {
            ReadSampleData(in, at, heads[s], instrument.Samples[s], heap);
            at = Advance(at, StoredBytes(heads[s].Length, heads[s].Adpcm));
        }
    }
    return true;
}

TXmModule* Load(const TReader& in, std::pmr::memory_resource& heap) {
    TXmModule header;
    header.SongLength = in.U16(64);
    header.RestartPosition = in.U16(66);
    header.Channels = in.U16(68);
    const std::uint16_t patternsInFile = in.U16(70);
    // A cell's instrument byte cannot name more than 255 instruments.
    header.InstrumentCount = std::min<std::uint16_t>(in.U16(72), 255);
    header.Flags = in.U16(74);
    header.DefaultSpeed = in.U16(76);
    header.DefaultTempo = in.U16(78);
    for (std::size_t i = 0; i < header.Orders.size(); ++i)
        header.Orders[i] = in.U8(80 + i);
    if (header.SongLength == 0 || header.SongLength > 256 || patternsInFile == 0 ||
        header.Channels == 0 || header.Channels > MaxChannels)
        return nullptr;

    // Patterns beyond 256 cannot be named by the order list; they are read over but not kept.
    const std::uint16_t kept = std::min<std::uint16_t>(patternsInFile, 256);
    std::uint16_t patterns = kept;
    for (std::uint16_t i = 0; i < header.SongLength; ++i)
        patterns = std::max<std::uint16_t>(patterns, header.Orders[i] + 1);
    header.PatternCount = patterns;

    TXmModule* module = Allocate<TXmModule>(heap, 1);
    *module = header;
    std::size_t at = Advance(IdentificationSize, in.U32(IdentificationSize));
    if (!ReadPatterns(in, at, *module, kept, heap))
        return nullptr;
    for (std::uint16_t p = kept; p < patternsInFile; ++p)
        at = Advance(Advance(at, in.U32(at)), in.U16(at + 7));
    if (!ReadInstruments(in, at, *module, heap))
        return nullptr;
    return module;
}

} // namespace

TXmModule* LoadModule(const std::uint8_t* data, std::size_t size, std::pmr::memory_resource& heap) {
    if (data == nullptr)
        return nullptr;
    try {
        return Load(TReader({data, size}), heap);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace corvane::music

#include "XmWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace corvane::xmwriter {
namespace {

class TOut {
public:
    void U8(std::uint32_t v) { Bytes.push_back(static_cast<std::uint8_t>(v)); }
    void U16(std::uint32_t v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Text(const std::string& text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            U8(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    std::vector<std::uint8_t> Bytes;
};

void WriteHeader(TOut& out, const TModule& m) {
    out.Text("Extended Module: ", 17);
    out.Text(m.Name, 20);
    out.U8(0x1A);
    out.Text("corvane xm-writer", 20);
    out.U16(0x0104);
    out.U32(276);
    out.U16(m.StoredSongLength.value_or(static_cast<std::uint16_t>(m.Orders.size())));
    out.U16(m.RestartPosition);
    out.U16(m.Channels);
    out.U16(m.StoredPatternCount.value_or(static_cast<std::uint16_t>(m.Patterns.size())));
    out.U16(static_cast<std::uint16_t>(m.Instruments.size()));
    out.U16(m.LinearFrequencies ? 1 : 0);
    out.U16(m.Speed);
    out.U16(m.Tempo);
    for (std::size_t i = 0; i < 256; ++i)
        out.U8(i < m.Orders.size() ? m.Orders[i] : 0);
}

// Cells with every field are stored whole; the others with the packing byte.
std::vector<std::uint8_t> Pack(const std::vector<TCell>& cells) {
    std::vector<std::uint8_t> packed;
    for (const TCell& c : cells) {
        const std::uint8_t fields = (c.Note ? 1 : 0) | (c.Instrument ? 2 : 0) | (c.Volume ? 4 : 0) |
                                    (c.Effect ? 8 : 0) | (c.Parameter ? 16 : 0);
        if (fields == 0x1F) {
            packed.insert(packed.end(), {c.Note, c.Instrument, c.Volume, c.Effect, c.Parameter});
            continue;
        }
        packed.push_back(static_cast<std::uint8_t>(0x80 | fields));
        if (c.Note)
            packed.push_back(c.Note);
        if (c.Instrument)
            packed.push_back(c.Instrument);
        if (c.Volume)
            packed.push_back(c.Volume);
        if (c.Effect)
            packed.push_back(c.Effect);
        if (c.Parameter)
            packed.push_back(c.Parameter);
    }
    return packed;
}

void WritePattern(TOut& out, const TPattern& p) {
    const std::vector<std::uint8_t> packed = Pack(p.Cells);
    if (packed.size() > 0xFFFF)
        throw std::length_error("pattern too large");
    out.U32(9);
    out.U8(0);
    out.U16(p.StoredRows.value_or(p.Rows));
    out.U16(static_cast<std::uint32_t>(packed.size()));
    out.Bytes.insert(out.Bytes.end(), packed.begin(), packed.end());
}

void WriteEnvelopePoints(TOut& out, const TEnvelope& e) {
    for (std::size_t i = 0; i < 12; ++i) {
        out.U16(i < e.Points.size() ? e.Points[i].first : 0);
        out.U16(i < e.Points.size() ? e.Points[i].second : 0);
    }
}

std::uint8_t EnvelopeFlags(const TEnvelope& e) {
    return static_cast<std::uint8_t>((e.On ? 1 : 0) | (e.SustainOn ? 2 : 0) | (e.LoopOn ? 4 : 0));
}

std::vector<std::uint8_t> SampleData(const TSample& s) {
    std::vector<std::uint8_t> data;
    if (s.AdpcmTable) {
        for (std::int8_t d : *s.AdpcmTable)
            data.push_back(static_cast<std::uint8_t>(d));
        for (std::size_t i = 0; i < s.AdpcmNibbles.size(); i += 2) {
            const std::uint8_t low = s.AdpcmNibbles[i] & 15;
            const std::uint8_t high =
                i + 1 < s.AdpcmNibbles.size() ? s.AdpcmNibbles[i + 1] & 15 : 0;
            data.push_back(static_cast<std::uint8_t>(low | (high << 4)));
        }
        return data;
    }
    std::int32_t previous = 0;
    for (std::int16_t point : s.Points) {
        const std::int32_t value = s.SixteenBit ? point : point >> 8;
        const std::int32_t delta = value - previous;
        previous = value;
        data.push_back(static_cast<std::uint8_t>(delta & 0xFF));
        if (s.SixteenBit)
            data.push_back(static_cast<std::uint8_t>((delta >> 8) & 0xFF));
    }
    return data;
}

void WriteInstrument(TOut& out, const TInstrument& in) {
    const std::uint16_t samples =
        in.StoredSampleCount.value_or(static_cast<std::uint16_t>(in.Samples.size()));
    const std::uint32_t headerSize = in.Samples.empty() && !in.StoredSampleCount ? 29 : 263;
    out.U32(headerSize);
    out.Text(in.Name, 22);
    out.U8(0);
    out.U16(samples);
    if (headerSize == 29)
        return;
    out.U32(in.StoredSampleHeaderSize.value_or(40));
    for (std::uint8_t n : in.NoteToSample)
        out.U8(n);
    WriteEnvelopePoints(out, in.VolumeEnvelope);
    WriteEnvelopePoints(out, in.PanningEnvelope);
    out.U8(static_cast<std::uint32_t>(in.VolumeEnvelope.Points.size()));
    out.U8(static_cast<std::uint32_t>(in.PanningEnvelope.Points.size()));
    out.U8(in.VolumeEnvelope.Sustain);
    out.U8(in.VolumeEnvelope.LoopStart);
    out.U8(in.VolumeEnvelope.LoopEnd);
    out.U8(in.PanningEnvelope.Sustain);
    out.U8(in.PanningEnvelope.LoopStart);
    out.U8(in.PanningEnvelope.LoopEnd);
    out.U8(EnvelopeFlags(in.VolumeEnvelope));
    out.U8(EnvelopeFlags(in.PanningEnvelope));
    out.U8(in.VibratoType);
    out.U8(in.VibratoSweep);
    out.U8(in.VibratoDepth);
    out.U8(in.VibratoRate);
    out.U16(in.Fadeout);
    out.Text("", 263 - 241); // reserved

    std::vector<std::vector<std::uint8_t>> data;
    for (const TSample& s : in.Samples) {
        data.push_back(SampleData(s));
        const std::uint32_t scale = s.SixteenBit ? 2 : 1;
        const auto points =
            static_cast<std::uint32_t>(s.AdpcmTable ? s.AdpcmNibbles.size() : s.Points.size());
        out.U32(s.StoredLength.value_or(points * scale));
        out.U32(s.LoopStart * scale);
        out.U32(s.LoopLength * scale);
        out.U8(s.Volume);
        out.U8(static_cast<std::uint8_t>(s.Finetune));
        out.U8(static_cast<std::uint32_t>(s.Loop) | (s.SixteenBit ? 0x10 : 0));
        out.U8(s.Panning);
        out.U8(static_cast<std::uint8_t>(s.RelativeNote));
        out.U8(s.AdpcmTable ? 0xAD : 0);
        out.Text(s.Name, 22);
    }
    for (const auto& d : data)
        out.Bytes.insert(out.Bytes.end(), d.begin(), d.end());
}

} // namespace

TPattern TModule::NewPattern(std::uint16_t rows) const {
    TPattern p;
    p.Rows = rows;
    p.Cells.resize(std::size_t{rows} * Channels);
    return p;
}

std::vector<std::uint8_t> WriteModule(const TModule& module) {
    TOut out;
    WriteHeader(out, module);
    for (const TPattern& p : module.Patterns) {
        if (p.Cells.empty()) {
            out.U32(9);
            out.U8(0);
            out.U16(p.StoredRows.value_or(p.Rows));
            out.U16(0);
        } else {
            WritePattern(out, p);
        }
    }
    for (const TInstrument& in : module.Instruments)
        WriteInstrument(out, in);
    return std::move(out.Bytes);
}

std::uint8_t Note(const char* name) {
    static const char* const names[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                        "F#", "G-", "G#", "A-", "A#", "B-"};
    for (int i = 0; i < 12; ++i)
        if (std::strncmp(name, names[i], 2) == 0)
            return static_cast<std::uint8_t>((name[2] - '0') * 12 + i + 1);
    throw std::invalid_argument(name);
}

} // namespace corvane::xmwriter

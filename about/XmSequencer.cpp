#include "XmSequencer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corvane::music {
namespace {

constexpr std::int32_t MinPeriod = 1;
constexpr std::int32_t MaxPeriod = 32000;
constexpr std::uint8_t KeyOffNote = 97;

// Vibrato and tremolo sine, a half wave of 32 steps.
constexpr std::array<std::int32_t, 32> HalfSine = {
    0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
    255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// Auto-vibrato: a quarter sine of 65 entries, 64 x sin(i x pi / 128) rounded.
const std::array<std::int32_t, 65> QuarterSine = [] {
    std::array<std::int32_t, 65> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::int32_t>(
            std::lround(64.0 * std::sin(static_cast<double>(i) * M_PI / 128.0)));
    return table;
}();

// -255..255 at phase 0..63: sine, ramp down, square (3, "random", plays as square).
std::int32_t Wave(std::uint8_t waveform, std::uint8_t phase) {
    phase &= 63;
    switch (waveform & 3) {
    case 0:
        return phase < 32 ? HalfSine[phase] : -HalfSine[phase - 32];
    case 1:
        return std::min(255, 256 - 8 * phase);
    default:
        return phase < 32 ? 255 : -255;
    }
}

// -64..64 at phase 0..255.
std::int32_t AutoVibratoWave(std::uint8_t type, std::uint8_t phase) {
    switch (type & 3) {
    case 0:
        if (phase < 64)
            return QuarterSine[phase];
        if (phase < 128)
            return QuarterSine[128 - phase];
        if (phase < 192)
            return -QuarterSine[phase - 128];
        return -QuarterSine[256 - phase];
    case 1:
        return phase < 128 ? 64 : -64;
    case 2:
        return 64 - phase / 2; // ramp down
    default:
        return phase / 2 - 64; // ramp up
    }
}

std::int32_t ClampVolume(std::int32_t volume) {
    return std::clamp(volume, 0, 64);
}

bool IsTonePorta(const TXmCell& cell) {
    return cell.Effect == 3 || cell.Effect == 5 || cell.Volume >= 0xF0;
}

std::int32_t EnvelopeValue(const TXmEnvelope& envelope, std::uint16_t tick) {
    const std::size_t last = envelope.Points - 1;
    if (tick <= envelope.X[0])
        return envelope.Y[0];
    for (std::size_t i = 0; i < last; ++i) {
        const std::int32_t x0 = envelope.X[i];
        const std::int32_t x1 = envelope.X[i + 1];
        if (tick < x1 && x1 > x0) {
            const std::int32_t y0 = envelope.Y[i];
            const std::int32_t y1 = envelope.Y[i + 1];
            return y0 + (y1 - y0) * (tick - x0) / (x1 - x0);
        }
    }
    return envelope.Y[last];
}

std::uint16_t NextEnvelopeTick(const TXmEnvelope& envelope, std::uint16_t tick, bool keyOff) {
    if (envelope.SustainOn && !keyOff && tick == envelope.X[envelope.Sustain])
        return tick;
    ++tick;
    if (envelope.LoopOn && tick >= envelope.X[envelope.LoopEnd])
        return envelope.X[envelope.LoopStart];
    // Past the last point the value holds; keep the counter from wrapping.
    return std::min<std::uint16_t>(tick, envelope.X[envelope.Points - 1]);
}

} // namespace

// The effects, two table entries per effect number: the tick-0 part and the part for the other
// ticks of the row. An empty entry does nothing on those ticks.
struct TEffects {
    using TStep = void (*)(TXmSequencer&, TXmChannel&, std::uint8_t);
    struct TEntry {
        TStep TickZero;
        TStep OtherTicks;
    };

    static std::uint8_t Remember(std::uint8_t& memory, std::uint8_t parameter) {
        if (parameter != 0)
            memory = parameter;
        return memory;
    }

    static void Arpeggio(TXmSequencer& s, TXmChannel& c, std::uint8_t p) {
        const std::int32_t step = s.CurrentTick % 3;
        c.ArpeggioNotes = step == 0 ? 0 : step == 1 ? p >> 4 : p & 15;
    }
    static void PortaUp(TXmSequencer& s, TXmChannel& c, std::uint8_t p) {
        s.SlidePeriod(c, -4 * Remember(c.PortaMemory, p));
    }
    static void PortaDown(TXmSequencer& s, TXmChannel& c, std::uint8_t p) {
        s.SlidePeriod(c, 4 * Remember(c.PortaMemory, p));
    }
    static void TonePortaSetup(TXmSequencer&, TXmChannel& c, std::uint8_t p) {
        Remember(c.TonePortaSpeed, p);
    }
    static void TonePorta(TXmSequencer& s, TXmChannel& c, std::uint8_t) { s.TonePorta(c); }
    static void VibratoSetup(TXmSequencer& s, TXmChannel& c, std::uint8_t p) {
        if (p >> 4)
            c.VibratoSpeed = p >> 4;
        if (p & 15)
            c.VibratoDepth = p & 15;
        s.Vibrato(c);
    }
    static void Vibrato(TXmSequencer& s, TXmChannel& c, std::uint8_t) { s.Vibrato(c); }
    static void RememberSlide(TXmSequencer&, TXmChannel& c, std::uint8_t p) {
        Remember(c.VolumeSlideMemory, p);
    }
    static void PortaSlideSetup(TXmSequencer&, TXmChannel& c, std::uint8_t p) {
        Remember(c.VolumeSlideMemory, p);
    }
    static void PortaSlide(TXmSequencer& s, TXmChannel& c, std::uint8_t) {
        s.TonePorta(c);
        s.VolumeSlide(c, c.VolumeSlideMemory);
    }
    static void VibratoSlideSetup(TXmSequencer& s, TXmChannel& c, std::uint8_t p) {
        Remember(c.VolumeSlideMemory, p);
        s.Vibrato(c);
    }
    static void VibratoSlide(TXmSequencer& s, TXmChannel& c, std::uint8_t) {
        s.Vibrato(c);
        s.VolumeSlide(c, c.VolumeSlideMemory);
    }
    static void TremoloSetup(TXmSequencer&, TXmChannel& c, std::uint8_t p) {
        if (p >> 4)
            c.TremoloSpeed = p >> 4;
        if (p & 15)
            c.TremoloDepth = p & 15;
    }
    static void Tremolo(TXmSequencer& s, TXmChannel& c, std::uint8_t) { s.Tremolo(c); }
    static void SetPanning(TXmSequencer&, TXmChannel& c, std::uint8_t p) { c.Panning = p; }
    static void SampleOffset(TXmSequencer&, TXmChannel& c, std::uint8_t p) {
        Remember(c.OffsetMemory, p);
    }
    static void VolumeSlide(TXmSequencer& s, TXmChannel& c, std::uint8_t) {
        s.VolumeSlide(c, c.VolumeSlideMemory);
    }
    static void PositionJump(TXmSequencer& s, TXmChannel&, std::uint8_t p) {
        s.JumpOrder = p < s.Module.SongLength ? p : 0;
        s.BreakRow = std::max(s.BreakRow, 0);
    }
    static void SetVolume(TXmSequencer&, TXmChannel& c, std::uint8_t p) {
        c.Volume = ClampVolume(p);
    }
    static void PatternBreak(TXmSequencer& s, TXmChannel&, std::uint8_t p) {
        s.BreakRow = 10 * (p >> 4) + (p & 15);
        if (s.JumpOrder < 0)
            s.JumpOrder = s.OrderPosition + 1;
    }
    static void Extended(TXmSequencer& s, TXmChannel& c, std::uint8_t p) {
        if (const TStep step = ExtendedTable[p >> 4].TickZero)
            step(s, c, p & 15);
    }
    static void ExtendedOther(TXmSequencer& s, TXmChannel& c, std::uint8_t p) {
        if (const TStep step = ExtendedTable[p >> 4].OtherTicks)
            step(s, c, p & 15);
    }
    static void SetSpeedOrTempo(TXmSequencer& s, TXmChannel&, std::uint8_t p) {
        if (p >= 32)
            s.CurrentTempo = p;
        else if (p > 0) // F00 would stop a song that is meant to loop; it is ignored
            s.CurrentSpeed = p;
    }
    static void SetGlobalVolume(TXmSequencer& s, TXmChannel&, std::uint8_t p) {
        s.Global = ClampVolume(p);
    }
    static void RememberGlobalSlide(TXmSequencer&, TXmChannel& c, std::uint8_t p) {
        Remember(c.GlobalSlideMemory, p);
    }
    static void GlobalSlide(TXmSequencer& s, TXmChannel& c, std::uint8_t) {
        const std::uint8_t p = c.GlobalSlideMemory;
        s.Global = ClampVolume(s.Global + ((p >> 4) ? (p >> 4) : -(p & 15)));
    }
    static void KeyOffEffect(TXmSequencer& s, TXmChannel& c, std::uint8_t) { s.KeyOff(c); }
    static void SetEnvelopePosition(TXmSequencer&, TXmChannel& c, std::uint8_t p) {
        c.VolumeEnvelopeTick = p;
        c.PanningEnvelopeTick = p;
    }
    static void RememberPanningSlide(TXmSequencer&, TXmChannel& c, std::uint8_t p) {
        Remember(c.PanningSlideMemory, p);
    }
    static void PanningSlide(TXmSequencer&, TXmChannel& c, std::uint8_t) {
        const std::uint8_t p = c.PanningSlideMemory;
        c.Panning = std::clamp(c.Panning + ((p >> 4) ? (p >> 4) : -(p & 15)), 0, 255);
    }
    static void MultiRetrigSetup(TXmSequencer&, TXmChannel& c, std::uint8_t p) {
        if (p >> 4)
            c.RetrigVolumeMemory = p >> 4;
        if (p & 15)
            c.RetrigIntervalMemory = p & 15;
    }
    static void MultiRetrig(TXmSequencer& s, TXmChannel& c, std::uint8_t) {
        if (c.RetrigIntervalMemory == 0 || ++c.RetrigCounter < c.RetrigIntervalMemory)
            return;
        c.RetrigCounter = 0;
        std::int32_t v = c.Volume;
        switch (c.RetrigVolumeMemory) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            v -= 1 << (c.RetrigVolumeMemory - 1);
            break;
        case 6:
            v = v * 2 / 3;
            break;
        case 7:
            v /= 2;
            break;
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
            v += 1 << (c.RetrigVolumeMemory - 9);
            break;
        case 14:
            v = v * 3 / 2;
            break;
        case 15:
            v *= 2;
            break;
        default:
            break;
        }
        c.Volume = ClampVolume(v);
        s.Retrigger(c);
    }
    static void RememberTremor(TXmSequencer&, TXmChannel& c, std::uint8_t p) {
        Remember(c.TremorMemory, p);
    }
    static void Tremor(TXmSequencer&, TXmChannel& c, std::uint8_t) {
        const std::int32_t on = (c.TremorMemory >> 4) + 1;
        const std::int32_t off = (c.TremorMemory & 15) + 1;
        c.TremorMuted = c.TremorCounter % (on + off) >= on;
        ++c.TremorCounter;
    }
    static void ExtraFine(TXmSequencer& s, TXmChannel& c, std::uint8_t p) {
        if ((p >> 4) == 1)
            s.SlidePeriod(c, -Remember(c.ExtraFineUpMemory, p & 15));
        else if ((p >> 4) == 2)
            s.SlidePeriod(c, Remember(c.ExtraFineDownMemory, p & 15));
    }

    // Extended effects Ex, parameter x.
    static void FinePortaUp(TXmSequencer& s, TXmChannel& c, std::uint8_t x) {
        s.SlidePeriod(c, -4 * Remember(c.FinePortaUpMemory, x));
    }
    static void FinePortaDown(TXmSequencer& s, TXmChannel& c, std::uint8_t x) {
        s.SlidePeriod(c, 4 * Remember(c.FinePortaDownMemory, x));
    }
    static void VibratoWaveform(TXmSequencer&, TXmChannel& c, std::uint8_t x) {
        c.VibratoWaveform = x & 7;
    }
    static void SetFinetune(TXmSequencer&, TXmChannel& c, std::uint8_t x) {
        if (c.Sample)
            c.Sample->Finetune = static_cast<std::int8_t>(x * 16 - 128);
    }
    static void PatternLoop(TXmSequencer& s, TXmChannel& c, std::uint8_t x) {
        if (x == 0) {
            c.LoopRow = static_cast<std::uint8_t>(s.CurrentRow);
            return;
        }
        c.LoopCount = c.LoopCount == 0 ? x : c.LoopCount - 1;
        if (c.LoopCount != 0)
            s.LoopJumpRow = c.LoopRow;
    }
    static void TremoloWaveform(TXmSequencer&, TXmChannel& c, std::uint8_t x) {
        c.TremoloWaveform = x & 7;
    }
    static void FinePanning(TXmSequencer&, TXmChannel& c, std::uint8_t x) { c.Panning = x * 16; }
    static void Retrig(TXmSequencer& s, TXmChannel& c, std::uint8_t x) {
        if (x != 0 && s.CurrentTick % x == 0)
            s.Retrigger(c);
    }
    static void FineVolumeUp(TXmSequencer&, TXmChannel& c, std::uint8_t x) {
        c.Volume = ClampVolume(c.Volume + Remember(c.FineVolumeUpMemory, x));
    }
    static void FineVolumeDown(TXmSequencer&, TXmChannel& c, std::uint8_t x) {
        c.Volume = ClampVolume(c.Volume - Remember(c.FineVolumeDownMemory, x));
    }
    static void NoteCut(TXmSequencer& s, TXmChannel& c, std::uint8_t x) {
        if (s.CurrentTick == x)
            c.Volume = 0;
    }
    static void NoteDelay(TXmSequencer& s, TXmChannel& c, std::uint8_t x) {
        if (c.NoteDelay != 0 && s.CurrentTick == x) {
            c.NoteDelay = 0;
            s.TriggerCell(c, c.Cell);
        }
    }
    static void PatternDelay(TXmSequencer& s, TXmChannel&, std::uint8_t x) {
        if (s.PatternDelay == 0)
            s.PatternDelay = x * s.CurrentSpeed;
    }

    static constexpr std::array<TEntry, 36> Table = {{
        {Arpeggio, Arpeggio},                 // 0 arpeggio
        {nullptr, PortaUp},                   // 1 portamento up
        {nullptr, PortaDown},                 // 2 portamento down
        {TonePortaSetup, TonePorta},          // 3 tone portamento
        {VibratoSetup, Vibrato},              // 4 vibrato, tick 0 included
        {PortaSlideSetup, PortaSlide},        // 5 tone portamento + volume slide
        {VibratoSlideSetup, VibratoSlide},    // 6 vibrato + volume slide
        {TremoloSetup, Tremolo},              // 7 tremolo
        {SetPanning, nullptr},                // 8 set panning
        {SampleOffset, nullptr},              // 9 sample offset (used by the trigger)
        {RememberSlide, VolumeSlide},         // A volume slide
        {PositionJump, nullptr},              // B position jump
        {SetVolume, nullptr},                 // C set volume
        {PatternBreak, nullptr},              // D pattern break
        {Extended, ExtendedOther},            // E extended effects, table below
        {SetSpeedOrTempo, nullptr},           // F speed below 32, tempo from 32
        {SetGlobalVolume, nullptr},           // G set global volume
        {RememberGlobalSlide, GlobalSlide},   // H global volume slide
        {nullptr, nullptr},                   // I
        {nullptr, nullptr},                   // J
        {KeyOffEffect, nullptr},              // K key off, at tick 0 whatever the parameter
        {SetEnvelopePosition, nullptr},       // L set envelope position
        {nullptr, nullptr},                   // M
        {nullptr, nullptr},                   // N
        {nullptr, nullptr},                   // O
        {RememberPanningSlide, PanningSlide}, // P panning slide
        {nullptr, nullptr},                   // Q
        {MultiRetrigSetup, MultiRetrig},      // R multi retrigger with volume change
        {nullptr, nullptr},                   // S
        {RememberTremor, Tremor},             // T tremor
        {nullptr, nullptr},                   // U
        {nullptr, nullptr},                   // V
        {nullptr, nullptr},                   // W
        {ExtraFine, nullptr},                 // X1, X2 extra fine portamento
        {nullptr, nullptr},                   // Y
        {nullptr, nullptr},                   // Z
    }};

    static constexpr std::array<TEntry, 16> ExtendedTable = {{
        {nullptr, nullptr},         // E0 (filter) ignored
        {FinePortaUp, nullptr},     // E1 fine portamento up
        {FinePortaDown, nullptr},   // E2 fine portamento down
        {nullptr, nullptr},         // E3 glissando, ignored
        {VibratoWaveform, nullptr}, // E4 vibrato waveform
        {SetFinetune, nullptr},     // E5 finetune of the sample (also before a note)
        {PatternLoop, nullptr},     // E6 pattern loop
        {TremoloWaveform, nullptr}, // E7 tremolo waveform
        {FinePanning, nullptr},     // E8 set panning x x 16
        {nullptr, Retrig},          // E9 retrigger every x ticks
        {FineVolumeUp, nullptr},    // EA fine volume up
        {FineVolumeDown, nullptr},  // EB fine volume down
        {NoteCut, NoteCut},         // EC note cut at tick x
        {nullptr, NoteDelay},       // ED note delay to tick x
        {PatternDelay, nullptr},    // EE pattern delay of x rows
        {nullptr, nullptr},         // EF ignored
    }};
};

TXmSequencer::TXmSequencer(TXmModule& module, std::pmr::memory_resource& heap)
    : Module(module), Channels(module.Channels, &heap), VoiceList(2u * module.Channels, &heap) {
    for (std::int32_t n = -1; n <= 120; ++n)
        AmigaPeriods[static_cast<std::size_t>(n + 1)] =
            static_cast<std::int32_t>(std::lround(13.375 * std::exp2((132.0 - n) / 12.0)));
    CurrentSpeed = module.DefaultSpeed > 0 ? module.DefaultSpeed : 6;
    CurrentTempo = module.DefaultTempo;
    Global = 64;
}

std::uint32_t TXmSequencer::SamplesPerTick() const {
    return CurrentTempo > 0 ? 120000u / static_cast<std::uint32_t>(CurrentTempo) : 120000u;
}

std::int32_t TXmSequencer::NotePeriod(std::int32_t note, std::int32_t finetune) const {
    note = std::clamp(note, 0, 119);
    if (Module.LinearFrequencies())
        return 7680 - 64 * note - finetune / 2;
    const std::int32_t here = AmigaPeriods[static_cast<std::size_t>(note + 1)];
    const std::int32_t neighbour =
        AmigaPeriods[static_cast<std::size_t>(note + 1 + (finetune >= 0 ? 1 : -1))];
    // The share of the step to the neighbouring note, rounded to the nearest period unit.
    const std::int32_t share = (neighbour - here) * std::abs(finetune);
    return here + (share >= 0 ? share + 64 : share - 64) / 128;
}

double TXmSequencer::Frequency(std::int32_t period) const {
    if (period <= 0)
        return 40.0;
    if (Module.LinearFrequencies())
        return 8363.0 * std::exp2((4608.0 - period) / 768.0);
    return 14317456.0 / period;
}

void TXmSequencer::RunTick() {
    for (TXmChannel& channel : Channels)
        channel.ArpeggioNotes = 0;
    if (CurrentTick == 0) {
        StartRow();
    } else {
        for (TXmChannel& channel : Channels) {
            VolumeColumn(channel, false);
            Effect(channel, false);
        }
    }
    for (std::size_t i = 0; i < Channels.size(); ++i) {
        UpdateOutput(Channels[i]);
        MeetVoices(i);
    }
    if (++CurrentTick >= CurrentSpeed + PatternDelay) {
        CurrentTick = 0;
        PatternDelay = 0;
        NextRow();
    }
}

void TXmSequencer::StartRow() {
    const TXmPattern& pattern =
        Module.Patterns[Module.Orders[static_cast<std::size_t>(OrderPosition)]];
    for (std::size_t i = 0; i < Channels.size(); ++i) {
        TXmCell cell{};
        if (pattern.Cells != nullptr)
            cell = pattern.Cells[static_cast<std::size_t>(CurrentRow) * Channels.size() + i];
        ReadCell(Channels[i], cell);
    }
}

void TXmSequencer::ReadCell(TXmChannel& channel, const TXmCell& cell) {
    channel.Cell = cell;
    // A modulation that goes on in this row holds its last value through tick 0, where it
    // does not run; one that ends lets go of the pitch and volume here.
    if (cell.Effect != 0x4 && cell.Effect != 0x6 && (cell.Volume >> 4) != 0xB)
        channel.VibratoOffset = 0;
    if (cell.Effect != 0x7)
        channel.TremoloOffset = 0;
    if (cell.Effect != 0x1D)
        channel.TremorMuted = false;
    channel.NoteDelay = 0;
    const bool delayed =
        cell.Effect == 0x0E && (cell.Parameter >> 4) == 0x0D && (cell.Parameter & 15) != 0;
    if (delayed)
        channel.NoteDelay = cell.Parameter & 15; // the whole cell waits for that tick
    else
        TriggerCell(channel, cell);
    if (!delayed)
        VolumeColumn(channel, true);
    Effect(channel, true);
}

void TXmSequencer::TriggerCell(TXmChannel& channel, const TXmCell& cell) {
    const bool porta = IsTonePorta(cell);
    if (cell.Instrument != 0 && !porta)
        channel.Instrument = &Module.Instruments[cell.Instrument - 1];
    if (cell.Note == KeyOffNote) {
        KeyOff(channel);
    } else if (cell.Note != 0) {
        if (porta) {
            if (channel.Sample != nullptr)
                channel.PortaTarget = NotePeriod(cell.Note - 1 + channel.Sample->RelativeNote,
                                                 channel.Sample->Finetune);
        } else {
            channel.Sample = nullptr;
            const TXmInstrument* instrument = channel.Instrument;
            if (instrument != nullptr) {
                const std::uint8_t index = instrument->NoteToSample[cell.Note - 1];
                if (index < instrument->SampleCount)
                    channel.Sample = &instrument->Samples[index];
            }
            if (channel.Sample == nullptr) {
                channel.Cut = true;
            } else {
                if (cell.Effect == 0x0E && (cell.Parameter >> 4) == 5)
                    TEffects::SetFinetune(*this, channel, cell.Parameter & 15);
                channel.Note = cell.Note - 1 + channel.Sample->RelativeNote;
                channel.Period = NotePeriod(channel.Note, channel.Sample->Finetune);
                std::uint32_t offset = 0;
                if (cell.Effect == 9)
                    offset = 256u * TEffects::Remember(channel.OffsetMemory, cell.Parameter);
                TriggerNote(channel, offset);
            }
        }
    }
    if (cell.Instrument != 0 && channel.Sample != nullptr)
        ResetInstrumentState(channel);
    if (channel.NoteDelay == 0 && CurrentTick != 0)
        VolumeColumn(channel, true); // a delayed cell brings its volume column along
}

void TXmSequencer::TriggerNote(TXmChannel& channel, std::uint32_t offset) {
    if (offset >= channel.Sample->LoopEnd()) {
        channel.Cut = true; // an offset past the end cancels the note
        return;
    }
    channel.Trigger = true;
    channel.Cut = false;
    channel.StartOffset = offset;
    channel.RetrigCounter = 0;
    channel.TremorCounter = 0;
    if (!(channel.VibratoWaveform & 4))
        channel.VibratoPhase = 0;
    if (!(channel.TremoloWaveform & 4))
        channel.TremoloPhase = 0;
}

void TXmSequencer::ResetInstrumentState(TXmChannel& channel) {
    channel.Volume = channel.Sample->Volume;
    channel.Panning = channel.Sample->Panning;
    channel.VolumeEnvelopeTick = 0;
    channel.PanningEnvelopeTick = 0;
    channel.Fade = 65536;
    channel.KeyOff = false;
    channel.AutoVibratoPhase = 0;
    channel.AutoVibratoAmount = 0;
    if (!(channel.VibratoWaveform & 4))
        channel.VibratoPhase = 0;
    if (!(channel.TremoloWaveform & 4))
        channel.TremoloPhase = 0;
}

void TXmSequencer::KeyOff(TXmChannel& channel) {
    channel.KeyOff = true;
    // Without a volume envelope nothing would ever fade the note: it stops at once.
    if (channel.Instrument == nullptr || !channel.Instrument->VolumeEnvelope.On)
        channel.Volume = 0;
}

void TXmSequencer::VolumeColumn(TXmChannel& channel, bool tickZero) {
    const std::uint8_t v = channel.Cell.Volume;
    const std::uint8_t x = v & 15;
    switch (v >> 4) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: // set volume
        if (tickZero && v <= 0x50)
            channel.Volume = v - 0x10;
        break;
    case 6: // volume down, every tick
        channel.Volume = ClampVolume(channel.Volume - x);
        break;
    case 7: // volume up, every tick
        channel.Volume = ClampVolume(channel.Volume + x);
        break;
    case 8: // fine volume down
        if (tickZero)
            channel.Volume = ClampVolume(channel.Volume - x);
        break;
    case 9: // fine volume up
        if (tickZero)
            channel.Volume = ClampVolume(channel.Volume + x);
        break;
    case 0xA: // vibrato speed
        if (tickZero && x)
            channel.VibratoSpeed = x;
        break;
    case 0xB: // vibrato depth, vibrato on the other ticks
        if (tickZero) {
            if (x)
                channel.VibratoDepth = x;
        } else {
            Vibrato(channel);
        }
        break;
    case 0xC: // set panning
        if (tickZero)
            channel.Panning = x * 16;
        break;
    case 0xD: // panning left
        channel.Panning = std::max(0, channel.Panning - x);
        break;
    case 0xE: // panning right
        channel.Panning = std::min(255, channel.Panning + x);
        break;
    case 0xF: // tone portamento
        if (tickZero) {
            if (x)
                channel.TonePortaSpeed = static_cast<std::uint8_t>(x * 16);
        } else {
            TonePorta(channel);
        }
        break;
    default:
        break;
    }
}

void TXmSequencer::Effect(TXmChannel& channel, bool tickZero) {
    const TXmCell& cell = channel.Cell;
    if (cell.Effect >= TEffects::Table.size() || (cell.Effect == 0 && cell.Parameter == 0))
        return;
    const TEffects::TEntry& entry = TEffects::Table[cell.Effect];
    if (const TEffects::TStep step = tickZero ? entry.TickZero : entry.OtherTicks)
        step(*this, channel, cell.Parameter);
}

void TXmSequencer::NextRow() {
    std::int32_t order = OrderPosition;
    std::int32_t row = CurrentRow + 1;
    if (JumpOrder >= 0) {
        order = JumpOrder;
        row = std::max(BreakRow, 0);
    } else if (LoopJumpRow >= 0) {
        row = LoopJumpRow;
    } else if (row >= Module.Patterns[Module.Orders[static_cast<std::size_t>(order)]].Rows) {
        order = order + 1;
        row = 0;
    }
    JumpOrder = BreakRow = LoopJumpRow = -1;
    if (order >= Module.SongLength) {
        order = Module.RestartPosition < Module.SongLength ? Module.RestartPosition : 0;
        ++LoopsDone;
    }
    if (row >= Module.Patterns[Module.Orders[static_cast<std::size_t>(order)]].Rows)
        row = 0;
    OrderPosition = order;
    CurrentRow = row;
}

void TXmSequencer::SlidePeriod(TXmChannel& channel, std::int32_t by) {
    if (channel.Period != 0)
        channel.Period = std::clamp(channel.Period + by, MinPeriod, MaxPeriod);
}

void TXmSequencer::VolumeSlide(TXmChannel& channel, std::uint8_t parameter) {
    const std::int32_t up = parameter >> 4;
    channel.Volume = ClampVolume(channel.Volume + (up ? up : -(parameter & 15)));
}

void TXmSequencer::TonePorta(TXmChannel& channel) {
    if (channel.PortaTarget == 0 || channel.Period == 0)
        return;
    const std::int32_t speed = 4 * channel.TonePortaSpeed;
    if (channel.Period < channel.PortaTarget)
        channel.Period = std::min(channel.Period + speed, channel.PortaTarget);
    else
        channel.Period = std::max(channel.Period - speed, channel.PortaTarget);
}

void TXmSequencer::Vibrato(TXmChannel& channel) {
    channel.VibratoOffset =
        Wave(channel.VibratoWaveform, channel.VibratoPhase) * channel.VibratoDepth >> 5;
    channel.VibratoPhase = (channel.VibratoPhase + channel.VibratoSpeed) & 63;
}

void TXmSequencer::Tremolo(TXmChannel& channel) {
    channel.TremoloOffset =
        Wave(channel.TremoloWaveform, channel.TremoloPhase) * channel.TremoloDepth >> 6;
    channel.TremoloPhase = (channel.TremoloPhase + channel.TremoloSpeed) & 63;
}

void TXmSequencer::Retrigger(TXmChannel& channel) {
    if (channel.Sample != nullptr && channel.Period != 0)
        TriggerNote(channel, 0);
}

void TXmSequencer::UpdateEnvelopes(TXmChannel& channel) {
    const TXmInstrument* instrument = channel.Instrument;
    channel.VolumeEnvelope = 64;
    channel.PanningEnvelope = 32;
    if (instrument == nullptr)
        return;
    if (instrument->VolumeEnvelope.On) {
        channel.VolumeEnvelope =
            EnvelopeValue(instrument->VolumeEnvelope, channel.VolumeEnvelopeTick);
        channel.VolumeEnvelopeTick = NextEnvelopeTick(instrument->VolumeEnvelope,
                                                      channel.VolumeEnvelopeTick, channel.KeyOff);
    }
    if (instrument->PanningEnvelope.On) {
        channel.PanningEnvelope =
            EnvelopeValue(instrument->PanningEnvelope, channel.PanningEnvelopeTick);
        channel.PanningEnvelopeTick = NextEnvelopeTick(instrument->PanningEnvelope,
                                                       channel.PanningEnvelopeTick, channel.KeyOff);
    }
    if (channel.KeyOff)
        channel.Fade = std::max<std::int32_t>(
            0, channel.Fade -
                   static_cast<std::int32_t>(std::min<std::uint32_t>(instrument->Fadeout, 65536)));
}

void TXmSequencer::UpdateOutput(TXmChannel& channel) {
    UpdateEnvelopes(channel);

    std::int32_t period = channel.Period;
    if (channel.ArpeggioNotes != 0 && period != 0) {
        if (Module.LinearFrequencies())
            period -= 64 * channel.ArpeggioNotes;
        else
            period = static_cast<std::int32_t>(
                std::lround(period * std::exp2(-channel.ArpeggioNotes / 12.0)));
    }
    period += channel.VibratoOffset;
    const TXmInstrument* instrument = channel.Instrument;
    if (instrument != nullptr && instrument->VibratoDepth != 0 && channel.Sample != nullptr) {
        const std::int32_t full = instrument->VibratoDepth << 8;
        if (instrument->VibratoSweep == 0)
            channel.AutoVibratoAmount = full;
        else
            channel.AutoVibratoAmount =
                std::min(full, channel.AutoVibratoAmount + full / instrument->VibratoSweep);
        period += AutoVibratoWave(instrument->VibratoType, channel.AutoVibratoPhase) *
                      channel.AutoVibratoAmount >>
                  14;
        channel.AutoVibratoPhase =
            static_cast<std::uint8_t>(channel.AutoVibratoPhase + instrument->VibratoRate);
    }
    channel.OutputPeriod = period;

    const std::int32_t volume = channel.TremorMuted ? 0 : channel.Volume + channel.TremoloOffset;
    const std::int64_t scaled =
        std::clamp<std::int64_t>(std::int64_t{volume} * 255 * Global, 0, 255 * 64 * 64);
    // 255 x 64 x 64 x 64 x 65536 >> 29 is MaxGain.
    const std::int32_t gain =
        static_cast<std::int32_t>(scaled * channel.VolumeEnvelope * channel.Fade >> 29);
    std::int32_t pan = channel.Panning;
    if (instrument != nullptr && instrument->PanningEnvelope.On)
        pan = std::clamp(pan + (channel.PanningEnvelope - 32) * (128 - std::abs(pan - 128)) / 32, 0,
                         255);
    channel.TargetLeft = gain * (255 - pan) / 255;
    channel.TargetRight = gain * pan / 255;
}

void TXmSequencer::MeetVoices(std::size_t index) {
    TXmChannel& channel = Channels[index];
    TVoice* current = &VoiceList[2 * index + channel.CurrentVoice];
    if (channel.Trigger || channel.Cut) {
        current->SetTargets(0, 0);
        current->Fading = true;
    }
    if (channel.Trigger) {
        channel.CurrentVoice ^= 1;
        current = &VoiceList[2 * index + channel.CurrentVoice];
        current->Start(*channel.Sample, channel.StartOffset);
    }
    channel.Trigger = channel.Cut = false;
    if (!current->Playing() || current->Fading)
        return;
    if (channel.OutputPeriod != channel.StepPeriod || channel.Step == 0) {
        const double step = Frequency(channel.OutputPeriod) / 48000.0 * 4294967296.0;
        channel.Step = std::max<std::int64_t>(1, static_cast<std::int64_t>(step));
        channel.StepPeriod = channel.OutputPeriod;
    }
    current->Step = channel.Step;
    current->SetTargets(channel.TargetLeft, channel.TargetRight);
}

} // namespace corvane::music

// Plays a loaded module tick by tick: reads the pattern cells, runs the volume column and the
// effects, the envelopes and the auto-vibrato, and hands every channel's result to its voices.
//
// A channel holds what the song asks for; its two voices hold what the mixer plays. The two
// meet once per tick, at the end of RunTick.
#pragma once

#include "XmMixer.h"
#include "XmModule.h"

#include <array>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <vector>

namespace corvane::music {

struct TXmChannel {
    // What the current row asked for.
    TXmCell Cell;
    const TXmInstrument* Instrument = nullptr;
    TXmSample* Sample = nullptr;
    std::int32_t Note = 0; // 0-based with the sample's relative note
    std::int32_t Period = 0;
    std::int32_t PortaTarget = 0;
    std::int32_t Volume = 0;    // 0..64
    std::int32_t Panning = 128; // 0..255

    // Effect memories (a parameter of 0 reuses them).
    std::uint8_t PortaMemory = 0; // shared by 1xx and 2xx
    std::uint8_t TonePortaSpeed = 0;
    std::uint8_t VibratoSpeed = 0;
    std::uint8_t VibratoDepth = 0;
    std::uint8_t TremoloSpeed = 0;
    std::uint8_t TremoloDepth = 0;
    std::uint8_t VolumeSlideMemory = 0;
    std::uint8_t FinePortaUpMemory = 0;
    std::uint8_t FinePortaDownMemory = 0;
    std::uint8_t ExtraFineUpMemory = 0;
    std::uint8_t ExtraFineDownMemory = 0;
    std::uint8_t FineVolumeUpMemory = 0;
    std::uint8_t FineVolumeDownMemory = 0;
    std::uint8_t GlobalSlideMemory = 0;
    std::uint8_t PanningSlideMemory = 0;
    std::uint8_t OffsetMemory = 0;
    std::uint8_t RetrigVolumeMemory = 0;
    std::uint8_t RetrigIntervalMemory = 0;
    std::uint8_t TremorMemory = 0;

    // Oscillators and counters.
    std::uint8_t VibratoWaveform = 0; // bit 2: keep the phase on new notes
    std::uint8_t TremoloWaveform = 0;
    std::uint8_t VibratoPhase = 0; // 0..63
    std::uint8_t TremoloPhase = 0;
    std::uint8_t TremorCounter = 0;
    bool TremorMuted = false;
    std::uint8_t RetrigCounter = 0;
    std::uint8_t LoopRow = 0;
    std::uint8_t LoopCount = 0;
    std::uint8_t NoteDelay = 0; // tick at which a delayed cell triggers, 0 when none

    // Instrument state.
    std::uint16_t VolumeEnvelopeTick = 0;
    std::uint16_t PanningEnvelopeTick = 0;
    std::int32_t VolumeEnvelope = 64;
    std::int32_t PanningEnvelope = 32;
    std::int32_t Fade = 65536;
    bool KeyOff = false;
    std::uint8_t AutoVibratoPhase = 0;
    std::int32_t AutoVibratoAmount = 0; // depth << 8 once the sweep is done

    // This tick's modulations.
    std::int32_t VibratoOffset = 0;
    std::int32_t TremoloOffset = 0;
    std::int32_t ArpeggioNotes = 0;

    // What goes to the voices at the end of the tick.
    bool Trigger = false;
    std::uint32_t StartOffset = 0;
    bool Cut = false;
    std::int32_t OutputPeriod = 0;
    std::int32_t TargetLeft = 0;
    std::int32_t TargetRight = 0;
    std::uint8_t CurrentVoice = 0;
    std::int32_t StepPeriod = 0; // the period `Step` was worked out for
    std::int64_t Step = 0;
};

class TXmSequencer {
public:
    // Sets the song to its start: speed and tempo from the header, global volume 64, order 0,
    // row 0. `heap` holds the channels and voices.
    TXmSequencer(TXmModule& module, std::pmr::memory_resource& heap);

    void RunTick();
    std::uint32_t SamplesPerTick() const;

    std::span<TVoice> Voices() { return VoiceList; }
    const TXmChannel& Channel(std::size_t i) const { return Channels[i]; }
    const TVoice& CurrentVoice(std::size_t i) const {
        return VoiceList[2 * i + Channels[i].CurrentVoice];
    }

    std::int32_t Order() const { return OrderPosition; }
    std::int32_t Row() const { return CurrentRow; }
    std::int32_t Tick() const { return CurrentTick; }
    std::int32_t Speed() const { return CurrentSpeed; }
    std::int32_t Tempo() const { return CurrentTempo; }
    std::int32_t GlobalVolume() const { return Global; }
    // Times the song has passed its last order position and started again.
    std::int32_t Loops() const { return LoopsDone; }

    // Period and step arithmetic, public for the tests.
    std::int32_t NotePeriod(std::int32_t note, std::int32_t finetune) const;
    double Frequency(std::int32_t period) const;

private:
    friend struct TEffects; // the effect tables and their entries

    void StartRow();
    void ReadCell(TXmChannel& channel, const TXmCell& cell);
    void TriggerCell(TXmChannel& channel, const TXmCell& cell);
    void TriggerNote(TXmChannel& channel, std::uint32_t offset);
    void ResetInstrumentState(TXmChannel& channel);
    void KeyOff(TXmChannel& channel);
    void VolumeColumn(TXmChannel& channel, bool tickZero);
    void Effect(TXmChannel& channel, bool tickZero);
    void NextRow();
    void UpdateOutput(TXmChannel& channel);
    void UpdateEnvelopes(TXmChannel& channel);
    void MeetVoices(std::size_t index);

    // Effect steps shared by several entries of the tables.
    void VolumeSlide(TXmChannel& channel, std::uint8_t parameter);
    void TonePorta(TXmChannel& channel);
    void Vibrato(TXmChannel& channel);
    void Tremolo(TXmChannel& channel);
    void SlidePeriod(TXmChannel& channel, std::int32_t by);
    void Retrigger(TXmChannel& channel);

    TXmModule& Module;
    std::pmr::vector<TXmChannel> Channels;
    std::pmr::vector<TVoice> VoiceList;
    std::array<std::int32_t, 122> AmigaPeriods{}; // notes -1 .. 120

    std::int32_t OrderPosition = 0;
    std::int32_t CurrentRow = 0;
    std::int32_t CurrentTick = 0;
    std::int32_t CurrentSpeed = 6;
    std::int32_t CurrentTempo = 125;
    std::int32_t Global = 64;
    std::int32_t PatternDelay = 0;
    std::int32_t JumpOrder = -1; // next order set by B, -1 when none
    std::int32_t BreakRow = -1;  // next row set by D, -1 when none
    std::int32_t LoopJumpRow = -1;
    std::int32_t LoopsDone = 0;
};

} // namespace corvane::music

// Composes the about window's tune, "Corvane Skies": a short loop in A minor for six channels
// with synthesized instruments. Writes the module to the file named on the command line.
#include "XmWriter.h"

#include <cmath>
#include <cstdio>
#include <fstream>

using namespace corvane::xmwriter;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Channels = 6;
enum Channel { Drums, Hats, Bass, Pad, Lead, Echo };
enum Instrument : std::uint8_t { BassIns = 1, LeadIns, PadIns, KickIns, SnareIns, HatIns };

std::int16_t Clip(double v) {
    return static_cast<std::int16_t>(std::lround(std::fmax(-32767.0, std::fmin(32767.0, v))));
}

std::uint32_t Noise() {
    static std::uint32_t state = 0x2545F491u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

double NoiseValue() {
    return static_cast<double>(Noise() % 65536) / 32768.0 - 1.0;
}

TInstrument Make(const char* name, TSample sample) {
    TInstrument in;
    in.Name = name;
    in.Samples.push_back(std::move(sample));
    return in;
}

// A soft saw of 64 points (first six harmonics), looped: one octave up makes note = pitch.
TInstrument BassInstrument() {
    TSample s;
    s.Name = "soft saw";
    s.SixteenBit = true;
    for (int i = 0; i < 64; ++i) {
        double v = 0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2 * Pi * h * i / 64.0) / h;
        s.Points.push_back(Clip(v * 17000));
    }
    s.Loop = TLoop::Forward;
    s.LoopLength = 64;
    s.RelativeNote = 12;
    s.Volume = 56;
    TInstrument in = Make("bass", s);
    in.VolumeEnvelope = {{{0, 64}, {4, 50}, {20, 38}, {40, 32}}, 3, 0, 0, true, true, false};
    in.Fadeout = 1024;
    return in;
}

// A rising ramp played back and forth by a ping-pong loop: a triangle wave.
TInstrument LeadInstrument() {
    TSample s;
    s.Name = "triangle";
    for (int i = 0; i < 32; ++i)
        s.Points.push_back(Clip((i / 31.0 * 2 - 1) * 26000 + std::sin(2 * Pi * i / 32.0) * 3000));
    s.Loop = TLoop::PingPong;
    s.LoopLength = 32;
    s.RelativeNote = 12;
    s.Volume = 48;
    TInstrument in = Make("lead", s);
    in.VolumeEnvelope = {{{0, 0}, {3, 64}, {10, 52}, {30, 44}}, 3, 0, 0, true, true, false};
    in.PanningEnvelope = {{{0, 32}, {24, 40}, {48, 24}, {72, 32}}, 0, 0, 3, true, false, true};
    in.VibratoType = 0;
    in.VibratoSweep = 24;
    in.VibratoDepth = 6;
    in.VibratoRate = 10;
    in.Fadeout = 512;
    return in;
}

// A rounded pulse of a quarter duty, for the arpeggiated chords.
TInstrument PadInstrument() {
    TSample s;
    s.Name = "pulse";
    for (int i = 0; i < 64; ++i) {
        double v = 0;
        for (int h = 1; h <= 9; ++h)
            v += std::sin(Pi * h / 4.0) / h * std::cos(2 * Pi * h * i / 64.0);
        s.Points.push_back(Clip(v * 16000));
    }
    s.Loop = TLoop::Forward;
    s.LoopLength = 64;
    s.RelativeNote = 12;
    s.Volume = 40;
    TInstrument in = Make("pad", s);
    in.VolumeEnvelope = {{{0, 30}, {8, 64}, {30, 44}, {60, 40}}, 3, 0, 0, true, true, false};
    in.Fadeout = 256;
    return in;
}

// Drums are sampled at 8363 points per second, the rate of C-4.
TInstrument KickInstrument() {
    TSample s;
    s.Name = "kick";
    s.SixteenBit = true;
    double phase = 0;
    for (int i = 0; i < 2400; ++i) {
        const double t = i / 8363.0;
        phase += 2 * Pi * (45 + 110 * std::exp(-t * 30)) / 8363.0;
        s.Points.push_back(Clip(std::sin(phase) * std::exp(-t * 9) * 30000));
    }
    return Make("kick", s);
}

TInstrument SnareInstrument() {
    TSample s;
    s.Name = "snare";
    for (int i = 0; i < 1500; ++i) {
        const double t = i / 8363.0;
        const double tone = std::sin(2 * Pi * 190 * t) * std::exp(-t * 40);
        s.Points.push_back(Clip((NoiseValue() * 0.7 * std::exp(-t * 18) + tone * 0.5) * 30000));
    }
    s.Volume = 50;
    return Make("snare", s);
}

TInstrument HatInstrument() {
    TSample s;
    s.Name = "hat";
    double last = 0;
    for (int i = 0; i < 600; ++i) {
        const double n = NoiseValue();
        s.Points.push_back(Clip((n - last) * 0.5 * std::exp(-i / 90.0) * 30000));
        last = n;
    }
    s.Volume = 36;
    TInstrument in = Make("hat", s);
    in.VolumeEnvelope = {{{0, 64}, {2, 40}, {6, 0}}, 0, 0, 0, true, false, false};
    return in;
}

struct TWriter {
    TPattern& P;
    void Put(int row, int channel, std::uint8_t note, std::uint8_t instrument,
             std::uint8_t volume = 0, std::uint8_t effect = 0, std::uint8_t parameter = 0) {
        P.At(row, channel, Channels) = {note, instrument, volume, effect, parameter};
    }
    void Effect(int row, int channel, std::uint8_t effect, std::uint8_t parameter) {
        TCell& c = P.At(row, channel, Channels);
        c.Effect = effect;
        c.Parameter = parameter;
    }
};

// Am, F, C, G: root note names of the bass, and whether the chord is minor.
const char* const Roots[4] = {"A-2", "F-2", "C-3", "G-2"};
const char* const PadRoots[4] = {"A-4", "F-4", "C-5", "G-4"};
const bool Minor[4] = {true, false, false, false};

void BassLine(TWriter w, bool walking) {
    for (int bar = 0; bar < 4; ++bar) {
        const std::uint8_t root = Note(Roots[bar]);
        for (int step = 0; step < 8; ++step) {
            const int row = bar * 16 + step * 2;
            const std::uint8_t note = static_cast<std::uint8_t>(root + (step % 2 ? 12 : 0));
            w.Put(row, Bass, note, BassIns, static_cast<std::uint8_t>(step % 2 ? 0x38 : 0x48));
        }
        if (walking) // slide into the next bar's root
            w.Put(bar * 16 + 14, Bass, Note(Roots[(bar + 1) % 4]), 0, 0x40, 0x03, 0x20);
    }
}

void PadChords(TWriter w) {
    for (int bar = 0; bar < 4; ++bar) {
        w.Put(bar * 16, Pad, Note(PadRoots[bar]), PadIns, 0x30, 0x00, Minor[bar] ? 0x37 : 0x47);
        for (int r = 1; r < 16; ++r)
            w.Effect(bar * 16 + r, Pad, 0x00, Minor[bar] ? 0x37 : 0x47);
        w.Effect(bar * 16 + 1, Pad, 0x08, 0xB0);           // placed right of centre...
        w.Put(bar * 16 + 15, Pad, 0, 0, 0x00, 0x0A, 0x04); // ...and eased out before the change
    }
}

void DrumTrack(TWriter w, bool roll) {
    for (int bar = 0; bar < 4; ++bar) {
        const int b = bar * 16;
        w.Put(b + 0, Drums, Note("C-4"), KickIns);
        w.Put(b + 8, Drums, Note("C-4"), KickIns);
        if (bar % 2)
            w.Put(b + 10, Drums, Note("C-4"), KickIns, 0x30);
        w.Put(b + 4, Drums, Note("D-4"), SnareIns);
        w.Put(b + 12, Drums, Note("D-4"), SnareIns);
        for (int r = 0; r < 16; r += 2)
            w.Put(b + r, Hats, Note("C-6"), HatIns, static_cast<std::uint8_t>(r % 4 ? 0x18 : 0x28),
                  0x0E, 0xC3); // short, cut on tick 3
    }
    if (roll) { // a snare roll that swells into the loop
        for (int r = 56; r < 64; ++r)
            w.Put(r, Drums, Note("D-4"), SnareIns, static_cast<std::uint8_t>(0x18 + (r - 56) * 5),
                  0x0E, 0x93);
    }
}

struct TNote {
    int Row;
    const char* Name;
};

void Melody(TWriter w, const TNote* notes, std::size_t count, bool echo) {
    for (std::size_t i = 0; i < count; ++i) {
        w.Put(notes[i].Row, Lead, Note(notes[i].Name), LeadIns);
        if (echo && notes[i].Row + 3 < 64) // an echo three rows on, quieter, on the left
            w.Put(notes[i].Row + 3, Echo, Note(notes[i].Name), LeadIns, 0x18, 0x08, 0x30);
    }
}

TPattern Intro(const TModule& m) {
    TPattern p = m.NewPattern();
    TWriter w{p};
    BassLine(w, false);
    PadChords(w);
    for (int r = 0; r < 64; r += 2)
        w.Put(r, Hats, Note("C-6"), HatIns, static_cast<std::uint8_t>(r % 4 ? 0x14 : 0x20), 0x0E,
              0xC3);
    w.Effect(0, Drums, 0x10, 0x08); // global volume from low...
    for (int r = 1; r < 7; ++r)
        w.Effect(r, Drums, 0x11, 0x20);                             // ...sliding up
    w.Put(48, Lead, Note("E-5"), LeadIns, 0x10 + 0x20, 0x04, 0x46); // a first call, with vibrato
    w.Effect(56, Lead, 0x0A, 0x03);
    return p;
}

const TNote MelodyA[] = {{0, "E-5"},  {4, "A-4"},  {6, "C-5"},  {8, "E-5"},  {12, "D-5"},
                         {14, "C-5"}, {16, "C-5"}, {20, "A-4"}, {24, "F-4"}, {28, "A-4"},
                         {32, "G-4"}, {36, "C-5"}, {38, "E-5"}, {40, "G-5"}, {44, "E-5"},
                         {48, "D-5"}, {52, "B-4"}, {56, "G-4"}, {60, "B-4"}};

TPattern Verse(const TModule& m) {
    TPattern p = m.NewPattern();
    TWriter w{p};
    BassLine(w, false);
    PadChords(w);
    DrumTrack(w, false);
    Melody(w, MelodyA, std::size(MelodyA), true);
    w.Effect(8, Lead, 0x04, 0x35); // vibrato on the long notes
    w.Effect(9, Lead, 0x04, 0x00);
    w.Effect(10, Lead, 0x04, 0x00);
    w.Effect(40, Lead, 0x04, 0x46);
    w.Effect(42, Lead, 0x06, 0x01); // vibrato on, fading a little
    w.Effect(62, Lead, 0x0A, 0x02);
    return p;
}

const TNote MelodyB[] = {{0, "A-5"},  {6, "G-5"},  {8, "E-5"},  {12, "C-5"}, {16, "F-5"},
                         {22, "E-5"}, {24, "C-5"}, {28, "A-4"}, {32, "G-5"}, {38, "E-5"},
                         {40, "C-5"}, {44, "E-5"}, {48, "D-5"}, {56, "B-4"}};

TPattern Chorus(const TModule& m) {
    TPattern p = m.NewPattern();
    TWriter w{p};
    BassLine(w, true);
    PadChords(w);
    DrumTrack(w, false);
    Melody(w, MelodyB, std::size(MelodyB), true);
    // Slides between some notes of the line: tone portamento instead of a new attack.
    w.Put(4, Lead, Note("B-5"), 0, 0, 0x03, 0x18);
    w.Put(5, Lead, Note("A-5"), 0, 0, 0x03, 0x00);
    w.Put(20, Lead, Note("G-5"), 0, 0, 0x03, 0x10);
    w.Effect(48, Lead, 0x04, 0x48);
    w.Effect(52, Lead, 0x04, 0x00);
    w.Effect(53, Lead, 0x19, 0x40); // P: the lead drifts to the right...
    w.Effect(54, Lead, 0x19, 0x40);
    w.Effect(60, Lead, 0x19, 0x04); // ...and back
    w.Effect(61, Lead, 0x19, 0x04);
    w.Effect(62, Lead, 0x01, 0x02); // and bends up into the next part
    w.Effect(63, Lead, 0x01, 0x00);
    return p;
}

TPattern Bridge(const TModule& m) {
    TPattern p = m.NewPattern();
    TWriter w{p};
    for (int bar = 0; bar < 4; ++bar) {
        w.Put(bar * 16, Bass, Note(Roots[bar]), BassIns, 0x50);
        w.Put(bar * 16 + 12, Bass, 97, 0); // key off: the envelope releases and fades
        w.Put(bar * 16, Pad, Note(PadRoots[bar]), PadIns, 0x28, 0x00, Minor[bar] ? 0x37 : 0x47);
        for (int r = 1; r < 16; ++r)
            w.Effect(bar * 16 + r, Pad, 0x00, Minor[bar] ? 0x37 : 0x47);
    }
    DrumTrack(w, true);
    for (int r = 0; r < 48; r += 16)
        w.Put(r, Drums, 0, 0, 0, 0, 0); // the kick rests in the bridge
    w.Put(0, Lead, Note("E-5"), LeadIns, 0, 0x04, 0x24);
    for (int r = 1; r < 28; ++r)
        w.Effect(r, Lead, 0x04, 0x00);
    w.Put(28, Lead, Note("A-5"), 0, 0, 0x03, 0x08); // a slow slide up
    for (int r = 29; r < 40; ++r)
        w.Effect(r, Lead, 0x05, 0x00);
    w.Put(40, Lead, 97, 0);
    w.Put(44, Lead, Note("C-6"), LeadIns, 0x30, 0x0E, 0xD2); // delayed by two ticks
    w.Effect(46, Lead, 0x1B, 0x83);                          // R: retriggers that fade
    w.Effect(47, Lead, 0x1B, 0x00);
    w.Put(48, Lead, Note("B-5"), LeadIns, 0, 0x1D, 0x42); // T: tremor
    for (int r = 49; r < 56; ++r)
        w.Effect(r, Lead, 0x1D, 0x00);
    w.Put(63, Bass, 0, 0, 0, 0x0F, 0x06); // F: back to speed 6 for the loop
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xm_compose OUT.xm\n");
        return 2;
    }
    TModule m;
    m.Name = "Corvane Skies";
    m.Channels = Channels;
    m.Speed = 6;
    m.Tempo = 125;
    m.Instruments = {BassInstrument(), LeadInstrument(),  PadInstrument(),
                     KickInstrument(), SnareInstrument(), HatInstrument()};
    for (TInstrument& in : m.Instruments)
        in.NoteToSample.fill(0);
    m.Patterns = {Intro(m), Verse(m), Chorus(m), Bridge(m)};
    m.Orders = {0, 1, 2, 1, 3, 2};
    m.RestartPosition = 1;
    const std::vector<std::uint8_t> bytes = WriteModule(m);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu bytes\n", argv[1], bytes.size());
    return 0;
}

// How fast received text becomes screen cells: TScreen::WriteChar against libvterm's screen
// on the same stream, both on 25 x 80 with 20 lines of history, fed in the 2048-byte blocks
// the telnet connection delivers.
//
//   build/bench/telnet-screen/bench_telnet_screen
//
// The stream mixes what a receiver's shell shows: plain text, coloured listings, and
// full-screen redraws with cursor addressing (as top draws them).

#include "EmulVT.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <vector>
#include <vterm.h>

// Every allocation in the process, counted in AllocationCounter.cpp.
extern std::atomic<long> Allocations;

using namespace corvane;

namespace {

class TRandom {
public:
    unsigned Next(unsigned bound) {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(State >> 33) % bound;
    }

private:
    std::uint64_t State = 42;
};

constexpr const char* Words[] = {
    "the",        "receiver",  "channel",   "bouquet",     "settings",  "tuner",  "signal",
    "service",    "recording", "enigma2",   "network",     "started",   "loaded", "module",
    "firmware",   "version",   "satellite", "transponder", "frequency", "symbol", "rate",
    "lock",       "ok",        "failed",    "eth0",        "link",      "up",     "mount",
    "/media/hdd", "epg",       "cache",     "timer",       "zap"};

constexpr const char* Names[] = {"bin",
                                 "boot",
                                 "dev",
                                 "etc",
                                 "home",
                                 "lib",
                                 "media",
                                 "mnt",
                                 "proc",
                                 "sbin",
                                 "share",
                                 "sys",
                                 "tmp",
                                 "usr",
                                 "var",
                                 "lamedb",
                                 "settings",
                                 "bouquets.tv",
                                 "bouquets.radio",
                                 "userbouquet.favourites.tv",
                                 "recording_20260101.ts",
                                 "recording_20260101.ts.meta",
                                 "start.sh",
                                 "vuplus.ko"};

constexpr const char* Colours[] = {"\x1b[1;34m", "\x1b[0;0m", "\x1b[1;32m",
                                   "\x1b[1;36m", "\x1b[0;0m", "\x1b[0;0m"};

void PlainText(std::string& out, TRandom& random, int lines) {
    for (int i = 0; i < lines; ++i) {
        std::string line = "[" + std::to_string(1000 + random.Next(9000)) + "." +
                           std::to_string(100000 + random.Next(900000)) + "] ";
        while (line.size() < 60 + random.Next(19)) {
            line += Words[random.Next(std::size(Words))];
            line += ' ';
        }
        out += line.substr(0, 79);
        out += "\r\n";
    }
}

void ColouredListing(std::string& out, TRandom& random, int lines) {
    for (int i = 0; i < lines; ++i) {
        if (random.Next(2) == 0) {
            // ls --color: names in columns of 13
            int col = 0;
            while (col < 60) {
                const std::string name = Names[random.Next(std::size(Names))];
                out += Colours[random.Next(std::size(Colours))] + name + "\x1b[m";
                const int width = static_cast<int>(name.size());
                const int pad = width < 13 ? 13 - width : 2;
                out.append(static_cast<std::size_t>(pad), ' ');
                col += width + pad;
            }
        } else {
            // ls -l --color
            out += "-rw-r--r--    1 root     root     ";
            const std::string size = std::to_string(random.Next(99999999));
            out.append(10 - size.size(), ' ');
            out += size + " Jan  1 12:00 ";
            out += Colours[random.Next(std::size(Colours))];
            out += Names[random.Next(std::size(Names))];
            out += "\x1b[m";
        }
        out += "\r\n";
    }
}

void FullScreenRedraw(std::string& out, TRandom& random) {
    out += "\x1b[H\x1b[7mMem: 231560K used, 280712K free, 0K shrd, 12340K buff, 98765K "
           "cached\x1b[m\x1b[K";
    out += "\x1b[2;1HCPU:  " + std::to_string(random.Next(100)) +
           "% usr   3% sys   0% nic  90% idle   0% io   0% irq   0% sirq\x1b[K";
    out += "\x1b[3;1H\x1b[1;37;44m  PID  PPID USER     STAT   VSZ %VSZ %CPU COMMAND              "
           "           \x1b[m\x1b[K";
    for (int row = 4; row <= 25; ++row) {
        out += "\x1b[" + std::to_string(row) + ";1H";
        const bool busy = random.Next(4) == 0;
        if (busy)
            out += "\x1b[1m";
        out += std::to_string(100 + random.Next(900)) + "     1 root     S    " +
               std::to_string(1000 + random.Next(90000)) + "  " + std::to_string(random.Next(40)) +
               "%   " + std::to_string(random.Next(9)) + "% /usr/bin/" +
               Words[random.Next(std::size(Words))];
        if (busy)
            out += "\x1b[m";
        out += "\x1b[K";
    }
    out += "\x1b[J";
}

const std::string& Stream() {
    static const std::string stream = [] {
        TRandom random;
        std::string out;
        while (out.size() < 4'000'000) {
            PlainText(out, random, 200);
            ColouredListing(out, random, 150);
            for (int i = 0; i < 30; ++i)
                FullScreenRedraw(out, random);
            out += "\x1b[2J\x1b[H";
        }
        return out;
    }();
    return stream;
}

constexpr std::size_t BlockSize = 2048;

void BM_TScreen(benchmark::State& state) {
    const std::string& stream = Stream();
    long allocations = 0;
    long characters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<TScreen>();
        screen->SetBackRowCount(20);
        screen->AutoWrap = true;
        screen->BackColor = vtsGreen;
        const long before = Allocations.load();
        state.ResumeTiming();
        for (std::size_t at = 0; at < stream.size(); at += BlockSize) {
            const std::size_t end = std::min(at + BlockSize, stream.size());
            for (std::size_t i = at; i < end; ++i)
                screen->WriteChar(static_cast<unsigned char>(stream[i]));
            // The view repaints what changed once per block.
            screen->ResetChanged();
        }
        benchmark::DoNotOptimize(screen->Lines(0).Txt.data());
        state.PauseTiming();
        allocations += Allocations.load() - before;
        characters += static_cast<long>(stream.size());
        screen.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    state.counters["allocs_per_char"] =
        static_cast<double>(allocations) / static_cast<double>(std::max(characters, 1L));
}

// libvterm's screen with what a terminal program gives it: a damage rectangle merged over the
// screen (our changed region) and a 19-line scroll-back it copies into (our history).
struct TVtermPeer {
    VTerm* Vt;
    VTermScreen* Screen;
    std::array<std::array<VTermScreenCell, 80>, 19> History{};
    std::size_t HistoryNext = 0;
    VTermRect Damage{};

    TVtermPeer() : Vt(vterm_new(25, 80)), Screen(vterm_obtain_screen(Vt)) {
        vterm_set_utf8(Vt, 0);
        static const VTermScreenCallbacks callbacks = {
            .damage =
                [](VTermRect rect, void* user) {
                    auto* self = static_cast<TVtermPeer*>(user);
                    self->Damage.start_row = std::min(self->Damage.start_row, rect.start_row);
                    self->Damage.end_row = std::max(self->Damage.end_row, rect.end_row);
                    self->Damage.start_col = std::min(self->Damage.start_col, rect.start_col);
                    self->Damage.end_col = std::max(self->Damage.end_col, rect.end_col);
                    return 1;
                },
            .moverect = nullptr,
            .movecursor = nullptr,
            .settermprop = nullptr,
            .bell = nullptr,
            .resize = nullptr,
            .sb_pushline =
                [](int cols, const VTermScreenCell* cells, void* user) {
                    auto* self = static_cast<TVtermPeer*>(user);
                    auto& line = self->History[self->HistoryNext];
                    std::copy_n(cells, std::min(cols, 80), line.begin());
                    self->HistoryNext = (self->HistoryNext + 1) % self->History.size();
                    return 1;
                },
            .sb_popline = nullptr,
        };
        vterm_screen_set_callbacks(Screen, &callbacks, this);
        vterm_screen_set_damage_merge(Screen, VTERM_DAMAGE_SCREEN);
        vterm_screen_reset(Screen, 1);
    }
    ~TVtermPeer() { vterm_free(Vt); }
    TVtermPeer(const TVtermPeer&) = delete;
    TVtermPeer& operator=(const TVtermPeer&) = delete;
};

void BM_libvterm(benchmark::State& state) {
    const std::string& stream = Stream();
    for (auto _ : state) {
        state.PauseTiming();
        auto peer = std::make_unique<TVtermPeer>();
        state.ResumeTiming();
        for (std::size_t at = 0; at < stream.size(); at += BlockSize) {
            const std::size_t length = std::min(BlockSize, stream.size() - at);
            vterm_input_write(peer->Vt, stream.data() + at, length);
            vterm_screen_flush_damage(peer->Screen);
        }
        benchmark::DoNotOptimize(peer->Damage);
        state.PauseTiming();
        peer.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}

BENCHMARK(BM_TScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libvterm)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

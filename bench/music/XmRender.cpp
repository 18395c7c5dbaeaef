// Renders an XM module through the player's engine into a 16-bit stereo WAV file at 48000
// frames per second, and reports how many times faster than real time that ran.
//
//   xm_render MODULE.xm [OUT.wav] [--loops N] [--seconds S] [--repeat R]
// Without OUT.wav nothing is written (a pure speed run). Rendering stops when the song has
// looped N times (1 by default) or after S seconds of sound, whichever comes first. With
// --repeat the song is rendered R times and the fastest run counts. The figure is given in the
// rendering thread's processor time, which keeps a busy machine's other work out of it, and by
// the wall clock.
#include "XmRenderer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void PutLe(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::vector<char> WavHeader(std::uint32_t dataBytes) {
    std::vector<char> h;
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    PutLe(h, 36 + dataBytes, 4);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(h, 16, 4);
    PutLe(h, 1, 2); // PCM
    PutLe(h, 2, 2);
    PutLe(h, corvane::music::SampleRate, 4);
    PutLe(h, corvane::music::SampleRate * 4, 4);
    PutLe(h, 4, 2);
    PutLe(h, 16, 2);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    PutLe(h, dataBytes, 4);
    return h;
}

// The processor time of this thread: other work on a shared machine does not count against us.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output;
    int loops = 1;
    int repeat = 1;
    double seconds = 1800;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--loops") == 0 && i + 1 < argc)
            loops = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (input.empty())
            input = argv[i];
        else
            output = argv[i];
    }
    if (input.empty()) {
        std::fprintf(
            stderr,
            "usage: xm_render MODULE.xm [OUT.wav] [--loops N] [--seconds S] [--repeat R]\n");
        return 2;
    }
    std::ifstream in(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        return 1;
    }
    const auto limit = static_cast<std::uint64_t>(seconds * corvane::music::SampleRate);
    std::vector<std::int16_t> sound;
    std::vector<std::int16_t> block(2 * corvane::music::BlockFrames);
    std::uint64_t frames = 0;
    double elapsed = 0;
    double wall = 0;
    for (int run = 0; run < repeat; ++run) {
        corvane::music::TXmRenderer renderer;
        if (!renderer.Load(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
            std::fprintf(stderr, "%s: the module was refused\n", input.c_str());
            return 1;
        }
        const bool keep = run == 0 && !output.empty();
        frames = 0;
        const double start = CpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        while (renderer.Song().Loops() < loops && frames < limit) {
            renderer.RenderBlock(block.data());
            frames += corvane::music::BlockFrames;
            if (keep)
                sound.insert(sound.end(), block.begin(), block.end());
        }
        const double took = CpuSeconds() - start;
        const double tookWall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        elapsed = run == 0 ? took : std::min(elapsed, took);
        wall = run == 0 ? tookWall : std::min(wall, tookWall);
    }
    const double audio = static_cast<double>(frames) / corvane::music::SampleRate;
    std::printf("%s: %.1f s of sound in %.3f s of processor time: %.0f times real time "
                "(%.0f by the wall clock)\n",
                input.c_str(), audio, elapsed, audio / elapsed, audio / wall);
    if (!output.empty()) {
        std::ofstream out(output, std::ios::binary);
        const auto header = WavHeader(static_cast<std::uint32_t>(sound.size() * 2));
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        out.write(reinterpret_cast<const char*>(sound.data()),
                  static_cast<std::streamsize>(sound.size() * 2));
    }
    return 0;
}

#include "XmRenderer.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace corvane::music {

TXmRenderer::TXmRenderer(std::pmr::memory_resource* upstream) : Upstream(upstream) {}

TXmRenderer::~TXmRenderer() {
    Release();
}

bool TXmRenderer::Load(const std::uint8_t* data, std::size_t size) {
    Release();
    try {
        Heap.emplace(Upstream);
        TXmModule* module = LoadModule(data, size, *Heap);
        if (module == nullptr) {
            Release();
            return false;
        }
        Sequencer.emplace(*module, *Heap);
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    FramesLeftInTick = 0;
    return true;
}

void TXmRenderer::Release() {
    Sequencer.reset();
    Heap.reset();
}

void TXmRenderer::RenderBlock(std::int16_t* output, std::int32_t frames) {
    frames = std::clamp(frames, 0, BlockFrames);
    std::fill_n(Accumulators.begin(), 2 * frames, 0);
    if (Sequencer) {
        std::int32_t done = 0;
        while (done < frames) {
            if (FramesLeftInTick == 0) {
                Sequencer->RunTick();
                FramesLeftInTick = Sequencer->SamplesPerTick();
            }
            const std::int32_t run =
                static_cast<std::int32_t>(std::min<std::uint32_t>(FramesLeftInTick, frames - done));
            std::int32_t* sums = Accumulators.data() + 2 * done;
            std::int64_t reach = 0; // the largest magnitude the sums of this run can have
            for (TVoice& voice : Sequencer->Voices()) {
                if (!voice.Playing())
                    continue;
                const std::int64_t worst = WorstContribution(voice);
                if (reach + worst > INT32_MAX) {
                    LimitSums(sums, run);
                    reach = SumLimit;
                }
                reach += worst;
                MixVoice(voice, sums, run);
            }
            done += run;
            FramesLeftInTick -= static_cast<std::uint32_t>(run);
        }
    }
    ConvertBlock(Accumulators.data(), output, static_cast<std::size_t>(2 * frames));
}

} // namespace corvane::music

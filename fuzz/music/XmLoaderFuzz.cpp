// Loads arbitrary bytes as an XM module and, when they load, plays a few seconds of them.
#include "XmRenderer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvane::music::TXmRenderer renderer;
    if (!renderer.Load(data, size))
        return 0;
    std::vector<std::int16_t> block(2 * corvane::music::BlockFrames);
    for (int i = 0; i < 100; ++i) // about two seconds
        renderer.RenderBlock(block.data());
    return 0;
}

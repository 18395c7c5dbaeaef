// The mixer: voices that play 16-bit sample points with linear interpolation into 32-bit
// stereo accumulators, and the conversion of those sums to 16-bit output.
#pragma once

#include "XmModule.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace corvane::music {

// Gains run from 0 to MaxGain; a voice at MaxGain on one side comes out at a quarter of full
// scale, so that a few loud channels together fill the range before they clip.
inline constexpr std::int32_t MaxGain = 8160;
// Frames over which a voice moves to new gains (2.7 ms at 48000 frames per second).
inline constexpr std::int32_t RampFrames = 128;

struct TVoice {
    const std::int16_t* Points = nullptr; // null: the voice is silent
    std::int64_t Position = 0;            // 32.32 fixed point, in points
    std::int64_t Step = 0;                // 32.32 points per frame
    std::uint32_t LoopStart = 0;
    std::uint32_t LoopEnd = 0;
    TLoopType Loop = TLoopType::None;
    bool Backwards = false;
    bool Fading = false; // stops once its ramp to silence has ended
    std::int32_t TargetLeft = 0;
    std::int32_t TargetRight = 0;
    std::int32_t Left = 0; // 16.16 fixed point
    std::int32_t Right = 0;
    std::int32_t LeftIncrement = 0;
    std::int32_t RightIncrement = 0;
    std::int32_t RampLeft = 0; // frames left in the ramp

    // Starts playing `sample` from point `offset` at zero gain.
    void Start(const TXmSample& sample, std::uint32_t offset);
    void Stop() { Points = nullptr; }
    // Moves towards new gains over RampFrames frames when they differ from the current targets.
    void SetTargets(std::int32_t left, std::int32_t right);
    bool Playing() const { return Points != nullptr; }
};

// Adds `frames` frames of the voice to the interleaved left/right accumulators.
void MixVoice(TVoice& voice, std::int32_t* accumulators, std::int32_t frames);

// The most a voice can add to one accumulator per frame before its next tick.
std::int64_t WorstContribution(const TVoice& voice);
// Sums are held within SumLimit whenever the voices still to come could make them wrap: far
// above the level at which the output clips, so the sound is unchanged.
inline constexpr std::int32_t SumLimit = 1 << 30;
void LimitSums(std::int32_t* accumulators, std::int32_t frames);

// One accumulated sum to a 16-bit sample: magnitude divided by 16320 with halves rounded up,
// clipped to 32767, sign restored.
inline std::int16_t ConvertSample(std::int32_t sum) {
    // Without branches: the sign of an audio signal is anybody's guess.
    const std::uint32_t sign = static_cast<std::uint32_t>(sum >> 31); // all ones when negative
    const std::uint32_t magnitude = (static_cast<std::uint32_t>(sum) ^ sign) - sign;
    const std::uint32_t value = std::min<std::uint32_t>((magnitude + 8160) / 16320, 32767);
    return static_cast<std::int16_t>(static_cast<std::int32_t>((value ^ sign) - sign));
}

void ConvertBlock(const std::int32_t* accumulators, std::int16_t* output, std::size_t count);

} // namespace corvane::music

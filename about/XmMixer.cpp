#include "XmMixer.h"

#include <algorithm>

namespace corvane::music {
namespace {

constexpr std::int64_t One = std::int64_t{1} << 32;
// Frames that can be mixed before the position leaves the playing span.
std::int32_t FramesToBoundary(const TVoice& voice, std::int32_t wanted) {
    std::int64_t distance;
    if (voice.Backwards)
        distance = (voice.Position - std::int64_t{voice.LoopStart} * One) / voice.Step + 1;
    else
        distance =
            (std::int64_t{voice.LoopEnd} * One - voice.Position + voice.Step - 1) / voice.Step;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(distance, 0, wanted));
}

// Brings a position that has left the playing span back into it, or stops the voice.
void HandleBoundary(TVoice& voice) {
    const std::int64_t start = std::int64_t{voice.LoopStart} * One;
    const std::int64_t end = std::int64_t{voice.LoopEnd} * One;
    if (voice.Loop == TLoopType::None) {
        if (voice.Position >= end)
            voice.Stop();
        return;
    }
    if (voice.Loop == TLoopType::Forward) {
        if (voice.Position >= end)
            voice.Position = start + (voice.Position - end) % (end - start);
        return;
    }
    // Ping-pong: reflect the overshoot at either end until the position lies inside; whole
    // round trips are dropped first so that a tiny loop played fast costs no more.
    const std::int64_t roundTrip = 2 * (end - start);
    if (!voice.Backwards && voice.Position >= end)
        voice.Position = end + (voice.Position - end) % roundTrip;
    else if (voice.Backwards && voice.Position < start)
        voice.Position = start - (start - voice.Position) % roundTrip;
    for (;;) {
        if (!voice.Backwards && voice.Position >= end) {
            voice.Position = 2 * end - voice.Position - 1;
            voice.Backwards = true;
        } else if (voice.Backwards && voice.Position < start) {
            voice.Position = 2 * start - voice.Position;
            voice.Backwards = false;
        } else {
            return;
        }
    }
}

inline std::int32_t Interpolate(const std::int16_t* points, std::int64_t position) {
    const std::int64_t index = position >> 32;
    const std::int32_t a = points[index];
    const std::int32_t b = points[index + 1];
    const std::int32_t fraction = static_cast<std::int32_t>((position >> 17) & 0x7FFF);
    return a + (((b - a) * fraction) >> 15);
}

template <bool Backwards>
void MixSteady(TVoice& voice, std::int32_t* out, std::int32_t frames) {
    const std::int16_t* points = voice.Points;
    const std::int32_t left = voice.Left >> 16;
    const std::int32_t right = voice.Right >> 16;
    std::int64_t position = voice.Position;
    const std::int64_t step = Backwards ? -voice.Step : voice.Step;
    for (std::int32_t i = 0; i < frames; ++i) {
        const std::int32_t value = Interpolate(points, position);
        out[2 * i] += value * left;
        out[2 * i + 1] += value * right;
        position += step;
    }
    voice.Position = position;
}

void MixRamp(TVoice& voice, std::int32_t* out, std::int32_t frames) {
    const std::int64_t step = voice.Backwards ? -voice.Step : voice.Step;
    for (std::int32_t i = 0; i < frames; ++i) {
        const std::int32_t value = Interpolate(voice.Points, voice.Position);
        out[2 * i] += value * (voice.Left >> 16);
        out[2 * i + 1] += value * (voice.Right >> 16);
        voice.Left += voice.LeftIncrement;
        voice.Right += voice.RightIncrement;
        voice.Position += step;
    }
    voice.RampLeft -= frames;
    if (voice.RampLeft == 0) {
        voice.Left = voice.TargetLeft << 16;
        voice.Right = voice.TargetRight << 16;
    }
}

} // namespace

void LimitSums(std::int32_t* accumulators, std::int32_t frames) {
    for (std::int32_t i = 0; i < 2 * frames; ++i)
        accumulators[i] = std::clamp(accumulators[i], -SumLimit, SumLimit);
}

std::int64_t WorstContribution(const TVoice& voice) {
    const std::int32_t gain =
        std::max({voice.Left >> 16, voice.Right >> 16, voice.TargetLeft, voice.TargetRight});
    return std::int64_t{32768} * gain;
}

void TVoice::Start(const TXmSample& sample, std::uint32_t offset) {
    Points = sample.Length > 0 ? sample.Points : nullptr;
    Position = std::int64_t{offset} * One;
    LoopStart = sample.LoopStart;
    LoopEnd = sample.LoopEnd();
    Loop = sample.Loop;
    Backwards = false;
    Fading = false;
    TargetLeft = TargetRight = 0;
    Left = Right = 0;
    LeftIncrement = RightIncrement = 0;
    RampLeft = 0;
    if (Position >= std::int64_t{LoopEnd} * One)
        Stop();
}

void TVoice::SetTargets(std::int32_t left, std::int32_t right) {
    if (left == TargetLeft && right == TargetRight)
        return;
    TargetLeft = left;
    TargetRight = right;
    LeftIncrement = ((left << 16) - Left) / RampFrames;
    RightIncrement = ((right << 16) - Right) / RampFrames;
    RampLeft = RampFrames;
}

void MixVoice(TVoice& voice, std::int32_t* accumulators, std::int32_t frames) {
    std::int32_t* out = accumulators;
    while (frames > 0 && voice.Playing()) {
        std::int32_t run = FramesToBoundary(voice, frames);
        if (voice.RampLeft > 0)
            run = std::min(run, voice.RampLeft);
        if (run > 0) {
            const bool silent = voice.RampLeft == 0 && voice.Left == 0 && voice.Right == 0;
            if (silent) // nothing to hear, but the position moves on
                voice.Position += (voice.Backwards ? -voice.Step : voice.Step) * run;
            else if (voice.RampLeft > 0)
                MixRamp(voice, out, run);
            else if (voice.Backwards)
                MixSteady<true>(voice, out, run);
            else
                MixSteady<false>(voice, out, run);
            out += 2 * run;
            frames -= run;
        }
        HandleBoundary(voice);
        if (voice.Fading && voice.RampLeft == 0 && voice.Left == 0 && voice.Right == 0)
            voice.Stop();
    }
}

void ConvertBlock(const std::int32_t* accumulators, std::int16_t* output, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        output[i] = ConvertSample(accumulators[i]);
}

} // namespace corvane::music

#include "engine/status/Status.h"

#include <algorithm>
#include <limits>

#include "engine/math/Saturate.h"

void Status::setText(const String&) {}

void Status::setProgress(std::int32_t done, std::int32_t total) {
    // A total of 0 has no meaningful fraction; report no progress rather than inf or NaN.
    if (total == 0) {
        setFraction(0.0f);
        return;
    }
    setFraction(static_cast<float>(done) / static_cast<float>(total));
}

void Status::setFraction(float) {}

bool Status::isCancelled() { return false; }

void Status::beginSteps(std::int32_t total) {
    stepSize_ = 1;
    position_ = 0;
    total_ = total;
}

void Status::setStepSize(std::int32_t step) { stepSize_ = step; }

void Status::advance(std::int32_t count) {
    // Saturate instead of overflowing on absurd step sizes or counts.
    const std::int64_t next = std::int64_t{position_} + std::int64_t{stepSize_} * count;
    position_ = saturateToInt32(next);
    setProgress(position_, total_);
}

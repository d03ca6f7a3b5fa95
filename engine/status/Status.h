#pragma once
// Progress of a long operation and the user's wish to cancel it, without the
// operation knowing what shows it. The base keeps the step counter and shows
// nothing; progress windows override the display operations.

#include <cstdint>

#include "engine/string/String.h"

class Status {
public:
    Status() = default;
    virtual ~Status() = default;

    /// Names the current stage.
    virtual void setText(const String& text);
    /// Reports done out of total as a fraction through setFraction.
    virtual void setProgress(std::int32_t done, std::int32_t total);
    /// Reports progress from 0.0 to 1.0.
    virtual void setFraction(float fraction);
    virtual bool isCancelled();
    /// Starts counting steps of one up to total.
    virtual void beginSteps(std::int32_t total);
    virtual void setStepSize(std::int32_t step);
    /// Advances by count steps and reports the position.
    virtual void advance(std::int32_t count);

    std::int32_t stepSize() const { return stepSize_; }
    std::int32_t position() const { return position_; }
    std::int32_t total() const { return total_; }

protected:
    std::int32_t stepSize_ = 0;
    std::int32_t position_ = 0;
    std::int32_t total_ = 0;
};

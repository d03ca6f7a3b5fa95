#pragma once
// The isometric projection between map positions and screen pixels. Map x runs
// down and to the right, z down and to the left, height y straight up: one map
// unit moves 2 x unit pixels across (x - z) and unit pixels up (x + z), one
// unit of height `scale` pixels up. World units are 4 map units each.
//
// One global projection with the origin at (0, 0, 0) gives every map object
// its screen rectangle and depth keys; each view owns another whose origin
// moves to scroll.

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/image/Rect.h"
#include "engine/math/Integer3.h"
#include "engine/math/Vector3.h"

class MapProjection {
public:
    static constexpr float kDefaultScale = 7.5f;
    static constexpr std::int32_t kDefaultUnit = 3;

    /// init(7.5, 3), then setOrigin(0, 0, 0).
    MapProjection();

    /// The projection every map object's screen extents use.
    static MapProjection& global();
    /// Puts the global projection back to its start-up state.
    static void resetGlobalForTests();

    /// Stores the scale and unit, derives the rest and sets the origin again.
    /// A unit below 1 is taken as 1: the inverse divides by it.
    void init(float scale, std::int32_t unit);
    /// The world point (world units) that projects to screen (0, 0), as far as
    /// even offsets allow: each offset is the negated projection rounded down
    /// to an even number.
    void setOrigin(const Vector3& origin);

    /// Map units to screen pixels.
    Point worldToScreenInt(const Integer3& p) const;
    /// World units to screen pixels.
    Point worldToScreen(const Vector3& p) const;
    /// World units to screen pixels without truncation (z of the result 0).
    Vector3 worldToScreenFloat(const Vector3& p) const;
    /// Map units held in floats to screen pixels without truncation (z 0).
    Vector3 mapToScreenFloat(const Vector3& p) const;
    /// The map position (map units) at a given height that projects to s.
    Integer3 screenToWorld(const Point& s, std::int32_t height) const;
    /// The world position at a given height (world units) that projects to s.
    Vector3 screenToWorldFloat(const Point& s, float height) const;

    float scale() const { return scale_; }
    std::int32_t unit() const { return unit_; }
    float inverseHalf() const { return inverseHalf_; }
    float inverseEighth() const { return inverseEighth_; }
    float worldScale() const { return worldScale_; }
    float worldUnit() const { return worldUnit_; }
    const Vector3& origin() const { return origin_; }
    std::int32_t offsetX() const { return offsetX_; }
    std::int32_t offsetY() const { return offsetY_; }

    /// Truncates toward zero into int32, saturating outside its range (NaN
    /// gives 0), so no float from a file can make the conversion undefined.
    /// Inline, with one test for the values inside the range: every entity
    /// move places its box and screen rectangle through it.
    static std::int32_t truncate(float value) {
        // 2^31 is exact as a float; everything below it truncates into range. Not a number fails the test too.
        if (std::fabs(value) < 2147483648.0f) [[likely]]
            return static_cast<std::int32_t>(value);
        if (value != value) return 0;
        return value > 0.0f ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
    }

private:
    float scale_ = kDefaultScale;
    std::int32_t unit_ = kDefaultUnit;
    float inverseHalf_ = 0.0f;
    float inverseEighth_ = 0.0f;
    float worldScale_ = 0.0f;
    float worldUnit_ = 0.0f;
    Vector3 origin_;
    std::int32_t offsetX_ = 0;
    std::int32_t offsetY_ = 0;
};

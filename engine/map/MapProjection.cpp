/*
 * Converts map and world positions to screen pixels and back. Screen x follows x minus z, while
 * screen y falls as x, z or height grows. init derives the factors from scale and unit, setOrigin
 * derives the offset that the conversions share, and the inverse ones need a height because a
 * pixel fixes only two coordinates.
 */
#include "engine/map/MapProjection.h"

#include <cmath>
#include <limits>

namespace {

// -(v x unit) in 64 bits, so no map position can overflow before it becomes a float.
float negatedTimes(std::int32_t v, std::int32_t unit) { return static_cast<float>(-(std::int64_t{v} * unit)); }

// Subtracts in 64 bits, so pixels far apart cannot overflow.
float difference(std::int32_t a, std::int32_t b) { return static_cast<float>(std::int64_t{a} - b); }

}  // namespace

MapProjection::MapProjection() {
    init(kDefaultScale, kDefaultUnit);
    setOrigin(Vector3(0.0f, 0.0f, 0.0f));
}

MapProjection& MapProjection::global() {
    static MapProjection projection;
    return projection;
}

// Assigns into the static object, so references obtained from global() stay valid.
void MapProjection::resetGlobalForTests() { global() = MapProjection(); }

void MapProjection::init(float scale, std::int32_t unit) {
    scale_ = scale;
    // A unit of at least 1 keeps the divisions below from dividing by zero.
    unit_ = unit < 1 ? 1 : unit;
    inverseHalf_ = -1.0f / static_cast<float>(2 * std::int64_t{unit_});
    inverseEighth_ = -1.0f / static_cast<float>(8 * std::int64_t{unit_});
    worldScale_ = 4.0f * scale_;
    worldUnit_ = static_cast<float>(4 * std::int64_t{unit_});
    // The offset depends on scale and unit, so it is derived again.
    setOrigin(origin_);
}

void MapProjection::setOrigin(const Vector3& origin) {
    origin_ = origin;
    // worldToScreen adds the offsets, so they must be 0 while the new origin is projected.
    offsetX_ = 0;
    offsetY_ = 0;
    const Point s = worldToScreen(origin);
    // Negated in unsigned arithmetic: the most negative value stays defined.
    offsetX_ = static_cast<std::int32_t>((0u - static_cast<std::uint32_t>(s.x)) & ~1u);
    // Clearing the lowest bit makes the offset even, rounding down: s.y = 7 gives -8, and the
    // origin then lands on -1.
    offsetY_ = static_cast<std::int32_t>((0u - static_cast<std::uint32_t>(s.y)) & ~1u);
}

Point MapProjection::worldToScreenInt(const Integer3& p) const {
    const float a = negatedTimes(p.x, unit_);
    const float b = negatedTimes(p.z, unit_);
    const float c = -(static_cast<float>(p.y) * scale_);
    const float sx = 2.0f * b - 2.0f * a;
    const float sy = b + c + a;
    return Point(Integer3::wrapAdd(truncate(sx), offsetX_), Integer3::wrapAdd(truncate(sy), offsetY_));
}

// One world unit counts as four map units on every axis.
Point MapProjection::worldToScreen(const Vector3& p) const {
    const float a = -(p.x * worldUnit_);
    const float b = -(p.z * worldUnit_);
    const float c = -(p.y * worldScale_);
    const float sx = 2.0f * b - 2.0f * a;
    const float sy = b + c + a;
    return Point(Integer3::wrapAdd(truncate(sx), offsetX_), Integer3::wrapAdd(truncate(sy), offsetY_));
}

Vector3 MapProjection::worldToScreenFloat(const Vector3& p) const {
    const float a = -(p.x * worldUnit_);
    const float b = -(p.z * worldUnit_);
    const float x = static_cast<float>(offsetX_) + 2.0f * b - 2.0f * a;
    const float y = a + b + static_cast<float>(offsetY_) - p.y * worldScale_;
    return Vector3(x, y, 0.0f);
}

Vector3 MapProjection::mapToScreenFloat(const Vector3& p) const {
    const float unit = static_cast<float>(unit_);
    const float a = -(unit * p.x);
    const float b = -(unit * p.z);
    const float x = static_cast<float>(offsetX_) + 2.0f * b - 2.0f * a;
    const float y = static_cast<float>(offsetY_) - p.y * scale_ + b + a;
    return Vector3(x, y, 0.0f);
}

// Solves the projection for a known height. With unit 8, scale 10, height 2 and offset-free pixel
// (32, -52), c is (20 - 16 - 52) x -1/16 = 3 and z is 3 - 32/16 = 1.
Integer3 MapProjection::screenToWorld(const Point& s, std::int32_t height) const {
    const float dx = difference(s.x, offsetX_);
    const float dy = difference(s.y, offsetY_);
    const float c = (static_cast<float>(height) * scale_ - dx * 0.5f + dy) * inverseHalf_;
    const float z = c - dx / static_cast<float>(2 * std::int64_t{unit_});
    return Integer3(truncate(c), height, truncate(z));
}

// The same solution with every factor four times as large, for world units, and with no
// truncation.
Vector3 MapProjection::screenToWorldFloat(const Point& s, float height) const {
    const float dx = difference(s.x, offsetX_);
    const float dy = difference(s.y, offsetY_);
    const float x = (height * scale_ * 4.0f - dx * 0.5f + dy) * inverseEighth_;
    const float z = x - dx / static_cast<float>(8 * std::int64_t{unit_});
    return Vector3(x, height, z);
}

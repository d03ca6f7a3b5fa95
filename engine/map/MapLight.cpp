// Lighting of the drawn objects. Corner colours are recomputed only when the
// world ticked, the lighting changed or the corners are new; shadow rays are
// cast once per corner and light direction; results are compared after
// quantising to bytes so that changes below 1/255 repaint nothing.

#include "engine/map/MapLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/map/LightSource.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapEntity.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapProjection.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapRenderState.h"
#include "engine/map/MapSearch.h"
#include "engine/map/TileFlags.h"

namespace {

// Added on top of the ambient light when record.ownEntity is set: a quarter on each channel, which
// alone would pack to byte 63 (0.25 * 255 = 63.75, truncated).
constexpr ColorVector kOwnEntityLight{0.25f, 0.25f, 0.25f};

ColorVector operator+(const ColorVector& a, const ColorVector& b) {
    return ColorVector(a.r + b.r, a.g + b.g, a.b + b.b);
}
ColorVector operator*(const ColorVector& a, float s) { return ColorVector(a.r * s, a.g * s, a.b * s); }

float distanceSquared(const Vector3& a, const Vector3& b) { return (a - b).lengthSquared(); }

// Positions and lights may come from anywhere: not-a-number must not reach
// an integer conversion.
std::uint8_t toByte(float channel) {
    // Written as a negated test because comparisons with not-a-number are false: it lands here
    // together with zero and negative values.
    if (!(channel > 0.0f)) return 0;
    if (channel >= 1.0f) return 255;
    // The cast drops the fraction instead of rounding, so 0.5 becomes 127.5 and then 127.
    return static_cast<std::uint8_t>(std::min(channel * 255.0f, 255.0f));
}

// One world unit is four map units, so a ray end 60 world units away lies 240 map units away.
std::int32_t toMapUnits(float worldUnits) { return MapProjection::truncate(worldUnits * 4.0f); }

// Stays at the largest value, since adding one there would be signed overflow, which is undefined.
std::int32_t plusOne(std::int32_t v) { return v == std::numeric_limits<std::int32_t>::max() ? v : v + 1; }

/// True when a is the greater point in x, then z, then y.
bool greaterXzy(const Integer3& a, const Integer3& b) {
    if (a.x != b.x) return a.x > b.x;
    if (a.z != b.z) return a.z > b.z;
    return a.y > b.y;
}

/// A light of the point list with what the corners need of it.
struct PointLight {
    const MapEntity* entity;
    float reachSquared;
};

/// The point list's lights, resolved once per lit object rather than per corner.
const std::vector<PointLight>& resolvePointLights(const MapRenderState& state) {
    // One list reused by every call: the passes run on one thread.
    static std::vector<PointLight> lights;
    // Clearing keeps the capacity, so later calls rarely allocate. It also means the returned
    // reference shows only the latest call's lights and must not be kept across another call.
    lights.clear();
    for (const MapEntity* entity : state.pointLights) {
        // Entries that are not light sources drop out here, and so does a null pointer, for which
        // dynamic_cast gives null.
        if (const auto* source = dynamic_cast<const LightSource*>(entity)) {
            lights.push_back(PointLight{entity, source->reachSquared()});
        }
    }
    return lights;
}

ColorVector pointLightAt(const std::vector<PointLight>& lights, const Vector3& p) {
    ColorVector sum;
    for (const PointLight& light : lights) {
        const float d2 = distanceSquared(p, light.entity->worldPosition());
        // Both sides are squared, which saves a square root per light and corner. A light exactly
        // at its reach still counts.
        if (d2 <= light.reachSquared) sum = sum + light.entity->emittedLight(p, d2);
    }
    return sum;
}

// Compares bytes rather than values: a not-a-number coordinate matches its own copy, while 0.0 and
// -0.0 differ, which costs no more than another ray.
bool sameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }

/// The object's memo for this light direction and these linked tiles.
MapShadowMemo& memoOf(MapRenderState& state, const MapObjectCore& object) {
    const std::uint64_t epoch = tileLinkEpoch();
    // Kept rays depend on which tiles are linked into the map, so a new epoch throws away the
    // memos of all objects, not just this one's.
    if (state.shadowEpoch != epoch) {
        state.shadowMemos.clear();
        state.shadowEpoch = epoch;
    }
    MapShadowMemo& memo = state.shadowMemos[&object];
    // The memos are keyed by address, and another object may later live at the same one; the
    // unique id tells them apart. A changed light direction makes the kept rays useless too.
    if (memo.uniqueId != object.uniqueId || !sameBits(memo.direction, state.lightDirection)) {
        memo = MapShadowMemo();
        memo.uniqueId = object.uniqueId;
        memo.direction = state.lightDirection;
    }
    return memo;
}

std::uint8_t castAndKeep(MapManager& map, MapRenderState& state, MapObjectCore& object, int corner, const Vector3& p) {
    const std::uint8_t inShadow = MapLighting::castShadowRay(map, object, p, state.lightDirection) ? 1 : 0;
    // Looked up after the ray was cast, so no reference into the memo table is held while the
    // search runs.
    MapShadowMemo& memo = memoOf(state, object);
    const auto c = static_cast<std::size_t>(corner);
    memo.points[c] = p;
    memo.inShadow[c] = inShadow;
    // One bit per corner: corner 2 sets bit value 4 and leaves the bits of the other corners as
    // they were.
    memo.known = static_cast<std::uint8_t>(memo.known | (1u << corner));
    return inShadow;
}

/// The ray a record made before for the same corner cast, else a new one.
std::uint8_t keptOrCast(MapManager& map, MapRenderState& state, MapObjectCore& object, int corner, const Vector3& p) {
    const MapShadowMemo& memo = memoOf(state, object);
    const auto c = static_cast<std::size_t>(corner);
    // The bit alone is not enough: a corner that has moved since must cast again, so the stored
    // point has to match exactly as well.
    if ((memo.known & (1u << corner)) != 0 && sameBits(memo.points[c], p)) return memo.inShadow[c];
    return castAndKeep(map, state, object, corner, p);
}

// Adds up the light at one corner without clamping, so the sum may pass 1; packLight cuts it off
// afterwards. The order matters, because the exit and play-area steps scale what has been added
// before them.
ColorVector lightCorner(MapManager& map, MapRenderState& state, const std::vector<PointLight>& pointLights,
                        MapRenderRecord& record, int corner) {
    const Vector3& p = record.corners[static_cast<std::size_t>(corner)];
    // Leaves before any ray is cast, so neither the shadow entry nor the memo is touched for a
    // self-lit record.
    if (record.selfLit != 0) return ColorVector::white;

    MapObjectCore& object = *record.object;
    ColorVector light = state.ambient;
    if (record.ownEntity != 0) light = light + kOwnEntityLight;
    if (record.marked != 0) light = light + ColorVector::white;
    light = light + pointLightAt(pointLights, p);

    const std::uint16_t flags = object.flags;
    // Entities, tiles flagged against shadows and everything while dynamic shadows are off take
    // the full directional light. Returning here also skips the exit highlight and the fade
    // outside the play area.
    if (!MapDrawOptions::current().dynamicShadow || !object.isTileInstance() || (flags & TileFlag::kNoShadow) != 0) {
        return light + state.lightColor;
    }
    std::uint8_t& inShadow = record.cornerInShadow[static_cast<std::size_t>(corner)];
    // A changed direction casts without asking the memo. Otherwise a record whose shadows are not
    // yet valid may take over a kept ray, and a valid record reuses its own stored answer with no
    // lookup at all.
    if (state.directionChanged != 0) {
        inShadow = castAndKeep(map, state, object, corner, p);
    } else if (record.shadowsValid == 0) {
        inShadow = keptOrCast(map, state, object, corner, p);
    }
    if (inShadow == 0) light = light + state.lightColor;
    // Halving red and blue while leaving green alone gives the tile a green cast: (0.8, 0.8, 0.8)
    // becomes (0.4, 0.8, 0.4).
    if ((flags & TileFlag::kExit) != 0 && state.exitHighlight != 0) {
        light.r *= 0.5f;
        light.b *= 0.5f;
    }
    // Applied last, so ambient and point lights fade as well. A corner 3 world units outside one
    // edge keeps three quarters of its light.
    if ((flags & TileFlag::kOutsideArea) != 0) light = light * MapLighting::playAreaFactor(p, state.playArea);
    return light;
}

void lightCorners(MapManager& map, MapRenderState& state, MapRenderRecord& record) {
    const std::vector<PointLight>& pointLights = resolvePointLights(state);
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<std::size_t>(i);
        const Color packed =
            MapLighting::packLight(lightCorner(map, state, pointLights, record, i), record.cornerLight[c]);
        record.colors[c] = packed;
        // Compares the packed bytes with those last stored and only ever raises the dirty mark;
        // lowering it is left to others.
        if (packed != record.previousColors[c]) {
            record.dirty = 1;
            record.previousColors[c] = packed;
        }
    }
}

// Blends the map's lighting colour and the tint lights into one colour and one strength. Only
// corner 0 is sampled, so the whole object gets the same tint.
void tint(const MapRenderState& state, MapRenderRecord& record) {
    const Vector3& p = record.corners[0];
    ColorVector sum = state.lightingColor * state.lightingWeight;
    float total = state.lightingWeight;
    float alpha = state.lightingWeight;
    for (const MapEntity* entity : state.tintLights) {
        const auto* light = dynamic_cast<const LightSource*>(entity);
        if (light == nullptr) continue;
        const float d2 = distanceSquared(p, entity->worldPosition());
        // Negated so that a not-a-number distance skips the light instead of spoiling the sums.
        if (!(d2 <= light->reachSquared())) continue;
        ColorVector color;
        float amount = 0.0f;
        if (!light->getFogColour(p, d2, color, amount)) continue;
        sum = sum + color * amount;
        total += amount;
        // The strength builds up as layered coverage while total is a plain sum of weights: a
        // weight of 0.5 and an amount of 0.5 give alpha 0.75 but total 1.0. For inputs within
        // 0..1, alpha therefore never passes 1.
        alpha = alpha + amount - amount * alpha;
    }
    // Divides by the weights to get an average colour; without any weight the sum is kept as it
    // is, which avoids dividing by zero.
    const ColorVector color = total > 0.0f ? ColorVector(sum.r / total, sum.g / total, sum.b / total) : sum;
    if (alpha != record.tintAlpha || color.r != record.tintColor.r || color.g != record.tintColor.g ||
        color.b != record.tintColor.b) {
        record.tintAlpha = alpha;
        record.tintColor = color;
        record.dirty = 1;
    }
}

}  // namespace

namespace MapLighting {

void computeCornerPoints(MapRenderRecord& record, bool entity) {
    const float x = record.boxLow.x, y = record.boxLow.y, z = record.boxLow.z;
    const float x1 = record.boxHigh.x, y1 = record.boxHigh.y, z1 = record.boxHigh.z;
    auto& c = record.corners;
    record.topFace = 0;
    // Entities are sent to the default case whatever their shape says, as are shapes without a
    // case of their own.
    switch (entity ? 0 : record.shape) {
        case 1:  // a wall long in z, lit on its x side
            c = {Vector3(x, y1, z1), Vector3(x, y1, z), Vector3(x, y, z), Vector3(x, y, z1)};
            break;
        case 3:  // a wall long in x, lit on its z side
            c = {Vector3(x, y1, z), Vector3(x1, y1, z), Vector3(x1, y, z), Vector3(x, y, z)};
            break;
        case 4:  // a tall column
            // Only two different points, the bottom and the top of the edge at low x and low z, so
            // the light varies with height alone.
            c = {Vector3(x, y, z), Vector3(x, y, z), Vector3(x, y1, z), Vector3(x, y1, z)};
            break;
        default:
            c = {Vector3(x1, y1, z1), Vector3(x1, y1, z), Vector3(x, y1, z), Vector3(x, y1, z1)};
            record.topFace = 1;
            break;
    }
    record.cornersDirty = 0;
}

Color packLight(const ColorVector& light, ColorVector& quantised) {
    // Color takes its channels as blue, green, red, alpha. For example, red 0.5 packs to 127 and
    // comes back in quantised as about 0.498.
    const Color packed(toByte(light.b), toByte(light.g), toByte(light.r), 255);
    quantised = ColorVector(static_cast<float>(packed.r) * kByteToUnit, static_cast<float>(packed.g) * kByteToUnit,
                            static_cast<float>(packed.b) * kByteToUnit);
    return packed;
}

float playAreaFactor(const Vector3& p, const std::array<float, 4>& area) {
    // The floor at zero matters because the factors are multiplied: 24 units outside on both axes
    // would otherwise give -1 * -1, which is full light.
    const auto fade = [](float outside) { return std::max(0.0f, 1.0f - outside * kPlayAreaFade); };
    const float x0 = area[0], z0 = area[1], x1 = area[2], z1 = area[3];
    if (p.x >= x0 && p.x < x1 && p.z >= z0 && p.z < z1) return 1.0f;
    float factor = 1.0f;
    // Each axis fades on its own and the results multiply: 3 units past x0 and 6 past z0 give 0.75
    // * 0.5 = 0.375. A point exactly on x1 or z1 gets past the test above, but the strict
    // comparisons leave its factor at 1.
    if (p.x < x0) factor *= fade(x0 - p.x);
    if (p.z < z0) factor *= fade(z0 - p.z);
    if (p.x > x1) factor *= fade(p.x - x1);
    if (p.z > z1) factor *= fade(p.z - z1);
    return factor;
}

bool castShadowRay(MapManager& map, MapObjectCore& object, const Vector3& point, const Vector3& direction) {
    // Subtracting the direction walks against the light's travel, toward its source. The start
    // lies a quarter world unit, one map unit, off the point for a direction of length 1.
    const Vector3 nearPoint = point - direction * kShadowRayStart;
    const Vector3 farPoint = point - direction * kShadowRayEnd;
    Integer3 s(toMapUnits(nearPoint.x), toMapUnits(nearPoint.y), toMapUnits(nearPoint.z));
    Integer3 e(toMapUnits(farPoint.x), toMapUnits(farPoint.y), toMapUnits(farPoint.z));
    // Puts the greater end first. Swapping cannot change the answer, since only whether something
    // lies between the ends is asked.
    if (!greaterXzy(s, e)) std::swap(s, e);

    LineSearch search;
    search.segment = Box3(s.x, s.y, s.z, e.x, e.y, e.z);
    // Each axis from min(s, e + 1) to max(s, e + 1).
    const Integer3 past(plusOne(e.x), plusOne(e.y), plusOne(e.z));
    // Only x is known to be ordered after the swap, so each axis needs its own min and max. With
    // s.x 50 and e.x 20 the box spans 21 to 50; with s.y 10 and e.y 200 it spans 10 to 201.
    search.box = Box3(std::min(s.x, past.x), std::min(s.y, past.y), std::min(s.z, past.z), std::max(s.x, past.x),
                      std::max(s.y, past.y), std::max(s.z, past.z));
    search.boxMode = 0;
    search.stopAtEntities = 0;
    search.includeTrellis = 0;
    search.includeEthereal = 0;
    // The object carries the search's stamp first, so it cannot shadow itself.
    object.searchStamp = search.stamp;
    map.runSearch(search);
    return search.done != 0;
}

}  // namespace MapLighting

// Brings one record's lighting up to date. The corner colours may be left as they are, but the
// tint is worked out on every call.
void lightRenderRecord(MapManager& map, MapRenderState& state, MapRenderRecord& record) {
    // Timed by the caller's "PreRender - Lighting".
    if (record.object == nullptr) return;
    const bool entity = !record.object->isTileInstance();

    bool light = false;
    if (state.worldTicked != 0 || state.relight != 0) {
        // An entity's corners are rebuilt on each tick or relight even if not marked dirty, while
        // a tile keeps its points until its corners are marked.
        if (entity || record.cornersDirty != 0) MapLighting::computeCornerPoints(record, entity);
        light = true;
    } else if (record.cornersDirty != 0) {
        MapLighting::computeCornerPoints(record, entity);
        light = true;
    }
    if (light) lightCorners(map, state, record);
    tint(state, record);
    // Set last, so that the next pass can reuse the stored shadow answers while the light
    // direction stays the same.
    record.shadowsValid = 1;
}

void MapManager::setAmbientColor(const ColorVector& c) {
    // Setting the same colour again must not relight the map, so callers may repeat the call
    // freely.
    if (c == ambientColor_) return;
    ambientColor_ = c;
    markLightingDirty();
}

void MapManager::setLightColor(const ColorVector& c) {
    if (c == lightColor_) return;
    lightColor_ = c;
    markLightingDirty();
}

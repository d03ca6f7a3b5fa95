// The sprite part of every entity: choosing the sprite and a sequence, the
// frame-list interpreter that steps the animation, the direction image taken
// from the orientation, refiling in the map, and turning in fixed steps.

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "engine/map/MapManager.h"
#include "engine/map/MapProjection.h"
#include "engine/map/MapSearch.h"
#include "engine/math/DetMath.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sprite/Sprite.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"

namespace {

constexpr float kFullTurn = 2.0f * std::numbers::pi_v<float>;

/// Codes of the frame list (negative entries).
enum FrameCode : std::int32_t {
    kPause = -2,
    kSetDelay = -3,
    kRestart = -4,
    kJump = -5,
    kSpawnOverlay = -6,
    kFirstMarker = -39,
    kLastMarker = -30,
    kSoundA = -40,
    kSoundB = -41,
    kImpact = -42,
    kImpactWithData = -43,
    kSoundC = -44,
    kPickUp = -45,
};

std::int32_t worldChangeStamp() { return theWorld != nullptr ? theWorld->nextChangeStamp() : 1; }

/// The same characters, whatever the case counter says.
bool sameText(const String& a, const String& b) {
    return a.c_str() == b.c_str() || (a.length() == b.length() && std::memcmp(a.c_str(), b.c_str(), a.length()) == 0);
}

/// A failed try of this name may report a missing default sequence (under any case counter).
bool mayWarnOnFailure(const String& name) { return name.length() == 7 && strncasecmp(name.c_str(), "default", 7) == 0; }

/// Idle actors go back and forth between two variants, which one memo per
/// entity always misses; a table of variants set lately by any entity finds
/// these by where the texts lie.
constexpr std::size_t kRecentVariants = 256;

std::size_t recentVariantSlot(const Sprite* sprite, std::uint64_t stamp, const String& base, const String& part,
                              const String& suffix1, const String& suffix2) {
    std::uint64_t h = (reinterpret_cast<std::uintptr_t>(sprite) ^ stamp) * 0x9E3779B97F4A7C15ull;
    for (const String* text : {&base, &part, &suffix1, &suffix2}) {
        h = (h ^ reinterpret_cast<std::uintptr_t>(text->c_str())) * 0x100000001B3ull;
    }
    return static_cast<std::size_t>(h >> 40) % kRecentVariants;
}

template <typename Memo>
bool remembers(const Memo& memo, const Sprite* sprite, std::uint64_t stamp, const String& base, const String& part,
               const String& suffix1, const String& suffix2) {
    return memo.sprite == sprite && memo.namesStamp == stamp && sameText(memo.base, base) &&
           sameText(memo.part, part) && sameText(memo.suffix1, suffix1) && sameText(memo.suffix2, suffix2);
}
float worldTickTime() { return theWorld != nullptr ? theWorld->nextTickTime : 0.0f; }

}  // namespace

// ---- Sprite and sequence ----------------------------------------------------------

Sprite* BaseEntity::currentSprite() const {
    if (spriteIndex == 0 || theWorld == nullptr) return nullptr;
    return theWorld->map.getSprite(spriteIndex);
}

bool Entity::setSprite(const String& path) {
    spritePath = path;
    spriteIndex = theWorld != nullptr ? theWorld->map.getSpriteId(path) : 0;
    Sprite* sprite = currentSprite();
    if (sprite == nullptr) return false;
    const std::uint8_t* box = sprite->boundingBox();
    drawingOffset = Vector3(-box[0] * kMapScale / 2.0f, 0.0f, -box[2] * kMapScale / 2.0f);
    farCorner = position + Integer3(box[0], box[1], box[2]);
    if (!footprint.isZero()) updateMapCells();
    sequenceIndex = kSequenceStart;
    return setSequence(String("default"));
}

bool BaseEntity::setSequence(const String& name) {
    sequenceDelay = kDefaultSequenceDelay;
    Sprite* sprite = currentSprite();
    if (sprite == nullptr) return false;
    const int index = sprite->findSequence(name);
    if (index < 0) {
        if (name == "default") {
            reportWarning("game/entity/base_entity", __LINE__, "No default sequence for sprite: Entity:%s",
                          spritePath.c_str());
        }
        return false;
    }
    sequenceName = name;
    sequenceIndex = static_cast<std::uint16_t>(index);
    frameShown = false;
    sequence = sprite->getSequence(static_cast<std::uint16_t>(index));
    sequenceFrame = kSequenceStart;
    ++sequenceGeneration;
    return true;
}

bool BaseEntity::setSequenceIndex(std::int32_t index) {
    sequenceDelay = kDefaultSequenceDelay;
    Sprite* sprite = currentSprite();
    if (sprite == nullptr || index < 0 || index >= sprite->getSequenceCount()) return false;
    sequenceName = sprite->getSequenceName(index);
    sequenceIndex = static_cast<std::uint16_t>(index);
    frameShown = false;
    sequence = sprite->getSequence(static_cast<std::uint16_t>(index));
    sequenceFrame = kSequenceStart;
    ++sequenceGeneration;
    return true;
}

bool Entity::setSequence(const String& name) {
    if (!BaseEntity::setSequence(name)) return false;
    if (nextEngineThink == 0.0f) nextEngineThink = worldTickTime();
    advanceAnimation();
    return true;
}

bool Entity::setSequenceVariant(const String& base, const String& part, const String& suffix1, const String& suffix2) {
    // Lookups follow letter case only while the counter is above 1; the memo
    // is kept for the usual counts.
    const Sprite* sprite = currentSprite();
    const bool memoUsable = sprite != nullptr && String::caseSensitivity <= 1;
    const std::uint64_t stamp = sprite != nullptr ? sprite->sequenceNamesStamp() : 0;
    VariantMemo& memo = variantMemo_;
    // Where the tries lead depends only on the sprite's names and the texts,
    // so entities share what they found.
    thread_local std::vector<VariantMemo> recentVariants(kRecentVariants);
    const std::size_t slot = memoUsable ? recentVariantSlot(sprite, stamp, base, part, suffix1, suffix2) : 0;
    if (memoUsable) {
        // The tries before it failed without a trace; a copy, since what the
        // new sequence sets off may set another variant.
        if (remembers(memo, sprite, stamp, base, part, suffix1, suffix2)) {
            const String name = memo.name;
            return setSequence(name);
        }
        const VariantMemo& recent = recentVariants[slot];
        if (remembers(recent, sprite, stamp, base, part, suffix1, suffix2)) {
            memo = recent;
            const String name = memo.name;
            return setSequence(name);
        }
    }
    // The texts may be this entity's own, which the new sequence may change.
    const String b = base;
    const String p = part;
    const String s1 = suffix1;
    const String s2 = suffix2;
    const auto remember = [&](const String& name, bool tracedTries) {
        if (!memoUsable || tracedTries) return;
        memo = VariantMemo{sprite, stamp, b, p, s1, s2, name};
        recentVariants[slot] = memo;
    };
    // The full name is made in one block, each fallback name only when needed.
    String full;
    full.reserve(b.length() + p.length() + s1.length() + s2.length());
    full.append(b).append(p).append(s1).append(s2);
    if (setSequence(full)) {
        remember(full, false);
        return true;
    }
    bool traced = mayWarnOnFailure(full);
    const String stem = b + p;
    for (const String* suffix : {&s1, &s2, static_cast<const String*>(nullptr)}) {
        const String name = suffix != nullptr ? stem + *suffix : stem;
        if (setSequence(name)) {
            remember(name, traced);
            return true;
        }
        traced = traced || mayWarnOnFailure(name);
    }
    print("Sequence:%s%s%s%s could not be set for entity:%s", base.c_str(), part.c_str(), suffix1.c_str(),
          suffix2.c_str(), displayName.c_str());
    return false;
}

// ---- The frame-list interpreter ------------------------------------------------------

void Entity::advanceAnimation() {
    if (pendingSoundEvent != -1) playSoundEvent(pendingSoundEvent);
    sequenceFrame = static_cast<std::uint16_t>(sequenceFrame + 1);
    pendingSoundEvent = -1;
    const std::vector<std::int16_t>& list = sequence.frames;
    std::size_t position = sequenceFrame;
    if (position >= list.size()) {
        onSequenceFinished();
        updateDirectionFrame();
        return;
    }
    const std::uint32_t generation = sequenceGeneration;
    // Every instruction but a jump consumes an entry, so a list of n entries
    // needs at most n instructions before a frame; more means the jumps loop.
    std::size_t budget = list.size() + 1;
    auto operand = [&](std::int32_t& value) {
        if (position >= list.size()) return false;
        value = list[position++];
        return true;
    };
    // A callback that set another sequence has taken the animation over.
    auto replaced = [&] { return sequenceGeneration != generation || deleted; };
    while (list[position] < 0) {
        if (budget-- == 0) {
            sequenceFrame = static_cast<std::uint16_t>(list.size());
            onSequenceFinished();
            return;
        }
        const std::int32_t code = list[position++];
        std::int32_t a = 0;
        std::int32_t b = 0;
        std::int32_t c = 0;
        bool complete = true;
        switch (code) {
            case kPause:
                complete = operand(a);
                if (complete) {
                    sequenceFrame = static_cast<std::uint16_t>(position);
                    nextEngineThink = worldTickTime() + static_cast<float>(a) * 0.001f;
                    return;
                }
                break;
            case kSetDelay:
                complete = operand(a);
                if (complete) sequenceDelay = static_cast<std::uint16_t>(a);
                break;
            case kRestart:
                position = 0;
                break;
            case kJump:
                complete = operand(a);
                // A target outside the list ends the sequence.
                if (complete) position = a < 0 ? list.size() : static_cast<std::size_t>(a);
                break;
            case kSpawnOverlay:
                spawnOverlay(spritePath, sequenceName, Transform(orientation, worldPosition()));
                break;
            case kSoundA:
            case kSoundB:
            case kSoundC:
                if (frameShown) {
                    playSoundEvent(code);
                } else {
                    pendingSoundEvent = code;
                }
                break;
            case kImpact:
                onSequenceEvent(Integer3());
                break;
            case kImpactWithData:
                complete = operand(a) && operand(b) && operand(c);
                if (complete) onSequenceEvent(Integer3(a, b, c));
                break;
            case kPickUp:
                onPickUpFrame();
                break;
            default:
                if (code >= kFirstMarker && code <= kLastMarker) onAnimationMarker(code + 30);
                break;
        }
        if (replaced()) return;
        if (!complete) position = list.size();
        sequenceFrame = static_cast<std::uint16_t>(position);
        if (position >= list.size()) {
            onSequenceFinished();
            return;
        }
    }
    sequenceFrame = static_cast<std::uint16_t>(position);
    animationFrame = static_cast<std::uint16_t>(list[position]);
    frameShown = true;
    nextEngineThink = worldTickTime() + static_cast<float>(sequenceDelay) * 0.001f;
    updateDirectionFrame();
}

bool BaseEntity::sequenceHoldsEvent(std::int32_t code) const {
    const std::vector<std::int16_t>& list = sequence.frames;
    for (std::size_t position = 0; position < list.size(); ++position) {
        const std::int32_t entry = list[position];
        if (entry >= 0) continue;
        if (entry == code) return true;
        if (entry == kImpactWithData) {
            position += 3;
        } else if (entry == kPause || entry == kSetDelay || entry == kJump) {
            position += 1;
        }
    }
    return false;
}

// ---- Direction, image rectangle and placement ----------------------------------------

std::int32_t BaseEntity::directionCount() const { return directionCountOf(currentSprite()); }

std::int32_t BaseEntity::directionCountOf(const Sprite* sprite) const {
    if (sprite == nullptr) return 1;
    // An animation whose first frame holds no images counts no directions;
    // every use divides by the count.
    return std::max(1, sprite->getDirectionCount(sequence.animation));
}

void BaseEntity::takeImageRect() { takeImageRectOf(currentSprite()); }

void BaseEntity::takeImageRectOf(const Sprite* sprite) {
    if (sprite == nullptr) return;
    const SpriteAnimation* animation = sprite->getAnimation(sequence.animation);
    if (animation == nullptr) return;
    const SpriteCell* cell = animation->cell(animationFrame, animationRotation);
    if (cell == nullptr) return;
    const Point origin = sprite->footPosition();
    screenOffsets = Rect(cell->extents.left - origin.x, cell->extents.top - origin.y, cell->extents.right - origin.x,
                         cell->extents.bottom - origin.y);
    updateScreenExtents();
}

void BaseEntity::updateDirectionFrame() {
    // Asked of the map once for the count and the rectangle both.
    const Sprite* sprite = currentSprite();
    if (sprite == nullptr) {
        screenOffsets = Rect();
        updateScreenExtents();
        changeStamp = worldChangeStamp();
        return;
    }
    const Vector3 row = orientation.row(2);
    float heading = 0.0f;
    if (row.z != 0.0f) {
        heading = detmath::atan2f(row.x, row.z);
        if (heading < 0.0f) heading += kFullTurn;
    } else if (row.x > 0.0f) {
        heading = kFullTurn / 4.0f;
    } else if (row.x < 0.0f) {
        heading = kFullTurn * 3.0f / 4.0f;
    }
    const std::int32_t n = directionCountOf(sprite);
    auto rotation = static_cast<std::int32_t>(heading * static_cast<float>(n) / kFullTurn + 0.5f);
    if (rotation >= n) rotation -= n;
    if (rotation >= n) rotation = 0;
    animationRotation = static_cast<std::int8_t>(rotation);
    takeImageRectOf(sprite);
    changeStamp = worldChangeStamp();
}

bool BaseEntity::placeable(const Vector3& p) {
    // Written so that not-a-number fails every test.
    for (float f : {p.x, p.y, p.z}) {
        if (!(f >= -kFarthestPosition && f <= kFarthestPosition)) return false;
    }
    return true;
}

void BaseEntity::placeBox() {
    const Vector3 foot = worldPosition() + drawingOffset;
    const std::int32_t x = MapProjection::truncate(foot.x * 4.0f);
    const std::int32_t y = MapProjection::truncate(foot.y * 4.0f);
    const std::int32_t z = MapProjection::truncate(foot.z * 4.0f);
    // farCorner + (corner - position), a field at a time: built as vectors, the corner went through
    // the stack in halves and was read back whole, which stalls every move.
    farCorner.x = Integer3::wrapAdd(farCorner.x, Integer3::wrapSub(x, position.x));
    farCorner.y = Integer3::wrapAdd(farCorner.y, Integer3::wrapSub(y, position.y));
    farCorner.z = Integer3::wrapAdd(farCorner.z, Integer3::wrapSub(z, position.z));
    position.x = x;
    position.y = y;
    position.z = z;
    updateScreenExtents();
}

bool Entity::fitsAt(const Vector3& at, bool needFloor) {
    // A character's box is that of its posture.
    if (isActor()) return canStandAt(at, needFloor ? 1 : 0);
    if (theWorld == nullptr) return false;
    const Vector3 foot = at + drawingOffset;
    const std::int32_t x = MapProjection::truncate(foot.x * 4.0f);
    const std::int32_t y = MapProjection::truncate(foot.y * 4.0f);
    const std::int32_t z = MapProjection::truncate(foot.z * 4.0f);
    // A box of no size still takes its own cell.
    const std::int32_t sx = std::max(1, Integer3::wrapSub(farCorner.x, position.x));
    const std::int32_t sy = std::max(1, Integer3::wrapSub(farCorner.y, position.y));
    const std::int32_t sz = std::max(1, Integer3::wrapSub(farCorner.z, position.z));
    auto touched = [&](std::int32_t bottom) {
        TouchSearch search;
        search.setBox(
            Box3(x, bottom, z, Integer3::wrapAdd(x, sx), Integer3::wrapAdd(bottom, sy), Integer3::wrapAdd(z, sz)));
        search.includeTrellis = 1;
        search.includeEntities = 1;
        searchStamp = search.stamp;
        theWorld->map.runSearch(search);
        return search.done != 0;
    };
    if (touched(y)) return false;
    return !needFloor || touched(Integer3::wrapSub(y, 1));
}

void BaseEntity::placeAtPoint(const Vector3& at) {
    setWorldPosition(at);
    if (!footprint.isZero()) {
        updateMapCells();
        return;
    }
    placeBox();
}

void BaseEntity::updateMapCells() {
    if (deleted) return;
    placeBox();
    if (theWorld != nullptr) {
        theWorld->map.moveObject(this, Box3(position.x, position.y, position.z, farCorner.x, farCorner.y, farCorner.z));
    }
    changeStamp = worldChangeStamp();
}

void BaseEntity::orientToRotation(std::int32_t directions) {
    orientation.setAxisAngle(Vector3(0.0f, 1.0f, 0.0f),
                             static_cast<float>(animationRotation) * kFullTurn / static_cast<float>(directions));
}

// ---- Turning -------------------------------------------------------------------------------

void Entity::rotateLeft() {
    if (currentSprite() == nullptr) {
        screenOffsets = Rect();
        return;
    }
    const std::int32_t n = directionCount();
    std::int32_t rotation = animationRotation - 1;
    // Stored rotations may be anything: bring them into range first.
    rotation = ((rotation % n) + n) % n;
    animationRotation = static_cast<std::int8_t>(rotation);
    orientToRotation(n);
    takeImageRect();
    changeStamp = worldChangeStamp();
}

void Entity::rotateRight() {
    if (currentSprite() == nullptr) {
        screenOffsets = Rect();
        return;
    }
    const std::int32_t n = directionCount();
    std::int32_t rotation = animationRotation + 1;
    rotation = ((rotation % n) + n) % n;
    animationRotation = static_cast<std::int8_t>(rotation);
    orientToRotation(n);
    takeImageRect();
    changeStamp = worldChangeStamp();
}

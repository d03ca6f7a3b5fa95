#pragma once
// The sprite part of every entity: the four tint entries, the sprite path,
// the current sequence and the animation counters. The sequence player itself
// comes with the entity's sprite operations; this is the state they work on.

#include <array>
#include <cstdint>

#include "common/ToolBarValues.h"
#include "engine/map/MapEntity.h"
#include "engine/math/Matrix3.h"
#include "engine/sprite/Sprite.h"
#include "engine/string/String.h"
#include "game/entity/HeldField.h"

class BaseEntity : public MapEntity {
public:
    static constexpr std::uint16_t kDefaultSequenceDelay = 66;
    enum Tint { Base, Skin, Hair, Team, TintCount };

    BaseEntity() = default;
    BaseEntity(const BaseEntity&) = delete;
    BaseEntity& operator=(const BaseEntity&) = delete;
    /// Takes the object off its map, so the map never keeps a dangling entry.
    ~BaseEntity() override;

    /// Clears the map, frame, sprite and sequence state and the deleted flag.
    virtual void initDefaults();
    /// Takes the object out of the cells of the map that linked it.
    void detachFromMap();

    // ---- Sprite and sequence (EntitySprite.cpp) ----------------------------
    /// World units per map unit.
    static constexpr float kMapScale = 0.25f;
    /// The farthest a position may lie from the origin on each axis, in world
    /// units, so that its map units fit the map's integer cells and the screen
    /// projection with room to spare.
    static constexpr float kFarthestPosition = 16777216.0f;
    /// Whether a position from outside can be placed: finite and within reach.
    static bool placeable(const Vector3& p);
    /// The sequence "sequenceFrame" holds right after a sequence is set.
    static constexpr std::uint16_t kSequenceStart = 0xFFFF;
    /// The sprite of the sprite index; null without one.
    Sprite* currentSprite() const;
    /// Selects a sequence of the sprite by name (letter case aside); the
    /// first step is left to the caller.
    bool setSequence(const String& name);
    /// As setSequence, by index.
    bool setSequenceIndex(std::int32_t index);
    /// The direction image from the orientation's heading, and the image rectangle.
    void updateDirectionFrame();
    /// Refiles the entity in the map under its position plus the foot offset.
    void updateMapCells();
    /// The map box and screen extents from the position plus the foot offset, without filing.
    void placeBox();
    /// Moves the entity to the point: refiled when the map has it, otherwise
    /// only its box and screen extents follow (its caller files it).
    void placeAtPoint(const Vector3& at);
    /// The direction count of the current sequence's animation (1 without one).
    std::int32_t directionCount() const;
    /// The orientation becomes the rotation about the up axis of the shown direction.
    void orientToRotation(std::int32_t directions);
    /// "ImageRect" from the shown image of the sprite (relative to its origin).
    void takeImageRect();
    /// Whether the current sequence's frame list holds the event code as an
    /// instruction (not as another instruction's operand).
    bool sequenceHoldsEvent(std::int32_t code) const;

    // What a tick reads of an animating entity comes first, on the cache
    // lines of the map fields before it; the rarely read texts and tints last.
    /// The map's id of the sprite; 0 none.
    std::uint16_t spriteIndex = 0;
    std::uint16_t sequenceIndex = 0;
    std::uint16_t sequenceFrame = 0;
    std::uint16_t sequenceDelay = kDefaultSequenceDelay;
    std::uint16_t animationFrame = 0;
    std::int8_t animationRotation = 0;
    /// Set once removal is queued; every removal step tests it. A carried
    /// weight counts only entities still in play.
    HeldField<bool> deleted = false;
    /// A frame of the current sequence has been shown.
    bool frameShown = false;
    /// A sound event deferred to the next step; -1 none.
    std::int32_t pendingSoundEvent = -1;
    /// Bumped by every sequence change, so a step that set another sequence stops.
    std::uint32_t sequenceGeneration = 0;
    String spritePath;
    SpriteSequence sequence;
    /// The rotation part of the entity's "frame"; its position is worldPosition().
    Matrix3 orientation;
    String sequenceName;
    std::array<TintEntry, TintCount> tints{};

protected:
    void clearPlacement();

private:
    // The same for a sprite the caller already has.
    std::int32_t directionCountOf(const Sprite* sprite) const;
    void takeImageRectOf(const Sprite* sprite);
};

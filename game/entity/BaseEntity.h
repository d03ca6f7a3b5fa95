#pragma once
// The sprite part of every entity: the four tint entries, the sprite path,
// the current sequence and the animation counters. The sequence player itself
// comes with the entity's sprite operations; this is the state they work on.

#include <array>
#include <cstdint>

#include "engine/math/Matrix3.h"
#include "engine/sprite/Sprite.h"
#include "engine/string/String.h"
#include "game/entity/MapEntity.h"
#include "common/ToolBarValues.h"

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

    std::array<TintEntry, TintCount> tints{};
    String spritePath;
    String sequenceName;
    SpriteSequence sequence;
    /// The map's id of the sprite; 0 none.
    std::uint16_t spriteIndex = 0;
    std::uint16_t sequenceIndex = 0;
    std::uint16_t sequenceFrame = 0;
    std::uint16_t sequenceDelay = kDefaultSequenceDelay;
    std::uint16_t animationFrame = 0;
    std::int8_t animationRotation = 0;
    /// The rotation part of the entity's "frame"; its position is worldPosition.
    Matrix3 orientation;
    /// Set once removal is queued; every removal step tests it.
    bool deleted = false;

protected:
    void clearPlacement();
};

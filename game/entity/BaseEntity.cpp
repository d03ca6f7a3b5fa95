#include "game/entity/BaseEntity.h"

#include "engine/map/MapManager.h"

BaseEntity::~BaseEntity() { detachFromMap(); }

void BaseEntity::detachFromMap() {
    if (map != nullptr) map->removeObject(this);
    map = nullptr;
}

void BaseEntity::clearPlacement() {
    // Unlinked first: zeroing the footprint of a linked object would leave
    // the map's cells pointing at it with no way to find them again.
    detachFromMap();
    footprint = MapFootprint();
    screenOffsets = Rect();
    changeStamp = 0;
    position = Integer3();
    farCorner = Integer3();
    updateScreenExtents();
    uniqueId = 0;
    flags = 0;
    occlusion = 0;
    state = 0;
    orientation.setIdentity();
    setWorldPosition(Vector3());
    drawingOffset = Vector3();
}

void BaseEntity::initDefaults() {
    clearPlacement();
    deleted = false;
    spriteIndex = 0;
    sequenceIndex = 0;
    sequenceFrame = 0;
    sequenceDelay = kDefaultSequenceDelay;
    animationFrame = 0;
    animationRotation = 0;
    tints.fill(TintEntry());
}

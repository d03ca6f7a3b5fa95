/*
 * Plays a second animation on top of an owner entity. Entity::spawnOverlay, called on the owner,
 * replaces the old overlay, attaches the new one and hands it the sprite, sequence and pose;
 * think() then copies the owner's visibility and advances the animation until onSequenceFinished()
 * removes the overlay. The owner keeps a handle, not a pointer, because starting a sequence can
 * already remove the overlay.
 */
#include "game/entity/unusable/Overlay.h"

#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"

Entity* Overlay::ClassTypeOverlay::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Overlay::ClassTypeOverlay::getClassName() { return String("Overlay"); }
std::int32_t Overlay::ClassTypeOverlay::getClassFlags() { return kInline; }

Overlay::ClassTypeOverlay& Overlay::classType() {
    static ClassTypeOverlay type;
    return type;
}

Overlay* Overlay::createUnregistered() { return createOfClass<Overlay>(classType(), false); }
Overlay* Overlay::createRegistered() { return createOfClass<Overlay>(classType(), true); }

Overlay::Overlay() { className = String("Overlay"); }

void Overlay::initDefaults() {
    Entity::initDefaults();
    flags = static_cast<std::uint16_t>(flags | 1);
    current = 0;
    state = static_cast<std::uint8_t>(state | kStateOverlay);
    mapFlags = static_cast<std::uint8_t>(mapFlags | kOverlay);
}

void Overlay::markPlaying() {
    flags = static_cast<std::uint16_t>(flags | 1);
    current = 1;
    state = static_cast<std::uint8_t>(state | kStateOverlay);
    updateMapCells();
}

// Clears current first, so isCurrentOverlay() already answers false while remove() runs.
void Overlay::onSequenceFinished() {
    current = 0;
    remove();
}

void Overlay::think() {
    // With the owner gone, the flags mirrored last stay and the animation plays on to its end.
    if (Entity* owner = liveEntity(attached)) {
        // The owner's visibility is mirrored; drawing in the overlay pass,
        // the map linking and the overlay's own always-seen flag stay its own.
        constexpr std::uint8_t kOwn = kOverlay | kUnbound | kAlwaysVisibleOnceSeen;
        // Bits in kOwn come from the overlay, the rest from the owner, so a bit outside kOwn that
        // the owner loses is lost here at the next think.
        mapFlags = static_cast<std::uint8_t>((owner->mapFlags & ~kOwn) | (mapFlags & kOwn));
    }
    advanceAnimation();
}

void Overlay::spawnOverlay(const String& sprite, const String& sequenceOfOwner, const Transform& frame) {
    orientation = frame.matrix;
    setWorldPosition(frame.translation);
    setSprite(sprite);
    // An owner sequence "Walk" asks for "WalkOverlay"; when that is not found, the overlay removes
    // itself at once.
    const bool found = setSequence(sequenceOfOwner + "Overlay");
    // Starting the sequence may already have run it to its end.
    if (deleted) return;
    if (found) {
        markPlaying();
    } else {
        onSequenceFinished();
    }
}

void Overlay::removeNamed(EntityHandle overlay) {
    if (Entity* entity = liveEntity(overlay)) entity->remove();
}

// The owner's side: every entity plays its overlays through here.
void Entity::spawnOverlay(const String& sprite, const String& sequenceOfOwner, const Transform& frame) {
    Overlay::removeNamed(overlay);
    Overlay* made = Overlay::createRegistered();
    // Stored before playing starts. A failed creation stores an empty handle, so the overlay just
    // removed is no longer named.
    overlay = made != nullptr ? made->getHandle() : EntityHandle();
    if (made == nullptr) return;
    const EntityHandle handle = overlay;
    made->setAttached(ownHandle);
    made->spawnOverlay(sprite, sequenceOfOwner, frame);
    // Looked up again because spawnOverlay removes the overlay when its sequence is missing or
    // already over.
    Entity* live = liveEntity(handle);
    if (live == nullptr) return;
    // A living character's overlay follows the character's own visibility.
    if (!(isActor() && isAlive())) {
        // think() keeps this bit, as it is part of kOwn.
        live->mapFlags = static_cast<std::uint8_t>(live->mapFlags | kAlwaysVisibleOnceSeen);
    }
}

// ---- Fields and forms --------------------------------------------------------------

void Overlay::describeFields(EntityStream& s) {
    Entity::describeFields(s);
    flags = static_cast<std::uint16_t>(flags | 1);
    bool playing = current != 0;
    s.beginGroup("Overlay");
    s.transferBool("isCurrent", playing, false, KindBool, 0);
    // The trip through the bool turns any nonzero value into 1.
    current = playing ? 1 : 0;
}

void Overlay::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        Entity::serialise(pair);
        if (in.failed()) return;
        // The version follows the Entity's part, and the write below has to keep the same order.
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        std::uint8_t playing = 0;
        in.readByte(playing);
        if (in.failed()) return;
        current = playing;
    } else if (pair.output != nullptr) {
        BOStream& out = *pair.output;
        Entity::serialise(pair);
        out.writeInt(kBinaryVersion);
        out.writeByte(current);
    } else {
        return;
    }
    flags = static_cast<std::uint16_t>(flags | 1);
}

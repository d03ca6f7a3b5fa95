// The four stored forms of the Entity base: the keyed field list, the compact
// binary form, the synchronisation record and the in-memory duplicate.

#include <string_view>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapObjectCore.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sprite/Sprite.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/ActorStatus.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityFilesInternal.h"
#include "game/entity/EntityStream.h"
#include "game/world/World.h"

namespace {

constexpr std::int32_t kBinaryVersion = 1;
const char* const kTintNames[BaseEntity::TintCount] = {"Base", "Skin", "Hair", "Team"};

/// Copies an unsigned or small member through an int32 transfer.
template <typename T>
void transferNarrow(EntityStream& s, FieldName name, T& member, std::int32_t def, std::int32_t flags) {
    std::int32_t value = member;
    s.transferInt(name, value, def, KindInt, flags);
    member = static_cast<T>(value);
}

bool isReadMode(const EntityStream& s) { return s.mode == EntityStream::Read; }

}  // namespace

// ---- Placement and sprite rebuilding shared by the forms ---------------------------------------

namespace {

/// The placement rule of a read position: refiled when filed, else the box
/// moves and the entity is filed when it was stored as filed.
void placeAfterRead(Entity& e, bool storedBound) {
    if (!e.footprint.isZero() || storedBound) {
        e.updateMapCells();
    } else {
        e.placeBox();
    }
}

/// setSprite selects and steps the default sequence; the stored schedule and
/// animation counters are what a read must keep.
bool setSpriteKeepingSchedule(Entity& e, const String& path) {
    const float think = e.nextEngineThink;
    const bool answer = e.setSprite(path);
    e.nextEngineThink = think;
    e.pendingSoundEvent = -1;
    return answer;
}

/// A stored rotation brought into 0..n-1 and the orientation set from it.
void settleRotation(Entity& e) {
    const std::int32_t n = e.directionCount();
    const std::int32_t rotation = ((e.animationRotation % n) + n) % n;
    e.animationRotation = static_cast<std::int8_t>(rotation);
    e.orientToRotation(n);
}

}  // namespace

// ---- The field list ----------------------------------------------------------------------------

void Entity::describeFields(EntityStream& s) {
    const bool reading = isReadMode(s);
    s.transferRect("ImageRect", screenOffsets, Rect(), 0);
    if (reading) updateScreenExtents();
    transferNarrow(s, "motileflags", flags, 0, 0);
    bool bound = !footprint.isZero();
    s.transferBool("bound", bound, false, KindBool, 0);
    // A saved game turns each entity back to its exact heading, not only to
    // its picture's direction: a heading between two pictures turns on later.
    bool savedHeading = false;
    Matrix3 heading;
    // A template never moves the entities it is applied over.
    if (!(reading && s.templateRead)) {
        Transform frame(orientation, worldPosition());
        s.transferFrame("frame", frame, Transform(), 0);
        if (reading) {
            savedHeading = entityfiles::savedGameStreaming();
            heading = frame.matrix;
            setWorldPosition(frame.translation);
            placeAfterRead(*this, bound);
        } else if (s.mode == EntityStream::Apply) {
            orientation = frame.matrix;
            setWorldPosition(frame.translation);
        }
    }

    s.beginSection("Name");
    s.transferString("Display Name", displayName, "Object", KindText, {}, 0, 2);
    s.transferString("customName", customName, "", KindText, {}, 0, 2);
    s.transferString("Item Type", itemType, "None", KindText, {}, 0, 0);
    // An edited tag moves the entity in the World's tag index with it.
    const String tagBefore = s.mode == EntityStream::Apply ? tagName : String();
    s.transferString("Tag Name", tagName, "", KindText, {}, 0, 3);
    if (s.mode == EntityStream::Apply && tagName != tagBefore && !deleted && theWorld != nullptr) {
        theWorld->removeTagName(tagBefore, ownHandle);
        if (!tagName.empty()) theWorld->addTagName(tagName, ownHandle);
    }
    s.transferBool("Broken", broken, false, KindBool, 3);
    s.transferInt("Player Index", playerIndex, 0, KindInt, 3);

    s.beginSection("Image");
    s.transferSpritePath("Sprite", spritePath, "", 2);
    transferNarrow(s, "sequenceIndex", sequenceIndex, 0, 0);
    transferNarrow(s, "sequenceFrame", sequenceFrame, 0, 0);
    transferNarrow(s, "sequenceDelay", sequenceDelay, kDefaultSequenceDelay, 0);
    transferNarrow(s, "animationFrame", animationFrame, 0, 0);
    transferNarrow(s, "animationRotation", animationRotation, 0, 3);
    const std::int32_t tintFlags = isCollectable() || isTrap() ? 2 : 3;
    for (std::size_t i = 0; i < TintCount; ++i) s.transferTint(kTintNames[i], tints[i], TintEntry(), tintFlags);

    s.transferInt("gsid", gsid, 0, KindInt, 0);
    s.transferFloat("Next Engine Think", nextEngineThink.writable(), 0.0f, KindFloat, 0);
    s.transferInt64("NextGameThink", nextGameThink.writable(), 0);
    s.transferBool("doFadeDest", doFadeDest.writable(), false, KindBool, 0);
    if (!entityfiles::templateOverride() || entityfiles::duplicating()) {
        s.transferString("EntPath", entPath, "", KindText, {}, 0, 0);
    }

    // A character and its brain name each other; the link back survives a read.
    Entity* before = attached.peek();
    const bool namesBack = reading && before != nullptr && before->tileId != 0 && before->attached == ownHandle;
    s.transferEntity("Attached", attached, false);
    if (namesBack) {
        Entity* now = attached.peek();
        if (now != nullptr && now->tileId != 0 && !now->deleted) now->attached = ownHandle;
    }
    if (reading || s.mode == EntityStream::Apply) {
        const std::uint16_t storedIndex = sequenceIndex;
        const std::uint16_t storedFrame = sequenceFrame;
        const std::uint16_t storedDelay = sequenceDelay;
        const std::uint16_t storedAnimationFrame = animationFrame;
        const std::int8_t storedRotation = animationRotation;
        setSpriteKeepingSchedule(*this, spritePath);
        setSequenceIndex(storedIndex);
        sequenceFrame = storedFrame;
        // A continued game goes on with the frame's time left, as it was saved.
        if (entityfiles::savedGameStreaming()) sequenceDelay = storedDelay;
        animationFrame = storedAnimationFrame;
        animationRotation = storedRotation;
        if (Sprite* sprite = currentSprite(); sprite != nullptr) {
            sequence = sprite->getSequence(sequenceIndex);
            settleRotation(*this);
            const std::int8_t shown = animationRotation;
            if (savedHeading) orientation = heading;
            updateDirectionFrame();
            if (savedHeading && animationRotation != shown) {
                // The picture shown when saved: until its next frame it may lag a heading that turned.
                animationRotation = shown;
                takeImageRect();
            }
        } else if (savedHeading) {
            // Without pictures there is no direction to settle on, but the heading is state all the same.
            orientation = heading;
        }
    }
    s.transferEntityPath("Trap", trapLink, 1);
    s.transferEntity("Vehicle", vehicle, false);
    s.transferInt("seed", seed, tileId, KindInt, 0);
    s.transferBool("xpflag", xpflag, false, KindBool, 0);
}

// ---- The binary form --------------------------------------------------------------------------

namespace {

void writeFrame(BOStream& out, const Matrix3& m, const Vector3& p) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out.writeFloat(m.m[r][c]);
    }
    out.writeFloat(p.x);
    out.writeFloat(p.y);
    out.writeFloat(p.z);
}

void writeTint(BOStream& out, const TintEntry& t) {
    out.writeFloat(t.color.r);
    out.writeFloat(t.color.g);
    out.writeFloat(t.color.b);
    out.writeFloat(t.levelA);
    out.writeFloat(t.levelS);
}

void readTint(BIStream& in, TintEntry& t) {
    in.readFloat(t.color.r);
    in.readFloat(t.color.g);
    in.readFloat(t.color.b);
    in.readFloat(t.levelA);
    in.readFloat(t.levelS);
}

/// The entity a handle names before the read is dropped; the handle takes the one read.
void readReference(BIStream& in, EntityHandle& handle, EntityHandle reader) {
    entityfiles::removeReplaced(handle, reader);
    handle = readEntityReference(in);
}

}  // namespace

void Entity::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        in.readInt(screenOffsets.left);
        in.readInt(screenOffsets.top);
        in.readInt(screenOffsets.right);
        in.readInt(screenOffsets.bottom);
        updateScreenExtents();
        in.readUShort(flags);
        std::uint8_t bound = 0;
        in.readByte(bound);
        float ignored = 0.0f;
        for (int i = 0; i < 9; ++i) in.readFloat(ignored);
        Vector3 position;
        in.readFloat(position.x);
        in.readFloat(position.y);
        in.readFloat(position.z);
        if (in.failed()) return;
        if (!placeable(position)) {
            reportWarning("game/entity/estream", __LINE__, "position out of range");
            // Nothing after a damaged frame can be trusted.
            in.setState(Stream::kFail);
            return;
        }
        setWorldPosition(position);
        placeAfterRead(*this, bound != 0);
        in.readString(displayName);
        in.readString(customName);
        in.readString(itemType);
        in.readString(tagName);
        in.readBool(broken);
        in.readInt(playerIndex);
        in.readString(spritePath);
        in.readUShort(sequenceIndex);
        in.readUShort(sequenceFrame);
        in.readUShort(sequenceDelay);
        in.readUShort(animationFrame);
        in.readSignedByte(animationRotation);
        for (TintEntry& tint : tints) readTint(in, tint);
        in.readFloat(nextEngineThink.writable());
        in.readInt64(nextGameThink.writable());
        in.readString(entPath);
        if (in.failed()) return;
        readReference(in, attached, ownHandle);
        spriteIndex = theWorld != nullptr ? theWorld->map.getSpriteId(spritePath) : 0;
        if (Sprite* sprite = currentSprite(); sprite != nullptr) {
            sequence = sprite->getSequence(sequenceIndex);
            settleRotation(*this);
        }
        const std::uint16_t storedIndex = sequenceIndex;
        const std::uint16_t storedFrame = sequenceFrame;
        const std::uint16_t storedDelay = sequenceDelay;
        const std::uint16_t storedAnimationFrame = animationFrame;
        const std::int8_t storedRotation = animationRotation;
        setSpriteKeepingSchedule(*this, spritePath);
        if (entityfiles::savedGameStreaming()) {
            // A continued game goes on with the sequence and frame it was saved at.
            setSequenceIndex(storedIndex);
            sequenceFrame = storedFrame;
            sequenceDelay = storedDelay;
            animationFrame = storedAnimationFrame;
            animationRotation = storedRotation;
            if (Sprite* sprite = currentSprite(); sprite != nullptr) sequence = sprite->getSequence(sequenceIndex);
        }
        readReference(in, trapLink, ownHandle);
        readReference(in, vehicle, ownHandle);
        return;
    }
    if (pair.output == nullptr) return;
    BOStream& out = *pair.output;
    out.writeInt(kBinaryVersion);
    out.writeInt(screenOffsets.left);
    out.writeInt(screenOffsets.top);
    out.writeInt(screenOffsets.right);
    out.writeInt(screenOffsets.bottom);
    out.writeUShort(flags);
    out.writeByte(footprint.isZero() ? 0 : 1);
    writeFrame(out, orientation, worldPosition());
    out.writeString(displayName);
    out.writeString(customName);
    out.writeString(itemType);
    out.writeString(tagName);
    out.writeBool(broken);
    out.writeInt(playerIndex);
    out.writeString(spritePath);
    out.writeUShort(sequenceIndex);
    out.writeUShort(sequenceFrame);
    out.writeUShort(sequenceDelay);
    out.writeUShort(animationFrame);
    out.writeSignedByte(animationRotation);
    for (const TintEntry& tint : tints) writeTint(out, tint);
    out.writeFloat(nextEngineThink);
    out.writeInt64(nextGameThink);
    out.writeString(entPath);
    entityfiles::writeReference(out, pair, attached);
    entityfiles::writeReference(out, pair, trapLink);
    entityfiles::writeReference(out, pair, vehicle);
}

// The chains are pushed here, around whatever form a class stores, so that
// a reference back to an entity being read or written is found by distance.
bool Entity::readBinary(BIStream& in) {
    const entityfiles::ChainScope<EntityHandle> chain(entityfiles::readChain(), ownHandle);
    EntityBinaryStream pair;
    pair.input = &in;
    pair.unnumbered = true;
    serialise(pair);
    return !in.failed();
}

bool Entity::writeBinary(BOStream& out, bool unnumbered) {
    const entityfiles::ChainScope<Entity*> chain(entityfiles::writeChain(), this);
    EntityBinaryStream pair;
    pair.output = &out;
    pair.unnumbered = unnumbered;
    pair.owner = ownHandle;
    serialise(pair);
    return !out.failed();
}

// ---- Blocks, checksums and copies ---------------------------------------------------------------

bool Entity::writeStreamBlock(BOStream& out) {
    writeStream(out, false);
    return true;
}

bool Entity::writeSyncState(BOStream& out) {
    out.writeFloat(worldPosition().x);
    out.writeFloat(worldPosition().y);
    out.writeFloat(worldPosition().z);
    out.writeString(spritePath);
    out.writeUShort(sequenceIndex);
    out.writeUShort(sequenceFrame);
    out.writeInt(playerIndex);
    out.writeInt(getStatus().hitPoints);
    return true;
}

bool Entity::writeFieldValues(BOStream& out) { return EntityStream::runValueWrite(*this, out); }

EntityHandle Entity::duplicate() {
    if (deleted) return EntityHandle();
    const entityfiles::FlagScope copying(entityfiles::duplicating(), true);
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    if (!writeStream(out, true)) return EntityHandle();
    const String bytes = file->text();
    Ref<RamFile> image = makeRef<RamFile>();
    image->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.length()));
    BIStream in(true, image.get());
    in.seek(0);
    Entity* copy = getClassType().create(true);
    if (copy == nullptr) return EntityHandle();
    if (!copy->readStream(in, true)) {
        copy->remove();
        return EntityHandle();
    }
    copy->uniqueId = MapObjectCore::newUniqueId();
    copy->templateApplied = templateApplied;
    // Reading may have filed the tag already (setTagName): filed once.
    if (!copy->tagName.empty()) copy->setTagName(copy->tagName);
    return copy->getHandle();
}

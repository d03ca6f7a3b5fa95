#pragma once
// One operation moves a field both ways through an entity's binary pair:
// read when the pair has an input, written otherwise.

#include <cstdint>
#include <type_traits>

#include "engine/math/Vector3.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/string/String.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"

namespace aibinary {

template <class T>
void transfer(EntityBinaryStream& pair, T& value) {
    if (pair.input != nullptr) {
        if constexpr (std::is_same_v<T, std::int32_t>) pair.input->readInt(value);
        if constexpr (std::is_same_v<T, float>) pair.input->readFloat(value);
        if constexpr (std::is_same_v<T, String>) pair.input->readString(value);
    } else {
        if constexpr (std::is_same_v<T, std::int32_t>) pair.output->writeInt(value);
        if constexpr (std::is_same_v<T, float>) pair.output->writeFloat(value);
        if constexpr (std::is_same_v<T, String>) pair.output->writeString(value);
    }
}

/// A flag travels as one byte; a failed read leaves it as it was.
inline void transferFlag(EntityBinaryStream& pair, bool& value) {
    if (pair.input != nullptr) {
        std::uint8_t b = 0;
        pair.input->readByte(b);
        if (!pair.input->failed()) value = b != 0;
    } else {
        pair.output->writeByte(value ? 1 : 0);
    }
}

/// A reference to another entity. Reading replaces the handle; only an owned
/// one (the brain's own character) has its old entity removed, never a target
/// or a controller someone else owns. An unnumbered write keeps only attached
/// entities.
inline void transferReference(EntityBinaryStream& pair, EntityHandle& handle, EntityHandle reader = EntityHandle(),
                              bool owned = false) {
    if (pair.input != nullptr) {
        if (pair.input->failed()) return;
        if (owned) entityfiles::removeReplaced(handle, reader);
        handle = readEntityReference(*pair.input);
        return;
    }
    EntityHandle written = handle;
    if (pair.unnumbered) {
        Entity* owner = pair.owner.peek();
        if (owner == nullptr || !owner->isAttached(written)) written = EntityHandle();
    }
    writeEntityReference(*pair.output, written, pair.unnumbered);
}

inline void writeHandle(BOStream& out, EntityHandle handle) {
    out.writeUShort(handle.index);
    out.writeUShort(handle.serial);
}

inline EntityHandle readHandle(BIStream& in) {
    EntityHandle handle;
    in.readUShort(handle.index);
    in.readUShort(handle.serial);
    return handle;
}

inline void writeVector(BOStream& out, const Vector3& v) {
    out.writeFloat(v.x);
    out.writeFloat(v.y);
    out.writeFloat(v.z);
}

inline Vector3 readVector(BIStream& in) {
    Vector3 v;
    in.readFloat(v.x);
    in.readFloat(v.y);
    in.readFloat(v.z);
    return v;
}

}  // namespace aibinary

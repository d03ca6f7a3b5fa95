#pragma once
// One operation moves a field both ways through an entity's binary pair:
// read when the pair has an input, written otherwise.

#include <cstdint>
#include <type_traits>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/string/String.h"
#include "game/entity/Entity.h"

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

}  // namespace aibinary

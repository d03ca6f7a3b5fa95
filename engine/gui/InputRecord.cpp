/*
 * Stores an input record on a stream and loads it back; both methods must name the same fields in
 * the same order and widths.
 */
#include "engine/gui/InputRecord.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

void InputRecord::write(BOStream& out) const {
    out.writeInt(kind).writeByte(key).writeByte(character).writeUShort(modifiers);
    out.writeInt(x).writeInt(y).writeInt(wheel).writeInt64(time);
}

bool InputRecord::read(BIStream& in) {
    in.readInt(kind).readByte(key).readByte(character).readUShort(modifiers);
    in.readInt(x).readInt(y).readInt(wheel).readInt64(time);
    return !in.failed();
}

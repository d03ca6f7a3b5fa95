// The door's field list and binary form.

#include <cmath>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityStream.h"
#include "game/entity/usable/Door.h"
#include "game/world/World.h"

// The binary record carries no field names, so the reads and the writes below must keep the same
// order and widths: a field added or moved on one side alone shifts everything after it. Usable's
// part comes before the door's own fields. The state name, the passable flag and the sensor's
// schedule are not in this form; describeFields carries them for saved games.
void Door::serialise(EntityBinaryStream& pair) {
    if (!streamVersion(pair, kBinaryVersion)) return;
    Usable::serialise(pair);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        std::uint8_t isOpen = 0, outwards = 0, isLocked = 0, isLockable = 0, closes = 0, sensor = 0, trap = 0,
                     breaks = 0, laser = 0;
        std::int32_t difficulty = 0, seconds = 0;
        float range = 0.0f;
        String sounds;
        in.readByte(isOpen);
        in.readByte(outwards);
        in.readByte(isLocked);
        in.readInt(difficulty);
        in.readByte(isLockable);
        in.readByte(closes);
        in.readByte(sensor);
        in.readFloat(range);
        in.readInt(seconds);
        in.readByte(trap);
        in.readByte(breaks);
        in.readByte(laser);
        in.readString(sounds);
        // A record cut short leaves the door as it was.
        if (in.failed()) return;
        // Flags travel as whole bytes, and any nonzero byte reads back as true.
        open = isOpen != 0;
        openOutwards = outwards != 0;
        locked = isLocked != 0;
        chanceToUnlock = difficulty;
        lockable = isLockable != 0;
        autoClose = closes != 0;
        sensorOpen = sensor != 0;
        // A NaN or infinite range falls back to 3.0, the same default the field list uses; a
        // finite value is taken unchanged, negative ones included.
        sensorRange = std::isfinite(range) ? range : 3.0f;
        timeOpen = seconds;
        trapDoor = trap != 0;
        canBreak = breaks != 0;
        laserDoor = laser != 0;
        soundType = sounds;
    } else {
        BOStream& out = *pair.output;
        out.writeByte(open ? 1 : 0);
        out.writeByte(openOutwards ? 1 : 0);
        out.writeByte(locked ? 1 : 0);
        out.writeInt(chanceToUnlock);
        out.writeByte(lockable ? 1 : 0);
        out.writeByte(autoClose ? 1 : 0);
        out.writeByte(sensorOpen ? 1 : 0);
        out.writeFloat(sensorRange);
        out.writeInt(timeOpen);
        out.writeByte(trapDoor ? 1 : 0);
        out.writeByte(canBreak ? 1 : 0);
        out.writeByte(laserDoor ? 1 : 0);
        out.writeString(soundType);
    }
    // Keeps the rule that a locked door is also lockable: a record with locked 1 and lockable 0
    // ends with both set.
    if (locked) lockable = true;
}

// One field list serves reading, writing and editing, with the stream's mode deciding which way
// each value moves. Usable's fields follow the door's here, the reverse of the order in serialise.
void Door::describeFields(EntityStream& s) {
    s.beginGroup("Door");
    s.beginSection("Door");
    s.transferBool("Is Open", open, false, KindBool, 3);
    s.transferBool("Open Outwards", openOutwards, false, KindBool, 3);
    s.transferBool("Is Locked", locked, false, KindBool, 3);
    s.transferInt("Chance to Unlock", chanceToUnlock, 0, KindInt, 3);
    s.transferBool("Is Lockable", lockable, false, KindBool, 3);
    s.transferBool("Auto Close", autoClose, false, KindBool, 3);
    s.transferBool("Sensor Open", sensorOpen, false, KindBool, 3);
    s.transferFloat("Sensor Range", sensorRange, 3.0f, KindFloat, 3);
    if (!std::isfinite(sensorRange)) sensorRange = 3.0f;
    s.transferInt("Time Open", timeOpen, 10, KindInt, 3);
    s.transferBool("Trap Door", trapDoor, false, KindBool, 2);
    s.transferBool("CanBreak", canBreak, false, KindBool, 2);
    s.transferBool("Laser Door", laserDoor, false, KindBool, 2);
    s.transferChoice("Type of sounds", soundType, soundSets().front().c_str(), soundSets(), 21 * 18 + 5, 2);
    // Repeated here because this path sets the two flags independently: clearing "Is Lockable" on
    // a door that is still locked has no lasting effect.
    if (locked) lockable = true;
    if (entityfiles::savedGameStreaming()) {
        // A continued game goes on with the move under way and the sensor's schedule.
        s.transferText("Door State", stateName, "", 0);
        s.transferBool("Door Passable", passable, false, KindBool, 0);
        s.transferFloat("Sensor Next Check", sensorNextCheck, 1.0f, KindFloat, 0);
        if (!std::isfinite(sensorNextCheck)) sensorNextCheck = 1.0f;
        if (s.mode == EntityStream::Read) resumeState = true;
    }
    Usable::describeFields(s);
    // The level editor shows an edited door's new state at once; a read or a write shows nothing.
    if (s.mode == EntityStream::Apply && theWorld != nullptr && theWorld->editorOpen != 0) start();
}

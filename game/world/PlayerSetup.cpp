/*
 * Reads and writes the tagged records of a setup entry, a team and a squad group, and moves
 * selections between handle lists and the entities' marked flag. The read methods check the tag
 * before taking any field, then follow the order in which write puts them. A group is stored as
 * one byte per squad position, not as handles, so its meaning depends on the squad's order. Groups
 * and selections share one handle test, which needs theWorld to exist.
 */
#include "game/world/PlayerSetup.h"

#include <algorithm>
#include <cstring>

#include "common/ToolBarValues.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/Entity.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

// Live means only that the handle has a nonzero index and does not lead to the null entity; a dead
// entity still passes, so callers add isAlive where that matters. The entity is set even when the
// answer is false.
bool lookUpLive(EntityHandle handle, Entity*& entity) {
    entity = theWorld->lookup(handle);
    return handle.index != 0 && entity != theWorld->getNullEntity();
}

}  // namespace

// ---- PlayerInfoHeader -------------------------------------------------------

String PlayerInfoHeader::nameText() const {
    // A name that fills all 32 bytes has no NUL; the search then stops at the end of the array and
    // the whole array is the name.
    const auto end = std::find(name.begin(), name.end(), '\0');
    return String(name.data(), static_cast<std::uint32_t>(end - name.begin()));
}

void PlayerInfoHeader::setName(const String& text) {
    name.fill('\0');
    std::memcpy(name.data(), text.c_str(), std::min<std::size_t>(text.length(), kNameBytes));
}

bool PlayerInfoHeader::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != "<PInfoH>") return false;
    in.readByte(inUse).readByte(setupByte1).readByte(setupByte3).readByte(slot).readByte(viewFlag);
    in.readUInt(networkId).readInt(colourIndex).readUShort(team);
    // Read into a local first, so the old name is replaced only when this and the reads before it
    // succeeded.
    std::array<char, kNameBytes> readName{};
    in.read(readName.data(), kNameBytes);
    if (!in.failed()) name = readName;
    // Teams are 0..8; a larger number would index past the relation tables.
    if (team > 8) team = 0;
    inUse = 0;
    return !in.failed();
}

// The stream has slot before viewFlag, the reverse of their places in the 55-byte entry, and read
// must match it. setupByte2, observer, setupBytes5to6 and leaveWord are not stored, so reading
// leaves them as they were.
bool PlayerInfoHeader::write(BOStream& out) const {
    StreamHeader(String("<PInfoH>"), kVersion).write(out);
    out.writeByte(inUse).writeByte(setupByte1).writeByte(setupByte3).writeByte(slot).writeByte(viewFlag);
    out.writeUInt(networkId).writeInt(colourIndex).writeUShort(team);
    out.write(name.data(), kNameBytes);
    return !out.failed();
}

// ---- Team -------------------------------------------------------------------

void Team::clear() {
    name = String();
    mpEnabled = 1;
    points = 0;
    unusedWord = 0;
    won = 0;
    storedWord = 0;
}

bool Team::read(BIStream& in) {
    // Cleared before the tag is checked: a wrong tag leaves an empty team, and a version 1 record,
    // which has no storedWord, leaves 0 there.
    clear();
    StreamHeader header;
    header.read(in);
    if (header.tag != "<Team>") return false;
    in.readString(name).readByte(mpEnabled);
    if (header.version >= 2) in.readInt(storedWord);
    return !in.failed();
}

bool Team::write(BOStream& out) const {
    StreamHeader(String("<Team>"), kVersion).write(out);
    out.writeString(name).writeByte(mpEnabled).writeInt(storedWord);
    return !out.failed();
}

std::int32_t Team::getQuantity(const QuantityType& q, const Zone& zone) const {
    if (theWorld == nullptr) return 0;
    // The number comes from the address, so this works only on an element of the World's teams,
    // not on a copy. The third element gives 2 and counts the players whose info.team is 2.
    const auto number = static_cast<std::size_t>(this - theWorld->teams.data());
    std::int32_t sum = 0;
    std::int32_t counted = 0;
    for (Player& player : theWorld->players) {
        if (player.info.team != number) continue;
        sum += player.getQuantity(q, zone);
        ++counted;
    }
    if (counted == 0) return 0;
    // Whole-number division: two players with 50 and 75 hit points give 125 / 2 = 62.
    return q.second == "hitPoints" ? sum / counted : sum;
}

String Team::getDisplayName() const {
    if (theWorld == nullptr) return name;
    const String text = theWorld->speechTexts.Find(name);
    return text.empty() ? name : text;
}

// ---- SquadGroup -------------------------------------------------------------

bool SquadGroup::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != "<Group Header>") return false;
    std::uint32_t n = 0;
    in.readUInt(n);
    // The count is checked before it sizes the vector, and a bad one also fails the stream itself.
    if (in.failed() || !streamlimits::countFits(in, n, 1, kMaxMask)) {
        in.setState(Stream::kFail);
        return false;
    }
    storedMask.assign(n, 0);
    if (n != 0) in.read(storedMask.data(), n);
    std::uint8_t byte = 0;
    // Version 2 has one more byte after the mask; it is read only to leave the stream at the
    // record's end.
    if (header.version == 2) in.readByte(byte);
    if (in.failed()) storedMask.clear();
    return !in.failed();
}

bool SquadGroup::write(BOStream& out, const Player& player) {
    if (player.squad.empty()) {
        // Nobody spawned: the level is written back with the groups it was read with.
        StreamHeader(String("<Group Header>"), kVersion).write(out);
        out.writeUInt(static_cast<std::uint32_t>(storedMask.size()));
        if (!storedMask.empty()) out.write(storedMask.data(), static_cast<std::int32_t>(storedMask.size()));
        return !out.failed();
    }
    // Members that are dead or gone still take a place, as 0, so positions keep matching the
    // squad. For a squad A, B, C, D and a group of B and D, the mask is 0, 1, 0, 1; with B dead it
    // is 0, 0, 0, 1.
    mask.clear();
    for (EntityHandle member : player.squad) {
        Entity* entity = nullptr;
        const bool belongs = lookUpLive(member, entity) && entity->isAlive() &&
                             std::find(members.begin(), members.end(), member) != members.end();
        mask.push_back(belongs ? 1 : 0);
    }
    StreamHeader(String("<Group Header>"), kVersion).write(out);
    out.writeUInt(static_cast<std::uint32_t>(mask.size()));
    if (!mask.empty()) out.write(mask.data(), static_cast<std::int32_t>(mask.size()));
    return !out.failed();
}

void SquadGroup::rebuildFromMask(const Player& player) {
    for (std::size_t i = 0; i < mask.size(); ++i) {
        // Works from mask, not from the storedMask that read fills, and the squad must already
        // stand in the order the mask was made for.
        if (mask[i] != 0) members.push_back(player.getMemberHandle(static_cast<std::int32_t>(i)));
    }
}

// ---- Selections ---------------------------------------------------------------

void addSelectedMembers(EntityHandleList& list, const Player& player) {
    list.clear();
    for (EntityHandle member : player.squad) {
        Entity* entity = nullptr;
        if (lookUpLive(member, entity) && (entity->mapFlags & MapObject::kMarked) != 0) list.push_back(member);
    }
}

bool selectOnly(const EntityHandleList& list, Player& player) {
    const auto alive = [](EntityHandle handle, Entity*& entity) {
        return lookUpLive(handle, entity) && entity->isAlive();
    };
    Entity* entity = nullptr;
    // Tested before clearSelection, so a list without a living entity leaves the present selection
    // alone.
    if (std::none_of(list.begin(), list.end(), [&](EntityHandle h) { return alive(h, entity); })) return false;
    player.clearSelection();
    for (EntityHandle handle : list) {
        if (!alive(handle, entity)) continue;
        entity->mapFlags = static_cast<std::uint8_t>(entity->mapFlags | MapObject::kMarked);
        entity->changeStamp = theWorld->nextChangeStamp();
    }
    return true;
}

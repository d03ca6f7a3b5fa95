/*
 * Gives access to a character's status record by entry name, limits it to the current attributes,
 * describes it to an entity stream and stores it in binary form. A name is first turned into its
 * position in statusNames, and that position selects the integer field to read or change; action
 * points are handled apart because they are a float. The binary writer and reader list the same
 * fields in the same order and must be changed together. Adding to an entry applies no attribute
 * limits; that happens only in clampToAttributes().
 */
#include "game/core/ActorStatus.h"

#include <algorithm>

#include "engine/math/Saturate.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/CoreInternal.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityStream.h"

// The order is fixed by kActionPoints and the case numbers in intEntry(): moving or inserting a
// name without changing both would make names reach the wrong fields. The level-up marker has no
// name here.
const char* const ActorStatus::statusNames[kNameCount] = {"hitPoints",   "bandageLevel",  "actionPoints",
                                                          "radPoints",   "radLevel",      "poisonPoints",
                                                          "poisonLevel", "overdosePoints"};

namespace {

using coreinternal::kEditorFlags;

// Position of "actionPoints" in statusNames.
constexpr int kActionPoints = 2;

int statusIndex(const String& name) {
    for (int i = 0; i < ActorStatus::kNameCount; ++i) {
        if (name == ActorStatus::statusNames[i]) return i;
    }
    // Matches neither kActionPoints nor a case in intEntry(), so unknown names need no test of
    // their own in the callers.
    return -1;
}

/// The int entry of a name index; null for the action points and unknown names.
template <typename Status>
auto intEntry(Status& s, int index) -> decltype(&s.hitPoints) {
    // The template lets one switch serve both callers: from the const getValue() the result points
    // to const, from addToValue() it is writable. Index 2 has no case because a float cannot be
    // returned through an integer pointer.
    switch (index) {
        case 0:
            return &s.hitPoints;
        case 1:
            return &s.bandageLevel;
        case 3:
            return &s.radPoints;
        case 4:
            return &s.radLevel;
        case 5:
            return &s.poisonPoints;
        case 6:
            return &s.poisonLevel;
        case 7:
            return &s.overdosePoints;
        default:
            return nullptr;
    }
}

}  // namespace

void ActorStatus::listNames(std::vector<String>& list) {
    list.clear();
    for (const char* name : statusNames) list.emplace_back(name);
}

std::int32_t ActorStatus::getValue(const String& name) const {
    const int i = statusIndex(name);
    if (i == kActionPoints) return saturateFloatToInt32(actionPoints);
    const std::int32_t* entry = intEntry(*this, i);
    return entry != nullptr ? *entry : 0;
}

void ActorStatus::addToValue(const String& name, std::int32_t amount) {
    const int i = statusIndex(name);
    if (i == kActionPoints) {
        actionPoints += static_cast<float>(amount);
        return;
    }
    // The sum is formed in 64 bits, so 2147483647 + 1 reaches the saturating conversion as
    // 2147483648 instead of overflowing first.
    if (std::int32_t* entry = intEntry(*this, i); entry != nullptr) {
        *entry = saturateToInt32(static_cast<std::int64_t>(*entry) + amount);
    }
}

// Hit points, action points and the radiation level have only an upper limit here, so negative
// values stay. The bandage level is held to 0 to 3 (5 becomes 3, -1 becomes 0), and overdose
// points only get a floor of 0. The remaining fields are not touched.
void ActorStatus::clampToAttributes(const Attributes& current) {
    hitPoints = std::min(hitPoints, current.derived[Derived::MaxHitPoints]);
    bandageLevel = std::max(std::min(bandageLevel, 3), 0);
    actionPoints = std::min(actionPoints, static_cast<float>(current.derived[Derived::MaxActionPoints]));
    radLevel = std::min(radLevel, 5);
    if (overdosePoints < 0) overdosePoints = 0;
}

void ActorStatus::describeFields(EntityStream& stream) {
    stream.beginSection("ActorStatus");
    stream.transferInt("hitPoints", hitPoints, 0, KindInt, kEditorFlags);
    stream.transferInt("bandageLevel", bandageLevel, 0, KindInt, kEditorFlags);
    stream.transferFloat("actionPoints", actionPoints, 0.0f, KindFloat, kEditorFlags);
    stream.transferInt("radPoints", radPoints, 0, KindInt, kEditorFlags);
    stream.transferInt("radLevel", radLevel, 0, KindInt, kEditorFlags);
    stream.transferInt("poisonPoints", poisonPoints, 0, KindInt, kEditorFlags);
    stream.transferInt("poisonLevel", poisonLevel, 0, KindInt, kEditorFlags);
    // The stream sees the marker byte as a bool. It is written back only when its truth value
    // changed, so a marker of 2 that is still true afterwards stays 2 and does not become 1.
    bool gone = goneUpLevel != 0;
    stream.transferBool("goneUpLevel", gone, false, KindBool, kEditorFlags);
    if (gone != (goneUpLevel != 0)) goneUpLevel = gone ? 1 : 0;
}

BOStream& writeActorStatus(BOStream& out, const ActorStatus& status) {
    // The leading 1 is the version that readActorStatus() reads first. With the seven fields after
    // it that makes eight values of four bytes, and the marker byte brings the total to 33.
    out.writeInt(1);
    out.writeInt(status.hitPoints);
    out.writeInt(status.bandageLevel);
    out.writeFloat(status.actionPoints);
    out.writeInt(status.radPoints);
    out.writeInt(status.radLevel);
    out.writeInt(status.poisonPoints);
    out.writeInt(status.poisonLevel);
    out.writeByte(status.goneUpLevel);
    return out;
}

BIStream& readActorStatus(BIStream& in, ActorStatus& status) {
    std::int32_t version = 0;
    // Reading the version moves past its four bytes; the value selects nothing, and the same
    // layout is read whatever it is.
    in.readInt(version);
    in.readInt(status.hitPoints);
    in.readInt(status.bandageLevel);
    in.readFloat(status.actionPoints);
    in.readInt(status.radPoints);
    in.readInt(status.radLevel);
    in.readInt(status.poisonPoints);
    in.readInt(status.poisonLevel);
    in.readByte(status.goneUpLevel);
    return in;
}

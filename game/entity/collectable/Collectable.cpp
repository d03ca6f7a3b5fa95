// The item base's class object, defaults and stored forms.

#include "game/entity/collectable/Collectable.h"

#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/CollectableInternal.h"

namespace {

using collectableinternal::kPassedOver;

/// Items whose display name gives them a fixed tag the missions look for.
const char* const kTaggedItems[] = {"mis23_Locket", "m12_generalsLetter"};

using collectableinternal::readFlag;

}  // namespace

Entity* Collectable::ClassTypeCollectable::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Collectable::ClassTypeCollectable::getClassName() { return String("Collectable"); }
// A plain item is not offered by the level editor; its kinds are.
std::int32_t Collectable::ClassTypeCollectable::getClassFlags() { return 0; }

Collectable::ClassTypeCollectable& Collectable::classType() {
    static ClassTypeCollectable type;
    return type;
}

Collectable* Collectable::createUnregistered() { return createOfClass<Collectable>(classType(), false); }
Collectable* Collectable::createRegistered() { return createOfClass<Collectable>(classType(), true); }

Collectable::Collectable() { className = String("Collectable"); }

Collectable::~Collectable() = default;

void Collectable::initDefaults() {
    Entity::initDefaults();
    flags = static_cast<std::uint16_t>(flags | kPassedOver);
    count = 1;
    nlCount = 0;
    lootable = true;
    weight = 0.0f;
    valueBase = 0;
    rankRequirement = 0;
    removable = true;
    unique = false;
    effectApplied = false;
    effectAdded = false;
    removeOnExit = false;
}

// ---- Keyed fields ---------------------------------------------------------------------------

void Collectable::describeFields(EntityStream& s) {
    Entity::describeFields(s);
    s.beginSection("Collectable");
    s.transferInt("Count", count.edit(), 1, KindInt, 3);
    // Loaded files and templates never carry the unlisted part; a duplicate
    // and a saved game, which continues where it stopped, do.
    if (s.mode != EntityStream::Read || entityfiles::duplicating() || entityfiles::savedGameStreaming()) {
        s.transferInt("NLCount", nlCount.edit(), 0, KindInt, 0);
    }
    s.transferFloat("Weight", weight.edit(), 0.0f, KindFloat, 2);
    s.transferInt("ValueBase", valueBase, 0, KindInt, 2);
    s.transferBool("CanBeRemoved", removable, true, KindBool, 0);
    s.transferBool("BeenApplied", effectApplied, false, KindBool, 0);
    // Whether the effect is counted on the wearer: a saved game's alone.
    if (entityfiles::savedGameStreaming()) s.transferBool("Effect added", effectAdded, false, KindBool, 0);
    s.transferBool("Unique", unique, false, KindBool, 0);
    s.transferInt("RankReq", rankRequirement, 0, KindInt, 2);
    s.transferBool("Lootable", lootable, true, KindBool, 2);
    s.transferBool("Remove on Exit", removeOnExit, false, KindBool, 2);
    s.beginGroup("Requirements");
    s.transferStruct("Requirements", &requirements, true);
    s.beginGroup("Effect");
    s.transferStruct("Effect", &effect, true);
    settleAfterTransfer();
    // The fields above were lent out in place: their change counts from here.
    helditems::touch();
}

void Collectable::settleAfterTransfer() {
    for (const char* name : kTaggedItems) {
        if (displayName == name && tagName != name) setTagName(String(name));
    }
    flags = static_cast<std::uint16_t>(flags | kPassedOver);
}

// ---- Binary form ----------------------------------------------------------------------------

bool Collectable::streamClassVersion(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        std::int32_t version = 0;
        in.readInt(version);
        if (in.failed()) return false;
        if (version != kBinaryVersion) {
            reportWarning("game/entity/estream", 328, "incorrect version");
            // What follows is another layout: nothing after it can be read.
            in.setState(Stream::kFail);
            return false;
        }
        return true;
    }
    if (pair.output == nullptr) return false;
    pair.output->writeInt(kBinaryVersion);
    return true;
}

void Collectable::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Entity::serialise(pair);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        in.readInt(count.edit());
        in.readInt(nlCount.edit());
        in.readFloat(weight.edit());
        in.readInt(valueBase);
        readFlag(in, removable);
        readFlag(in, effectApplied);
        readFlag(in, unique);
        in.readInt(rankRequirement);
        readFlag(in, lootable);
        readAttributes(in, requirements);
        readAttributes(in, effect);
        if (entityfiles::savedGameStreaming()) readFlag(in, effectAdded);
        flags = static_cast<std::uint16_t>(flags | kPassedOver);
        return;
    }
    BOStream& out = *pair.output;
    out.writeInt(count.get());
    out.writeInt(nlCount.get());
    out.writeFloat(weight.get());
    out.writeInt(valueBase);
    out.writeByte(removable ? 1 : 0);
    out.writeByte(effectApplied ? 1 : 0);
    out.writeByte(unique ? 1 : 0);
    out.writeInt(rankRequirement);
    out.writeByte(lootable ? 1 : 0);
    writeAttributes(out, requirements);
    writeAttributes(out, effect);
    // The item's layout ends with the effect; a saved game adds whether it is counted.
    if (entityfiles::savedGameStreaming()) out.writeByte(effectAdded ? 1 : 0);
    flags = static_cast<std::uint16_t>(flags | kPassedOver);
}

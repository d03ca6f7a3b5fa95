// The consumable's class object, defaults and stored forms. Its use and its
// stages are in ConsumableUse.cpp.

#include "game/entity/collectable/Consumable.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/CollectableInternal.h"

namespace {

// Gives a consumable its defaults and moves its fields through two stored forms, one keyed by name
// and one binary. The keyed form takes the names of each stage's fields from a table that runs
// parallel to the stages array, so one loop serves all of them. The binary form has no names and
// depends on reading and writing in the same order. Both forms call the Collectable version for
// the fields every item has, and both carry the running stage and the addicted flag.
struct StageKeys {
    const char* section;
    const char* enabled;
    const char* duration;
    const char* durationType;
    /// Each stage's own multiplier: the shared "Multiplier" key holds one value only.
    const char* multiplier;
    const char* group;
    const char* status;
};

// The rows follow StageIndex, because describeFields uses one index for this table and for the
// stages array. The texts are the stored keys themselves: changing one means that values saved
// under the old text are no longer found.
const StageKeys kStageKeys[Consumable::kStageCount] = {
    {"Effect[0]", "Effect[0] Enabled", "Effect[0] Duration", "Effect[0] Duration Type", "Effect[0] Multiplier",
     "Primary Effect", "Primary Status Effect"},
    {"Effect[1]", "Effect[1] Enabled", "Effect[1] Duration", "Effect[1] Duration Type", "Effect[1] Multiplier",
     "Secondary Effect", "Secondary Status Effect"},
    {"Effect[2]", "Effect[2] Enabled", "Effect[2] Duration", "Effect[2] Duration Type", "Effect[2] Multiplier",
     "Final Effect", "Final Status Effect"},
    {"Addiction", "Addiction Enabled", "Addiction Duration", "Addiction Duration Type", "Addiction Multiplier",
     "Addiction Effect", "Addiction Status Effect"},
};

// The list is filled on the first call and then kept, so the returned reference stays valid for
// later callers.
const std::vector<String>& statusChoices() {
    static const std::vector<String> names = [] {
        std::vector<String> list;
        ActorStatus::listNames(list);
        return list;
    }();
    return names;
}

// stageSeconds compares with the exact text "Minutes", so that choice must keep its spelling here
// and there.
const std::vector<String>& durationUnits() {
    static const std::vector<String> units{"Minutes", "Hours"};
    return units;
}

using collectableinternal::readFlag;

}  // namespace

Entity* Consumable::ClassTypeConsumable::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Consumable::ClassTypeConsumable::getClassName() { return String("Consumable"); }
std::int32_t Consumable::ClassTypeConsumable::getClassFlags() { return kPlaceable; }

Consumable::ClassTypeConsumable& Consumable::classType() {
    static ClassTypeConsumable type;
    return type;
}

Consumable* Consumable::createUnregistered() { return createOfClass<Consumable>(classType(), false); }
Consumable* Consumable::createRegistered() { return createOfClass<Consumable>(classType(), true); }

Consumable::Consumable() { className = String("Consumable"); }

void Consumable::initDefaults() {
    Collectable::initDefaults();
    effectedAttribute = "hitPoints";
    minimum = 0;
    maximum = 0;
    category = "chems";
    overdosePoints = 0;
    // A fresh Stage is enabled, lasts 0 minutes and has multiplier 1, which also wipes a
    // multiplier changed by an earlier use. The addiction stage starts enabled too; it is the
    // addicted flag that holds it back.
    for (Stage& stage : stages) stage = Stage();
    chanceOfAddiction = 0;
    addicted = false;
    state = 0;
}

void Consumable::collectAttached(EntityHandleList&) {}

// ---- Keyed fields ---------------------------------------------------------------------------

void Consumable::describeFields(EntityStream& s) {
    s.beginGroup("Consumable");
    s.beginSection("Random Effects");
    s.transferInt("Minimum", minimum, 0, KindInt, 2);
    s.transferInt("Maximum", maximum, 0, KindInt, 2);
    s.transferChoice("Effected Attribute", effectedAttribute, "hitPoints", statusChoices(), 18 * 8 + 5, 2);
    s.beginSection("Consumable");
    s.transferInt("State", state, 0, KindInt, 0);
    s.transferInt("Overdose Points", overdosePoints, 0, KindInt, 2);
    s.transferText("Category", category, "chems", 2);
    // Values at their default are not written: a file holds stage keys when
    // any stage's multiplier differs, and only older files hold the shared
    // key alone.
    bool stageKeys = s.mode != EntityStream::Read;
    // One stage key found is enough to switch all stages to their own keys. A file holding only
    // "Effect[1] Multiplier" therefore leaves the other three at the default 1.0 instead of
    // sending them to the shared key.
    for (const StageKeys& keys : kStageKeys) stageKeys = stageKeys || s.findKey(keys.multiplier) != nullptr;
    for (std::int32_t i = 0; i < kStageCount; ++i) {
        Stage& stage = stages[static_cast<std::size_t>(i)];
        const StageKeys& keys = kStageKeys[i];
        s.beginSection(keys.section);
        s.transferBool(keys.enabled, stage.enabled, true, KindBool, 2);
        s.transferInt(keys.duration, stage.duration, 0, KindInt, 2);
        s.transferChoice(keys.durationType, stage.durationUnit, "Minutes", durationUnits(), 40, 2);
        if (!stageKeys) {
            // Every stage reads the same shared value here, so an older file's 2.0 applies to all
            // four.
            s.transferFloat("Multiplier", stage.multiplier, 1.0f, KindFloat, 0);
        } else {
            s.transferFloat(keys.multiplier, stage.multiplier, 1.0f, KindFloat, 0);
            // Outside reading, the first stage's multiplier also goes out under the shared key. A
            // reader that finds any stage key ignores this second copy.
            if (i == Primary && s.mode != EntityStream::Read) {
                s.transferFloat("Multiplier", stage.multiplier, 1.0f, KindFloat, 0);
            }
        }
    }
    s.transferInt("ChanceOfAddiction", chanceOfAddiction, 0, KindInt, 2);
    s.transferBool("Addicted", addicted, false, KindBool, 0);
    // The item's own fields come between the stage settings and the stage structures, whereas
    // serialise handles them first.
    Collectable::describeFields(s);
    for (std::int32_t i = 0; i < kStageCount; ++i) {
        Stage& stage = stages[static_cast<std::size_t>(i)];
        const StageKeys& keys = kStageKeys[i];
        s.beginGroup(keys.group);
        s.transferStruct(keys.group, &stage.modifiers, true);
        s.transferStruct(keys.status, &stage.statusChange, true);
    }
}

// ---- Binary form ----------------------------------------------------------------------------

void Consumable::serialise(EntityBinaryStream& pair) {
    // Each class level has its own version number, so a consumable's block starts with two: this
    // one, then the one Collectable::serialise handles. Past this check, one of the two streams is
    // known to be set.
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        // Collectable::serialise returns nothing, so a failure inside it shows only in the
        // stream's state.
        if (in.failed()) return;
        in.readInt(minimum);
        in.readInt(maximum);
        in.readString(effectedAttribute);
        in.readString(category);
        in.readInt(state);
        in.readInt(overdosePoints);
        for (Stage& stage : stages) {
            readFlag(in, stage.enabled);
            in.readInt(stage.duration);
            in.readString(stage.durationUnit);
            in.readFloat(stage.multiplier);
            readAttributes(in, stage.modifiers);
            readActorStatus(in, stage.statusChange);
        }
        in.readInt(chanceOfAddiction);
        readFlag(in, addicted);
        return;
    }
    BOStream& out = *pair.output;
    // These writes must match the reads above in order and type, since nothing in the data marks
    // where a field begins. Changing the layout also calls for a new version number, and
    // kBinaryVersion is shared with the base class.
    out.writeInt(minimum);
    out.writeInt(maximum);
    out.writeString(effectedAttribute);
    out.writeString(category);
    out.writeInt(state);
    out.writeInt(overdosePoints);
    for (const Stage& stage : stages) {
        out.writeByte(stage.enabled ? 1 : 0);
        out.writeInt(stage.duration);
        out.writeString(stage.durationUnit);
        out.writeFloat(stage.multiplier);
        writeAttributes(out, stage.modifiers);
        writeActorStatus(out, stage.statusChange);
    }
    out.writeInt(chanceOfAddiction);
    out.writeByte(addicted ? 1 : 0);
}

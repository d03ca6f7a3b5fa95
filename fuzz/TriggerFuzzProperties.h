#pragma once
// Trigger properties for the trigger fuzz targets and their seeds: one action
// and one condition that declare a field of every kind trigger properties
// use, so damaged blocks reach every field reader.

#include <cstring>

#include "engine/string/String.h"
#include "fuzz/FuzzInput.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/EntityStream.h"
#include "script/TriggerProperty.h"

namespace triggerfuzz {

class EveryKindAction : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override {
        TriggerAction::describeFields(stream);
        stream.transferInt("Count", count, 0, KindInt, 2);
        stream.transferText("Text", text, "", 2);
        stream.transferChoice("Choice", choice, "first", {}, 0, 2);
        stream.transferColor("Colour", colour, ColorVector(1.0f, 1.0f, 1.0f), 2);
        stream.transferPlayer("Player", player, PlayerSelection{}, KindPlayer, 2);
        stream.transferQualifiedNumber("Number", number, QualifiedNumber{}, KindQualifiedNumber, 2);
        stream.transferEntityName("Unit", unit, "", 2);
        stream.transferQuantityType("Quantity", quantity, QuantityType{}, 2);
        stream.transferZoneName("Zone", zone, "Anywhere", 2);
        stream.transferSetModifier("Modifier", modifier, StatModifier{}, 2);
        stream.transferKind26Text("File", file, "", 2);
    }
    String getName() override { return String("Fuzz Every Kind"); }
    TriggerProperty* clone() override { return new EveryKindAction(); }

    std::int32_t count = 0;
    String text;
    String choice = "first";
    ColorVector colour{1.0f, 1.0f, 1.0f};
    PlayerSelection player;
    QualifiedNumber number;
    String unit;
    QuantityType quantity;
    String zone = "Anywhere";
    StatModifier modifier;
    String file;
};

class FlagCondition : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override {
        stream.transferBool("Flag", flag, false, KindBool, 2);
        stream.transferFloat("Seconds", seconds, 1.0f, KindFloat, 2);
        // A field declared only for some values, as several conditions do.
        if (flag) stream.transferInt("Only when set", extra, 0, KindInt, 2);
    }
    String getName() override { return String("Fuzz Flag"); }
    TriggerProperty* clone() override { return new FlagCondition(); }

    bool flag = false;
    float seconds = 1.0f;
    std::int32_t extra = 0;
};

/// The program's classes, then the two above, once.
inline void registerFuzzProperties() {
    static bool done = false;
    registerTriggerProperties();
    if (done) return;
    done = true;
    registerTriggerProperty(new EveryKindAction());
    registerTriggerProperty(new FlagCondition());
}

/// What each trigger fuzz input starts with: warnings silenced, the entity
/// classes and the trigger properties (with the two above) registered.
inline void setUpTarget() {
    fuzzinput::silenceWarnings();
    registerEntityClasses();
    registerFuzzProperties();
}

/// Whether two written blocks are the same bytes.
inline bool sameBytes(const String& a, const String& b) {
    return a.length() == b.length() && std::memcmp(a.c_str(), b.c_str(), a.length()) == 0;
}

}  // namespace triggerfuzz

/*
 * Lets a character work the entities that carry the switch's tag, and adds a variant that demands
 * a science roll first. A use enters through getDefaultAction(), passes admitUser(), is relayed to
 * the targets and then flips the on flag with its sound and sequence. ScienceSwitch wraps that
 * path: applySkill() opens it through scienceApplied for one call, the roll follows, and the base
 * does the relaying. While relaying is set, a switch turns away uses that come back to it. For
 * ScienceSwitch the sequence name is state as well, since isAlive() reads it.
 */
#include "game/entity/usable/Switch.h"

#include <algorithm>

#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/combat/ChanceRoll.h"
#include "game/entity/usable/UsableInternal.h"
#include "game/world/World.h"

namespace {

using usableinternal::kSoundPreset;

}  // namespace

// ---- Switch -------------------------------------------------------------------------------

Entity* Switch::ClassTypeSwitch::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Switch::ClassTypeSwitch::getClassName() { return String("Switch"); }
std::int32_t Switch::ClassTypeSwitch::getClassFlags() { return kPlaceable; }

Switch::ClassTypeSwitch& Switch::classType() {
    static ClassTypeSwitch type;
    return type;
}

Switch* Switch::createUnregistered() { return createOfClass<Switch>(classType(), false); }
Switch* Switch::createRegistered() { return createOfClass<Switch>(classType(), true); }

const std::vector<String>& Switch::soundTypes() {
    // The first entry has to stay "none", because initDefaults() takes front() to make a new
    // switch silent.
    static const std::vector<String> types = {"none",          "terminalAccess", "switchLever",      "switchButton",
                                              "consoleBeep",   "machineHum",     "generatorStart",   "pumpValve",
                                              "relayClick",    "computerBank",   "fanMotor",         "hydraulicPress",
                                              "elevatorPanel", "alarmPanel",     "forceFieldControl"};
    return types;
}

Switch::Switch() { className = String("Switch"); }

void Switch::initDefaults() {
    Usable::initDefaults();
    mapFlags = static_cast<std::uint8_t>(mapFlags | kAlwaysVisibleOnceSeen);
    on = false;
    keyTagName = String();
    brainExtractor = false;
    // The entity default names no set of ours: a new switch is silent.
    itemType = soundTypes().front();
    relaying = false;
}

// Expiry goes straight to the closed pose, with no sound, no closing sequence and no relay to the
// targets.
void Switch::onExpired() {
    setSequence(String("Closed"));
    on = false;
}

// The moving sequences settle into their resting pose; other names are left as they are.
void Switch::onSequenceFinished() {
    if (sequenceName == "Closing") setSequence(String("Closed"));
    if (sequenceName == "Opening") setSequence(String("Opened"));
}

void Switch::think() { advanceAnimation(); }

void Switch::playSoundEvent(std::int32_t event) {
    if (event != kSwitchedOn && event != kSwitchedOff) return;
    const String type = soundType();
    if (type.empty() || type == "none") return;
    const bool terminal = type == kTerminalAccess;
    // The type "switchLever" gives "sound/game/switchLeverOpen.wav" when switched on and
    // "sound/game/switchLeverClose.wav" when switched off; the kTerminalAccess type ends in
    // Granted and Denied instead.
    const char* suffix = event == kSwitchedOn ? (terminal ? "Granted" : "Open") : (terminal ? "Denied" : "Close");
    actorSoundOutput().play3D(entityVoiceKey(ownHandle), String("sound/game/") + type + suffix + ".wav",
                              worldPosition(), false, kSoundPreset);
}

ActionResult Switch::getDefaultAction(EntityHandle user, std::int32_t) { return useSwitch(user); }

// Returns null with the refusal already in result, which the callers pass back as it is. The order
// decides which code is seen: a user out of reach of a switch without a tag gets kOutOfReach, not
// kNothingToDo.
Actor* Switch::admitUser(EntityHandle user, ActionResult& result) {
    if (relaying) {
        // Passed back by a switch this one is working: it toggles once per
        // use, and a science switch makes no second roll.
        result.code = kNothingToDo;
        return nullptr;
    }
    Entity* character = liveEntity(user);
    auto* actor = character != nullptr && character->isActor() ? dynamic_cast<Actor*>(character) : nullptr;
    if (actor == nullptr) {
        result.code = kNotACharacter;
        return nullptr;
    }
    if (!actor->isWithinReach(ownHandle)) {
        result.code = kOutOfReach;
        return nullptr;
    }
    if (tagName.empty()) {
        result.code = kNothingToDo;
        return nullptr;
    }
    return actor;
}

ActionResult Switch::useSwitch(EntityHandle user) {
    ActionResult result = freshResult();
    Actor* actor = admitUser(user, result);
    if (actor == nullptr) return result;
    // Checked here, so a science switch looks for the key only after its roll has succeeded.
    if (!keyTagName.empty() && !actor->hasItemNamed(keyTagName)) {
        result.reason = String("needKey");
        result.code = kRefused;
        return result;
    }
    EntityHandleList targets;
    if (theWorld != nullptr) theWorld->tagIndex.findAll(tagName, targets);
    // Without a world the list stays empty and the use ends here too. The switch does not flip
    // when nothing carries its tag.
    if (targets.empty()) {
        reportWarning("game/entity/usable/switch", 63, "Found nothing to activate");
        result.code = kNotACharacter;
        return result;
    }
    // Stops loops: if A and B target each other and B admits the user, A works B, B works A back,
    // and A answers kNothingToDo, so each flips once. It must be cleared after the loop, or the
    // switch would refuse later uses.
    relaying = true;
    for (const EntityHandle& handle : targets) {
        if (handle == ownHandle) continue;
        // A target's use may delete others: each is looked up afresh.
        Entity* target = liveEntity(handle);
        if (target == nullptr || target->isKey()) continue;
        // The target's result is dropped: this switch flips even if a target refuses.
        target->getDefaultAction(user, handleOption(ownHandle));
    }
    relaying = false;
    if (brainExtractor && theWorld != nullptr) theWorld->brainExtractionSubject = user;
    // The flag still holds the old state here; it flips after the sound and sequence are chosen.
    if (on) {
        playSoundEvent(kSwitchedOff);
        setSequence(String("Closing"));
    } else {
        playSoundEvent(kSwitchedOn);
        setSequence(String("Opening"));
    }
    on = !on;
    return result;
}

void Switch::showState() { setSequence(String(on ? "Opened" : "Closed")); }

void Switch::serialiseSwitch(EntityBinaryStream& pair) {
    if (!streamVersion(pair, kBinaryVersion)) return;
    Usable::serialise(pair);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        std::uint8_t isOn = 0, extractor = 0;
        String key;
        in.readByte(isOn);
        in.readString(key);
        in.readByte(extractor);
        // A record cut short leaves the switch as it was.
        if (in.failed()) return;
        on = isOn != 0;
        keyTagName = key;
        brainExtractor = extractor != 0;
        return;
    }
    BOStream& out = *pair.output;
    out.writeByte(on ? 1 : 0);
    out.writeString(keyTagName);
    out.writeByte(brainExtractor ? 1 : 0);
}

void Switch::serialise(EntityBinaryStream& pair) {
    serialiseSwitch(pair);
    if (entityfiles::rebuildsShownState(pair.input != nullptr)) showState();
}

void Switch::describeSwitchFields(EntityStream& s) {
    s.beginGroup("Switch");
    s.beginSection("Switch");
    s.transferBool("On", on, false, KindBool, 1);
    s.transferText("Key TagName", keyTagName, "", 3);
    s.transferBool("Brain Extractor", brainExtractor, false, KindBool, 3);
    s.transferChoice("Sound Type", itemType, "none", soundTypes(), 20 * 15, 2);
    Usable::describeFields(s);
    // Named explicitly so that the base poses are shown here; ScienceSwitch::describeFields()
    // calls its own showState() afterwards.
    if (entityfiles::rebuildsShownState(entityfiles::fillsFields(s))) Switch::showState();
}

void Switch::describeFields(EntityStream& s) { describeSwitchFields(s); }

// ---- ScienceSwitch --------------------------------------------------------------------------

Entity* ScienceSwitch::ClassTypeScienceSwitch::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String ScienceSwitch::ClassTypeScienceSwitch::getClassName() { return String("ScienceSwitch"); }
std::int32_t ScienceSwitch::ClassTypeScienceSwitch::getClassFlags() { return kPlaceable; }

ScienceSwitch::ClassTypeScienceSwitch& ScienceSwitch::classType() {
    static ClassTypeScienceSwitch type;
    return type;
}

ScienceSwitch* ScienceSwitch::createUnregistered() { return createOfClass<ScienceSwitch>(classType(), false); }
ScienceSwitch* ScienceSwitch::createRegistered() { return createOfClass<ScienceSwitch>(classType(), true); }

ScienceSwitch::ScienceSwitch() { className = String("ScienceSwitch"); }

void ScienceSwitch::initDefaults() {
    Switch::initDefaults();
    on = true;
    scienceDifficulty = 0;
    scienceApplied = false;
}

void ScienceSwitch::onExpired() {
    Switch::onExpired();
    scienceApplied = false;
}

// The sequence shown doubles as the health state: "Death", or any name but these two, means
// broken.
bool ScienceSwitch::isAlive() { return sequenceName == "off" || sequenceName == "default"; }

void ScienceSwitch::removeOverlay() {
    if (Entity* shown = liveEntity(overlay)) shown->remove();
}

// The roll comes after admission, the broken check and scienceApplied, so a plain use costs no
// roll. applySkill() is what sets scienceApplied; using the switch by hand ends in "needsScience".
ActionResult ScienceSwitch::getDefaultAction(EntityHandle user, std::int32_t option) {
    ActionResult result = freshResult();
    Actor* actor = admitUser(user, result);
    if (actor == nullptr) return result;
    if (!isAlive()) {
        result.reason = String("brokenScience");
        result.code = kRefused;
        return result;
    }
    if (!scienceApplied) {
        result.reason = String("needsScience");
        result.code = kRefused;
        return result;
    }
    const Attributes& attributes = actor->getAttributes();
    // Science 60 against difficulty 20 gives 40; a result below zero is passed on as it is. The
    // subtraction runs in 64 bits, so it cannot overflow before it is saturated.
    const std::int32_t chance = saturateToInt32(std::int64_t{attributes.skills[Skills::Science]} - scienceDifficulty);
    if (!rollChanceCheck(user, chance, attributes.derived[Derived::CriticalChance]).success()) {
        result.reason = String("failedScience");
        result.code = kRefused;
        return result;
    }
    // The base admits the user again, checks the key and relays. Once it returns kDone, the on
    // flag holds the new state, which the code below shows.
    ActionResult used = Switch::getDefaultAction(user, option);
    if (used.code != kDone) {
        used.subject = ownHandle;
        return used;
    }
    result = used;
    result.reason = String("usedScience");
    if (xpflag) {
        // The inner max(25, difficulty) sets the real floor, so the award runs from 25 to 150:
        // difficulty 0 gives 25, 80 gives 80 and 200 gives 150.
        const std::int64_t award =
            std::max<std::int64_t>(15, std::min<std::int64_t>(150, std::max(25, scienceDifficulty)));
        result.value = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{result.value} + award, INT32_MIN, INT32_MAX));
    }
    xpflag = true;
    if (on) {
        playSoundEvent(kSwitchedOn);
        setSequence(String("default"));
    } else {
        playSoundEvent(kSwitchedOff);
        setSequence(String("off"));
        removeOverlay();
    }
    return result;
}

ActionResult ScienceSwitch::applySkill(EntityHandle user, const String& skill, std::int32_t option) {
    ActionResult result = freshResult();
    if (!(skill == "science") || !isAlive()) {
        result.code = kNothingToDo;
        return result;
    }
    // Opens getDefaultAction() for this one call; it is cleared below so that the next plain use
    // is refused again.
    scienceApplied = true;
    result = getDefaultAction(user, option);
    if (xpflag) {
        // Comes on top of the award made in getDefaultAction(): with xpflag set, a success at
        // difficulty 80 adds 80 and then 15, 95 in all.
        result.value =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{result.value} + 15, INT32_MIN, INT32_MAX));
    }
    xpflag = true;
    scienceApplied = false;
    return result;
}

void ScienceSwitch::kill(const String&) {
    if (!isAlive()) return;
    // Once "Death" is shown the switch is broken, since isAlive() no longer finds its names. If
    // the sequence cannot be set, the switch keeps its on state and stays alive in its usual pose.
    if (setSequence(String("Death"))) {
        on = false;
        removeOverlay();
        return;
    }
    if (on) {
        setSequence(String("default"));
    } else {
        setSequence(String("off"));
        removeOverlay();
    }
}

void ScienceSwitch::setActive(bool value) {
    // A broken switch is not revived here. This path neither rolls nor relays to the targets.
    if (!isAlive()) return;
    on = value;
    if (value) {
        playSoundEvent(kSwitchedOn);
        setSequence(String("default"));
    } else {
        playSoundEvent(kSwitchedOff);
        setSequence(String("off"));
        removeOverlay();
    }
}

void ScienceSwitch::showState() {
    // Keeps a wreck's pose: showing "default" or "off" would make isAlive() true again.
    if (!isAlive()) return;
    if (on) {
        setSequence(String("default"));
    } else {
        setSequence(String("off"));
        removeOverlay();
    }
}

void ScienceSwitch::serialise(EntityBinaryStream& pair) {
    if (streamVersion(pair, kBinaryVersion)) {
        // The base record comes first and the difficulty after it, in both directions. If either
        // read fails, the old difficulty stays.
        serialiseSwitch(pair);
        if (pair.input != nullptr) {
            BIStream& in = *pair.input;
            std::int32_t difficulty = 0;
            if (!in.failed()) in.readInt(difficulty);
            if (!in.failed()) scienceDifficulty = difficulty;
        } else if (pair.output != nullptr) {
            pair.output->writeInt(scienceDifficulty);
        }
    }
    // A science switch's sprite has no "Opened" or "Closed": only its own states show.
    if (entityfiles::rebuildsShownState(pair.input != nullptr)) {
        Switch::showState();
        showState();
    }
}

void ScienceSwitch::describeFields(EntityStream& s) {
    s.beginGroup("ScienceSwitch");
    s.beginSection("ScienceSwitch");
    s.transferInt("Science Difficulty", scienceDifficulty, 0, KindInt, 3);
    describeSwitchFields(s);
    if (entityfiles::rebuildsShownState(entityfiles::fillsFields(s))) showState();
}

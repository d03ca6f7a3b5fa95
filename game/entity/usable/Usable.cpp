/*
 * Gives the usable kinds their shared answers: a plain result to start from, the second entity
 * behind an option, the lock pick and its experience, and the transfer of the one stored flag.
 * pickLock starts from freshResult, rolls, and on success passes the result to awardExperience. It
 * changes no lock, so the object that called it must act on the outcome. Both directions of
 * serialise keep one order: version, Entity record, flag.
 */
#include "game/entity/usable/Usable.h"

#include <algorithm>

#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/combat/ChanceRoll.h"

Entity* Usable::ClassTypeUsable::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Usable::ClassTypeUsable::getClassName() { return String("Usable"); }
// A bare usable object is never placed: only its kinds are.
std::int32_t Usable::ClassTypeUsable::getClassFlags() { return 0; }

Usable::ClassTypeUsable& Usable::classType() {
    static ClassTypeUsable type;
    return type;
}

Usable* Usable::createUnregistered() { return createOfClass<Usable>(classType(), false); }
Usable* Usable::createRegistered() { return createOfClass<Usable>(classType(), true); }

Usable::Usable() { className = String("Usable"); }

void Usable::initDefaults() {
    Entity::initDefaults();
    isReuseable = true;
}

bool Usable::streamVersion(EntityBinaryStream& pair, std::int32_t version) {
    if (pair.input != nullptr) return entityfiles::readBinaryVersion(*pair.input, version);
    // A pair with neither stream counts as nothing to do, so serialise stops before it touches
    // pair.output.
    if (pair.output == nullptr) return false;
    pair.output->writeInt(version);
    return true;
}

void Usable::serialise(EntityBinaryStream& pair) {
    if (!streamVersion(pair, kBinaryVersion)) return;
    Entity::serialise(pair);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        // The byte goes into a local first: a failed read then leaves isReuseable as it was. Any
        // value but 0 reads as true.
        std::uint8_t flag = 1;
        in.readByte(flag);
        if (!in.failed()) isReuseable = flag != 0;
        return;
    }
    pair.output->writeByte(isReuseable ? 1 : 0);
}

void Usable::describeFields(EntityStream& s) {
    Entity::describeFields(s);
    s.beginSection("Re-Usable");
    s.transferBool("Is Reuseable", isReuseable, true, KindBool, 2);
}

EntityHandle Usable::secondOf(std::int32_t option) const {
    const EntityHandle second = optionHandle(option);
    return second == ownHandle ? EntityHandle() : second;
}

ActionResult Usable::freshResult() const {
    ActionResult result;
    result.code = kDone;
    result.subject = ownHandle;
    return result;
}

Usable::PickOutcome Usable::pickLock(EntityHandle user, bool lockable, bool locked, std::int32_t difficulty) {
    PickOutcome outcome;
    outcome.result = freshResult();
    Entity* picker = liveEntity(user);
    const std::int32_t skill = picker != nullptr ? picker->getAttributes().skills[Skills::Lockpick] : 0;
    // Difficulties come from files: a far one must not wrap round.
    const std::int32_t chance = saturateToInt32(std::int64_t{skill} - difficulty);
    // The roll comes first, whatever the lock: every machine draws the same numbers.
    const RollResult roll = rollChanceCheck(user, chance, 0);
    ActionResult& result = outcome.result;
    // The margin is stored before the tests below, so a refusal and a lock that cannot be picked
    // report it too.
    outcome.margin = roll.margin;
    if (!lockable) {
        result.code |= kNotApplicable;
        return outcome;
    }
    if (!roll.success()) {
        // A failed roll is explained by the chance it had: skill 40 against difficulty 25 leaves
        // 15 and gives "lockpickFail", skill 30 leaves 5 and gives "lockpickImpossible".
        result.reason = String(chance >= 10 ? "lockpickFail" : "lockpickImpossible");
        result.code |= kRefused;
        return outcome;
    }
    outcome.picked = true;
    if (locked) {
        result.reason = String("lockpickUnlocked");
        awardExperience(result, difficulty);
    } else {
        result.reason = String("lockpickLocked");
        awardExperience(result, 15);
    }
    return outcome;
}

void Usable::awardExperience(ActionResult& result, std::int32_t award) {
    // Once the flag is set, an award of 5 adds 15, 60 adds 60 and 400 adds 150.
    if (xpflag) result.value += std::max(15, std::min(award, 150));
    xpflag = true;
}

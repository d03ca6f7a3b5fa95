/*
 * Lets a character or a trigger set off an alarm and passes the news to the controller of the
 * player who owns it. Uses and setActive both end in ring, which runs when the alarm goes from
 * idle to activated. A broken alarm can no longer be switched either way. Loading sets the flag
 * directly and does not ring, so a restored alarm does not call anybody a second time.
 */
#include "game/entity/usable/Alarm.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"

Entity* Alarm::ClassTypeAlarm::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Alarm::ClassTypeAlarm::getClassName() { return String("Alarm"); }
std::int32_t Alarm::ClassTypeAlarm::getClassFlags() { return kPlaceable; }

Alarm::ClassTypeAlarm& Alarm::classType() {
    static ClassTypeAlarm type;
    return type;
}

Alarm* Alarm::createUnregistered() { return createOfClass<Alarm>(classType(), false); }
Alarm* Alarm::createRegistered() { return createOfClass<Alarm>(classType(), true); }

Alarm::Alarm() { className = String("Alarm"); }

void Alarm::initDefaults() {
    Usable::initDefaults();
    mapFlags = static_cast<std::uint8_t>(mapFlags | kAlwaysVisibleOnceSeen);
    activated = false;
}

void Alarm::ring() {
    // An index from the file is checked before it picks a player record.
    Player* owner = playerOf(this);
    if (owner == nullptr) return;
    // The controller is looked up by handle at each ring, so one that is gone is simply not told.
    if (Entity* controller = liveEntity(owner->controller)) controller->onAlarm(ownHandle);
}

ActionResult Alarm::getDefaultAction(EntityHandle user, std::int32_t) {
    ActionResult result = freshResult();
    Entity* character = liveEntity(user);
    if (character == nullptr || !character->isActor()) {
        result.code = kNotACharacter;
        return result;
    }
    // This comes before the broken check: an alarm already ringing answers that there is nothing
    // to do, whoever uses it.
    if (activated) {
        result.code = kNothingToDo;
        return result;
    }
    if (broken) {
        result.reason = String("brokenItem");
        result.code = kRefused;
        return result;
    }
    // Just a negative relation breaks the alarm. A neutral 0 passes on and sets it off, although
    // canRaiseAlarm asks for more than 0.
    if (theWorld != nullptr && theWorld->getRelation(playerIndex, character->playerIndex) < 0) {
        broken = true;
        result.reason = String("alarmBroke");
        return result;
    }
    activated = true;
    ring();
    return result;
}

bool Alarm::canRaiseAlarm(EntityHandle other) {
    if (activated || broken || theWorld == nullptr) return false;
    Entity* entity = liveEntity(other);
    if (entity == nullptr) return false;
    return theWorld->getRelation(playerIndex, entity->playerIndex) > 0;
}

void Alarm::setActive(bool on) {
    // Switching to the state it already has does nothing, so a trigger that fires twice rings
    // once.
    if (on == activated || broken) return;
    activated = on;
    if (on) ring();
}

void Alarm::serialise(EntityBinaryStream& pair) {
    if (!streamVersion(pair, kBinaryVersion)) return;
    Usable::serialise(pair);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        std::uint8_t ringing = 0;
        in.readByte(ringing);
        // A missing byte leaves the flag as it was.
        if (!in.failed()) activated = ringing != 0;
        return;
    }
    pair.output->writeByte(activated ? 1 : 0);
}

void Alarm::describeFields(EntityStream& s) {
    s.beginGroup("Alarm");
    s.beginSection("Alarm");
    s.transferBool("Activated", activated, false, KindBool, 0);
    Usable::describeFields(s);
}

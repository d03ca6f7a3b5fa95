/*
 * Gives a chest, locker or safe its door, lock and contents. The contents live in a separate
 * Inventory entity reached by handle; item calls are handed on to it and answer empty when it is
 * gone. A use checks the character, the reach and the lock, then starts a move; the end of that
 * move's sequence settles the state and opens the loot for the character remembered in "user".
 * "open" is true just while the container stands fully open, whereas stateName also knows the two
 * moves. Locks are changed by a key item, by the lockpick skill or by setLocked.
 */
#include "game/entity/usable/Container.h"

#include <algorithm>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/usable/Inventory.h"
#include "game/entity/usable/UsableInternal.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"

namespace {

using usableinternal::kSoundFolder;
using usableinternal::kSoundPreset;

ActionResult answer(std::int32_t code) {
    ActionResult result;
    result.code = code;
    return result;
}

}  // namespace

Entity* Container::ClassTypeContainer::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Container::ClassTypeContainer::getClassName() { return String("Container"); }
std::int32_t Container::ClassTypeContainer::getClassFlags() { return kPlaceable; }

Container::ClassTypeContainer& Container::classType() {
    static ClassTypeContainer type;
    return type;
}

Container* Container::createUnregistered() { return createOfClass<Container>(classType(), false); }

// The inventory is made here for a registered container. One created unregistered gets its own
// later, when ensureInventory runs.
Container* Container::createRegistered() {
    Container* container = createOfClass<Container>(classType(), true);
    if (container != nullptr) container->createChildren();
    return container;
}

// The entries are the first part of sound file names, and the first entry is the default in
// initDefaults and in the field list.
const std::vector<String>& Container::soundSets() {
    static const std::vector<String> sets = {"Safe",          "IceChest",    "FootLocker", "Fridge",
                                             "Desk",          "Dresser",     "Locker",     "Chest",
                                             "Rustle_Locker", "Rustle_Wood", "Rustle_Pot", "Rustle_Tool"};
    return sets;
}

Container::Container() { className = String("Container"); }

void Container::initDefaults() {
    Usable::initDefaults();
    maximumWeight = 0;
    open = false;
    alwaysOpen = false;
    locked = false;
    lockable = false;
    chanceToUnlock = 0;
    soundType = soundSets().front();
    stateName = String("Closed");
    openedFlag = false;
    user = EntityHandle();
    mapFlags = static_cast<std::uint8_t>(mapFlags | kAlwaysVisibleOnceSeen);
}

// ---- The inventory -------------------------------------------------------------------------

Inventory* Container::held() { return dynamic_cast<Inventory*>(liveEntity(inventory)); }

// Keeps an inventory that is still live and makes one otherwise. Calling it repeatedly is
// harmless, unlike createChildren, which makes a new one each time.
void Container::ensureInventory() {
    if (held() != nullptr) return;
    // A handle to something else is not ours to remove: it is only forgotten.
    Inventory* fresh = Inventory::createRegistered();
    inventory = fresh != nullptr ? fresh->getHandle() : EntityHandle();
}

void Container::start() {
    Usable::start();
    ensureInventory();
    // A file gives the state before the sprite, so the read could not show it:
    // an open container looked shut, and the use meant to open it closed it.
    // A saved game's sequence goes on where it was: a load derives nothing.
    if (!isBeingRestored() && sequenceName != stateName) setSequence(stateName);
}

void Container::createChildren() {
    Inventory* made = Inventory::createRegistered();
    inventory = made != nullptr ? made->getHandle() : EntityHandle();
}

void Container::releaseChildren() {
    // Empties the inventory but keeps the Inventory entity, so the container can be filled again.
    if (Inventory* contents = held()) contents->clearInventory();
}

void Container::remove() {
    Usable::remove();
    // The inventory is an entity of its own and would outlive the container if it were not removed
    // here.
    if (Inventory* contents = held()) contents->remove();
}

void Container::collectAttached(EntityHandleList& list) {
    Usable::collectAttached(list);
    // Usable may already have listed the handle, so it is added only when absent; a list with
    // duplicates would name the inventory twice.
    if (liveEntity(inventory) != nullptr && std::find(list.begin(), list.end(), inventory) == list.end()) {
        list.push_back(inventory);
    }
}

ActionResult Container::addToInventory(EntityHandle item, std::int32_t count, std::int32_t option) {
    Inventory* contents = held();
    Entity* entity = liveEntity(item);
    if (contents == nullptr || entity == nullptr) return answer(4);
    // A load that just reaches the limit fits: with a maximum of 50 and 45 inside, an item of 5
    // goes in and one of 6 is refused. An option other than 0 skips the weight check.
    if (option == 0 && contents->getWeight() + entity->getWeight() > static_cast<float>(maximumWeight)) {
        ActionResult refused = answer(1);
        refused.reason = String("tooHeavy");
        return refused;
    }
    ActionResult result = contents->addToInventory(item, count, 0);
    if (result.code != 0) return result;
    // The item may have ended up in another stack, so the entity named by the result is told, not
    // the one passed in.
    if (Entity* stack = liveEntity(result.subject)) stack->onPickedUp(ownHandle);
    return result;
}

ActionResult Container::removeFromInventory(EntityHandle item, std::int32_t count, std::int32_t option) {
    Inventory* contents = held();
    // An item that is not inside and a missing inventory give the same answer, code 4 with a null
    // subject.
    if (contents == nullptr || !contents->containsItem(item)) {
        ActionResult missing = answer(4);
        missing.subject = EntityHandle();
        return missing;
    }
    ActionResult result = contents->removeFromInventory(item, count, option);
    if (result.code != 0) return result;
    if (Entity* stack = liveEntity(result.subject)) stack->onDropped(ownHandle);
    return result;
}

bool Container::containsItem(EntityHandle item) {
    Inventory* contents = held();
    return contents != nullptr && contents->containsItem(item);
}

bool Container::holdsItem(EntityHandle item) {
    Inventory* contents = held();
    return contents != nullptr && contents->holdsItem(item);
}

bool Container::ownsItem(EntityHandle item) { return holdsItem(item); }

bool Container::findItemNamed(const String& tag) {
    Inventory* contents = held();
    return contents != nullptr && contents->findItemNamed(tag);
}

std::int32_t Container::countMatching(EntityHandle kind) {
    Inventory* contents = held();
    return contents != nullptr ? contents->countMatching(kind) : 0;
}

// Counts the contents alone, without a weight for the container itself.
float Container::getWeight() {
    Inventory* contents = held();
    return contents != nullptr ? contents->getWeight() : 0.0f;
}

EntityHandleList Container::getInventory(bool all) {
    Inventory* contents = held();
    return contents != nullptr ? contents->getInventory(all) : EntityHandleList();
}

void Container::clearInventory() {
    if (Inventory* contents = held()) contents->clearInventory();
}

// ---- States ---------------------------------------------------------------------------------

bool Container::setState(const String& state) {
    if (!(state == "Opened" || state == "Opening" || state == "Closed" || state == "Closing")) return false;
    // The name is set before the sequence, because setSequence may end the move at once and
    // onSequenceFinished decides by this name. After such a nested end the name differs from the
    // argument, which keeps the check below from ending the move twice.
    stateName = state;
    const bool moving = state == "Opening" || state == "Closing";
    // Without the sequence nothing would ever end the move: it ends at once.
    if (!setSequence(state) && moving && stateName == state) onSequenceFinished();
    return true;
}

void Container::startMove(const String& state) {
    // The move's sound goes first: a sprite without the sequence ends the move at once.
    stateName = state;
    // playSoundEvent picks "Open" or "Close" from stateName, so the name has to be set before this
    // call.
    playSoundEvent(kStateSound);
    setState(state);
}

// Settles the container without a move or a sound. Whatever name was there, open alone decides
// between "Opened" and "Closed".
void Container::applyOpen() {
    stateName = String(open ? "Opened" : "Closed");
    openedFlag = open;
    setState(stateName);
}

void Container::openLootFor(EntityHandle character) {
    // The character may have gone while the lid was moving; then no loot opens.
    auto* actor = dynamic_cast<Actor*>(liveEntity(character));
    if (actor == nullptr) return;
    if (theWorld != nullptr && theWorld->handler != nullptr) theWorld->handler->openLoot(character, ownHandle);
    actor->interactionTarget = ownHandle;
}

void Container::onSequenceFinished() {
    // The opener is taken out and cleared before setState, so a nested call cannot open the loot
    // for the same character again.
    const EntityHandle opener = user;
    user = EntityHandle();
    if (stateName == "Opening") {
        open = true;
        setState(String("Opened"));
        openedFlag = true;
        // A container opened by setActive has no opener and shows its loot to nobody.
        if (!opener.isNull()) openLootFor(opener);
    } else if (stateName == "Closing") {
        open = false;
        setState(String("Closed"));
        openedFlag = false;
    }
}

// Looks at the state and not at the lock, so a locked container opens too. A move can be turned
// round halfway: "Opening" goes to "Closing" and the reverse.
void Container::setActive(bool on) {
    if (on) {
        if (stateName == "Closed" || stateName == "Closing") startMove(String("Opening"));
    } else if (stateName == "Opened" || stateName == "Opening") {
        // Cleared when closing starts, while opening sets it at the end, so the flag is false
        // during both moves.
        open = false;
        openedFlag = false;
        startMove(String("Closing"));
    }
}

void Container::setLocked(bool on) {
    locked = on;
    // Whatever is locked must be lockable; unlocking leaves lockable as it is.
    if (on) lockable = true;
}

void Container::think() { advanceAnimation(); }

// ---- Use and lock picking ---------------------------------------------------------------------

ActionResult Container::getDefaultAction(EntityHandle character, std::int32_t) {
    ActionResult result = freshResult();
    auto* actor = dynamic_cast<Actor*>(liveEntity(character));
    if (actor == nullptr || !actor->isActor()) {
        result.code = kNotACharacter;
        return result;
    }
    if (!actor->isWithinReach(ownHandle)) {
        result.code = kOutOfReach;
        return result;
    }
    // Such a container has no move to wait for, so the loot opens at once and the lock is not
    // looked at.
    if (alwaysOpen) {
        openLootFor(character);
        playSoundEvent(kSetSound);
        return result;
    }
    const auto refuseLocked = [this, &result] {
        playSoundEvent(kLockRattle);
        result.reason = String("isLocked");
        result.code = kRefused;
        return result;
    };
    // The container's tag name is also the name of its key. The key is asked for just while the
    // container is closed; without a tag name no item fits and the later check refuses.
    if (!tagName.empty() && locked && stateName == "Closed") {
        if (!actor->possessesItemNamed(tagName)) return refuseLocked();
        // Unlocking and opening are one use.
        locked = false;
        playSoundEvent(kLockUnlocked);
        result.reason = String("nowUnlocked");
    }
    // A use of an open container closes it. During a move neither this branch nor the one for
    // "Closed" applies, and the use changes nothing.
    if (open && stateName == "Opened") {
        openedFlag = false;
        open = false;
        startMove(String("Closing"));
        return result;
    }
    if (locked) return refuseLocked();
    if (stateName == "Closed") {
        // Remembered before the move starts: without an "Opening" sequence the move ends inside
        // startMove, and the loot is opened for this character right there.
        user = character;
        actor->interactionTarget = ownHandle;
        startMove(String("Opening"));
    }
    return result;
}

ActionResult Container::applySkill(EntityHandle character, const String& skill, std::int32_t) {
    ActionResult result = freshResult();
    if (alwaysOpen || !(skill == "lockpick")) {
        result.code = kNothingToDo;
        return result;
    }
    const PickOutcome outcome = pickLock(character, lockable, locked, chanceToUnlock);
    // The refusal is tested as a bit, so it is recognised even when the code carries other bits.
    if ((outcome.result.code & kRefused) != 0) {
        playSoundEvent(kLockRattle);
    } else if (outcome.picked) {
        playSoundEvent(kLockPicked);
        // A successful pick turns the lock round, so picking an unlocked container locks it, and
        // then the rule that locked means lockable is kept.
        locked = !locked;
        if (locked) lockable = true;
    }
    return outcome.result;
}

// ---- Sounds -----------------------------------------------------------------------------------

void Container::playContainerSound(std::int32_t key, const String& name) {
    actorSoundOutput().play3D(key, String(kSoundFolder) + name + ".wav", worldPosition(), false, kSoundPreset);
}

// Move and set sounds play under the container's own voice key, lock sounds under key 0. In the
// settled states the state event is silent, as neither name matches.
void Container::playSoundEvent(std::int32_t event) {
    switch (event) {
        case kStateSound:
            if (stateName == "Opening") {
                // A container with the sound type "Safe" plays "SafeOpen.wav" here and
                // "SafeClose.wav" when closing.
                playContainerSound(entityVoiceKey(ownHandle), soundType + "Open");
            } else if (stateName == "Closing") {
                playContainerSound(entityVoiceKey(ownHandle), soundType + "Close");
            }
            break;
        case kSetSound:
            playContainerSound(entityVoiceKey(ownHandle), soundType);
            break;
        case kLockRattle:
            playContainerSound(0, String("lockRattle"));
            break;
        case kLockUnlocked:
            playContainerSound(0, String("lockUnlocked"));
            break;
        case kLockPicked:
            playContainerSound(0, String("lockPick"));
            break;
        case kElectronicPick:
            playContainerSound(0, String("lockElectronicPick"));
            break;
        default:
            break;
    }
}

// Just the four "Rustle_" types name a material; the others give an empty string.
String Container::getSoundMaterial() {
    if (soundType == "Rustle_Wood") return String("Wood");
    if (soundType == "Rustle_Pot") return String("Pot");
    if (soundType == "Rustle_Tool") return String("Tool");
    if (soundType == "Rustle_Locker") return String("Locker");
    return String();
}

// ---- Field list and binary form ------------------------------------------------------------------

void Container::describeFields(EntityStream& s) {
    s.beginGroup("Container");
    s.beginSection("Container");
    s.transferInt("Maximum Weight", maximumWeight, 0, KindInt, 2);
    // Outside a continued game the name read here does not last: applyOpen below replaces it from
    // "Is Open".
    s.transferText("Action", stateName, "Close", 0);
    s.transferBool("Is Open", open, false, KindBool, 3);
    s.transferBool("Is Always Open", alwaysOpen, false, KindBool, 3);
    s.transferBool("Is Locked", locked, false, KindBool, 3);
    s.transferInt("Chance to Unlock", chanceToUnlock, 0, KindInt, 3);
    s.transferBool("Is Lockable", lockable, false, KindBool, 3);
    s.transferChoice("Type of sounds", soundType, soundSets().front().c_str(), soundSets(), 12 * 18 + 5, 2);
    s.transferEntity("Inventory", inventory, true);
    // A continued game goes on with the move under way and the one it opens for.
    const bool continued = entityfiles::savedGameStreaming() && !s.deep;
    if (continued) s.transferEntity("Container User", user, false);
    // A shallow read names table slots that may not be filled yet: start checks those.
    if (s.mode == EntityStream::Read && s.deep) ensureInventory();
    // Writing or listing the fields changes nothing.
    if (entityfiles::fillsFields(s)) {
        if (locked) lockable = true;
        if (continued && s.mode == EntityStream::Read) {
            // A saved move goes on with the state name and user just read. applyOpen would cut it
            // short, so only openedFlag is brought in line.
            openedFlag = open;
        } else {
            applyOpen();
        }
    }
    Usable::describeFields(s);
}

void Container::serialise(EntityBinaryStream& pair) {
    if (!streamVersion(pair, kBinaryVersion)) return;
    Usable::serialise(pair);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        std::int32_t weight = 0, difficulty = 0;
        String state, sounds;
        std::uint8_t isOpen = 0, always = 0, isLocked = 0, isLockable = 0;
        in.readInt(weight);
        in.readString(state);
        in.readByte(isOpen);
        in.readByte(always);
        in.readByte(isLocked);
        in.readInt(difficulty);
        in.readByte(isLockable);
        in.readString(sounds);
        // The inventory is read into a local, so the current one stays in place until the whole
        // record has proved readable.
        EntityHandle read;
        streamOwnedEntity(pair, read);
        // A record cut short leaves the container as it was, its inventory too.
        if (in.failed()) return;
        maximumWeight = weight;
        open = isOpen != 0;
        alwaysOpen = always != 0;
        locked = isLocked != 0;
        chanceToUnlock = difficulty;
        lockable = isLockable != 0;
        soundType = sounds;
        // The old inventory is removed before its handle is overwritten, or it would stay in the
        // World without an owner. The same handle read back is left alone.
        if (read != inventory) {
            if (Inventory* replaced = held()) replaced->remove();
            inventory = read;
        }
    } else {
        BOStream& out = *pair.output;
        out.writeInt(maximumWeight);
        out.writeString(stateName);
        out.writeByte(open ? 1 : 0);
        out.writeByte(alwaysOpen ? 1 : 0);
        out.writeByte(locked ? 1 : 0);
        out.writeInt(chanceToUnlock);
        out.writeByte(lockable ? 1 : 0);
        out.writeString(soundType);
        streamOwnedEntity(pair, inventory);
        return;
    }
    if (locked) lockable = true;
    // The state follows from open: a record written halfway through opening has open false and
    // comes back as "Closed".
    applyOpen();
}

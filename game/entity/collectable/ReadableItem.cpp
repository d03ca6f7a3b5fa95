// Books, data disks and Geiger counters.

#include "game/entity/collectable/ReadableItem.h"

#include <algorithm>
#include <cstdint>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/ActorStatus.h"
#include "game/core/Tables.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/viewer/WKavdex.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"

namespace {

/// A reader who learns half as much again.
constexpr int kPerkQuickStudy = 45;
/// The wrist computer's page of readable entries.
constexpr std::int32_t kKavdexDataPage = 2;
/// Set when the user cannot read or switch the item.
constexpr std::int32_t kNotAble = 128;

// Starts from code 0 because the actions below add their flags with |=. The subject is the item
// itself; Geiger changes it to the user when it gives a reading.
ActionResult startResult(EntityHandle subject) {
    ActionResult result;
    result.code = 0;
    result.subject = subject;
    return result;
}

/// Neither an actor nor alive: no hands to use the item with.
bool cannotUse(Entity* user) { return user == nullptr || (!user->isActor() && !user->isAlive()); }

// Sound is optional: with no world or no handler this does nothing, and the caller's action goes
// on. The user must not be null here, so call it only after cannotUse has let the user through.
void playFor(Entity* user, const char* path) {
    if (theWorld != nullptr && theWorld->handler != nullptr) {
        theWorld->handler->playPlayerSound(playerOf(user), String(path));
    }
}

// Built once from the Skills table on the first call and kept for the whole run, so the returned
// reference stays valid.
const std::vector<String>& skillChoices() {
    static const std::vector<String> names(std::begin(Skills::names), std::end(Skills::names));
    return names;
}

}  // namespace

// ---- Book -----------------------------------------------------------------------------------

Entity* Book::ClassTypeBook::create(bool registered) { return registered ? createRegistered() : createUnregistered(); }
String Book::ClassTypeBook::getClassName() { return String("Book"); }
std::int32_t Book::ClassTypeBook::getClassFlags() { return kPlaceable; }

Book::ClassTypeBook& Book::classType() {
    static ClassTypeBook type;
    return type;
}

Book* Book::createUnregistered() { return createOfClass<Book>(classType(), false); }
Book* Book::createRegistered() { return createOfClass<Book>(classType(), true); }

Book::Book() { className = String("Book"); }

void Book::initDefaults() {
    Collectable::initDefaults();
    skill = "smallGuns";
}

// Opens the book's own group and section before handing over to the base, so the skill comes ahead
// of the Collectable fields.
void Book::describeFields(EntityStream& s) {
    s.beginGroup("Book");
    s.beginSection("Book");
    s.transferChoice("Skill Effected", skill, "smallGuns", skillChoices(), 300, 2);
    Collectable::describeFields(s);
}

// The base part comes first and the skill last, in both directions. Reading and writing must keep
// the same order, or a saved book loads its fields from the wrong bytes.
void Book::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
    if (pair.input != nullptr) {
        pair.input->readString(skill);
        return;
    }
    pair.output->writeString(skill);
}

// Refuses an unfit user, works out the gain, stores the raised skill, reports the outcome, then
// either removes the book or returns it to the reader. The option is ignored: a book has no target
// besides its user.
ActionResult Book::getDefaultAction(EntityHandle userHandle, std::int32_t) {
    ActionResult result = startResult(ownHandle);
    Entity* user = liveEntity(userHandle);
    if (cannotUse(user)) {
        result.code |= kNotAble;
        return result;
    }
    // A local copy of the base values: the new skill reaches the user only through setAttributes
    // below. The perk is read from getAttributes() instead.
    Attributes base = user->getBaseAttributes();
    const int index = Skills::findIndex(skill);
    // A book of no known skill teaches nothing rather than some other skill.
    const std::int64_t known = index >= 0 ? base.skills[index] : 100;
    // A third of what is missing to 100, rounded down and held to 0..15. Skill 40 gives 60 / 3 =
    // 20, cut to 15; skill 91 gives 3; skill 98 gives 0, so nothing is learnt. A skill above 100
    // would give a negative gain, and the lower bound stops the book from reducing it.
    std::int64_t gain = std::clamp<std::int64_t>((100 - known) / 3, 0, kMostGain);
    playFor(user, "sound/game/UseBook.wav");
    // Looked up again by handle, so the pointer from before the sound call is not relied on. If
    // the user is gone, the book stays and no skill changes.
    user = liveEntity(userHandle);
    if (user == nullptr) return result;
    // Applied after the cap, so a perk holder can gain more than kMostGain: 15 becomes 22, and 3
    // becomes 4, as the fraction is dropped. A gain of 0 stays 0.
    if (user->getAttributes().perks[kPerkQuickStudy] != 0) gain = static_cast<std::int64_t>(gain * 1.5);
    if (index >= 0) {
        // The sum is made in 64 bits and then clamped, so an extreme stored skill cannot overflow
        // the 32-bit field.
        base.skills[index] = static_cast<std::int32_t>(std::clamp<std::int64_t>(known + gain, INT32_MIN, INT32_MAX));
        user->setAttributes(base);
    }
    const bool learnt = index >= 0 && gain >= 1;
    result.reason = learnt ? "learntSomething" : "noBenefit";
    // Reported while the book still exists, since remove() may follow. The reader is looked up
    // afresh afterwards for the same reason as after the sound.
    result.report(userHandle);
    if (learnt) {
        remove();
    } else if (Entity* reader = liveEntity(userHandle); reader != nullptr && !reader->hasItem(ownHandle)) {
        // The reader's use took the book out of its things: an unread book goes back.
        reader->addToInventory(ownHandle, count, 0);
    }
    return result;
}

// ---- Datashard ------------------------------------------------------------------------------

Entity* Datashard::ClassTypeDatashard::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Datashard::ClassTypeDatashard::getClassName() { return String("Datashard"); }
std::int32_t Datashard::ClassTypeDatashard::getClassFlags() { return kPlaceable; }

Datashard::ClassTypeDatashard& Datashard::classType() {
    static ClassTypeDatashard type;
    return type;
}

Datashard* Datashard::createUnregistered() { return createOfClass<Datashard>(classType(), false); }
Datashard* Datashard::createRegistered() { return createOfClass<Datashard>(classType(), true); }

Datashard::Datashard() { className = String("Datashard"); }

void Datashard::initDefaults() {
    Collectable::initDefaults();
    textLabel = String();
}

void Datashard::describeFields(EntityStream& s) {
    s.beginGroup("Datashard");
    s.beginSection("Datashard");
    s.transferText("Text Label", textLabel, "", 3);
    Collectable::describeFields(s);
}

void Datashard::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
    if (pair.input != nullptr) {
        pair.input->readString(textLabel);
        return;
    }
    pair.output->writeString(textLabel);
}

// Refuses without a fit user or a world, then looks up title and text, turns away empty or already
// archived entries, and finally stores the entry and shows it. The disk is not removed, so a
// second use can end in "AlreadyUploaded".
ActionResult Datashard::getDefaultAction(EntityHandle userHandle, std::int32_t) {
    ActionResult result = startResult(ownHandle);
    Entity* user = liveEntity(userHandle);
    if (cannotUse(user) || theWorld == nullptr) {
        result.code |= kNotAble;
        return result;
    }
    result.focus = userHandle;
    World& world = *theWorld;
    // A label "bunker" looks up the title under "title_bunker" and the text under "bunker". An
    // empty label skips the text lookup, so it ends in "NoInfo".
    const String title = world.speechTexts.Find(String("title_") + textLabel);
    const String text = textLabel.empty() ? String() : world.speechTexts.Find(textLabel);
    if (text.empty()) {
        result.reason = "NoInfo";
        return result;
    }
    // Duplicates are judged by title alone: a disk with another label but an equal title counts as
    // already uploaded.
    if (std::find(world.dataEntryTitles.begin(), world.dataEntryTitles.end(), title) != world.dataEntryTitles.end()) {
        result.reason = "AlreadyUploaded";
        return result;
    }
    world.addDataEntry(title, text);
    // The remembered screen state is set before openKavdex(), so the page and selection are in
    // place when the computer opens. Without a handler the entry is still stored and selected, but
    // nothing opens.
    WKavdex::Memory& screen = WKavdex::remembered();
    screen.page = kKavdexDataPage;
    screen.showingList = 0;
    // Counted after the entry is added, to select the last one: with four titles the index is 3.
    screen.selectedEntry = static_cast<std::int32_t>(world.dataEntryTitles.size()) - 1;
    if (world.handler != nullptr) world.handler->openKavdex();
    result.reason = "InfoUploaded";
    return result;
}

// ---- Geiger ---------------------------------------------------------------------------------

Entity* Geiger::ClassTypeGeiger::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Geiger::ClassTypeGeiger::getClassName() { return String("Geiger"); }
std::int32_t Geiger::ClassTypeGeiger::getClassFlags() { return kPlaceable; }

Geiger::ClassTypeGeiger& Geiger::classType() {
    static ClassTypeGeiger type;
    return type;
}

Geiger* Geiger::createUnregistered() { return createOfClass<Geiger>(classType(), false); }
Geiger* Geiger::createRegistered() { return createOfClass<Geiger>(classType(), true); }

Geiger::Geiger() { className = String("Geiger"); }

void Geiger::initDefaults() {
    Collectable::initDefaults();
    switchedOn = false;
}

// Writes no field of its own, so the switch state is not in the stream; loading forces it off even
// on an object that was on.
void Geiger::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
    if (pair.input != nullptr) switchedOn = false;
}

// The answer describes the switch about to happen: a counter that is on reports "itemOff", one
// that is off reports the user's radiation. The state itself flips only at the end.
ActionResult Geiger::getDefaultAction(EntityHandle userHandle, std::int32_t) {
    ActionResult result = startResult(ownHandle);
    Entity* user = liveEntity(userHandle);
    if (cannotUse(user)) {
        result.code |= kNotAble;
        return result;
    }
    if (switchedOn) {
        result.reason = "itemOff";
        result.code |= 1;
    } else {
        // The reading is about the user, so the user replaces the counter as subject and the
        // amount holds the radiation points.
        result.subject = userHandle;
        result.amount = user->getStatus().radPoints;
        result.reason = "geigerOn";
        playFor(user, "sound/game/UseGieger.wav");
    }
    // Only a counter in the active hand changes state. One that is off and used from elsewhere
    // gives its reading but stays off, so the next use gives a reading again. The user is looked
    // up anew because a sound may have been played.
    user = liveEntity(userHandle);
    if (user != nullptr && user->getActiveHandItem() == ownHandle) switchedOn = !switchedOn;
    return result;
}

// Only a live actor's counter is switched off here, but the base call runs whoever the holder was.
void Geiger::onUnequipped(EntityHandle character) {
    Entity* holder = liveEntity(character);
    if (holder != nullptr && holder->isActor()) switchedOn = false;
    // The base clears "BeenApplied" too, which the other item rules read as "equipped".
    Collectable::onUnequipped(character);
}

// The cost is looked up under "activate", the same for switching on and off.
std::int32_t Geiger::getActionCost(EntityHandle user) { return Tables::getActionCost(String("activate"), user); }

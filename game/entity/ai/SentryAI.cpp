// The sentry's class, settings, orders and stored forms.

#include "game/entity/ai/SentryAI.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/ai/BinaryTransfer.h"
#include "game/entity/ai/BrainSupport.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"

namespace {

using aibinary::readHandle;
using aibinary::transferReference;
using aibinary::writeHandle;

// Leads the binary form. On reading, serialise stops before the first field if this version is not
// accepted.
constexpr std::int32_t kSentryBinaryVersion = 1;
constexpr std::int32_t kStateVersion = 1;

using aibinary::transfer;
using brainsupport::gameTime;

using brainsupport::isAliveEntity;

}  // namespace

// ---- Class and lifecycle ---------------------------------------------------------------------

Entity* SentryAI::ClassTypeSentryAI::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String SentryAI::ClassTypeSentryAI::getClassName() { return String("SentryAI"); }
std::int32_t SentryAI::ClassTypeSentryAI::getClassFlags() { return kInline | kBrain; }

SentryAI::ClassTypeSentryAI& SentryAI::classType() {
    static ClassTypeSentryAI type;
    return type;
}

SentryAI* SentryAI::createUnregistered() { return createOfClass<SentryAI>(classType(), false); }

SentryAI* SentryAI::createRegistered() { return createOfClass<SentryAI>(classType(), true); }

void SentryAI::initDefaults() {
    Entity::initDefaults();
    mode = kOff;
    acquireTimer = 0.0f;
    repathTime = 0.0f;
    // This time stands when there is no world or a saved game is loading; otherwise the random
    // draw below replaces it.
    nextEngineThink = gameTime() + 0.15f;
    clearTargets();
    accuracy = 33;
    location = 1;
    // Sentries made together do not all think in the same tick. One read from
    // a saved game gets its think time from its record: a draw would move the
    // generator the load must give back as it was saved.
    if (theWorld != nullptr && !savedGameLoading())
        nextEngineThink = gameTime() + theWorld->getRandom().range(0.0f, 1.0f);
}

// ---- Settings and orders ---------------------------------------------------------------------

void SentryAI::clearTargets() {
    currentTarget = EntityHandle();
    userTarget = EntityHandle();
}

// Only records the order. acquireTarget makes it the current target later, and only while the
// sentry is engaging and its character sees the target.
void SentryAI::setUserTarget(EntityHandle target, std::int32_t value) {
    clearTargets();
    userTarget = target;
    if (value != 0) location = value;
    nextEngineThink = gameTime();
}

// Besides adding the attacker, this prunes the list: the dead and those too far from the character
// go. Both targets are cleared and the think is due at once even if the attacker turns out to be
// dead, since that test comes later.
void SentryAI::addThreat(EntityHandle attacker) {
    clearTargets();
    nextEngineThink = gameTime();
    Entity* actor = liveEntity(attached);
    float range = 0.0f;
    if (actor != nullptr) {
        if (Entity* item = liveEntity(actor->getActiveHandItem())) range = item->getRange(attached);
    }
    // Squared, to match the squared gaps below. The floor of 1600 is a distance of 40: a weapon
    // range of 30 gives 900 and is raised to 1600, while a range of 50 gives 2500 and stands. With
    // no character or no item in hand the range is 0 and the floor applies.
    const float limit = std::max(range * range, 1600.0f);
    if (!isAliveEntity(attacker)) return;
    for (auto it = threats.begin(); it != threats.end();) {
        Entity* threat = liveEntity(*it);
        bool keep = threat != nullptr && threat->isAlive();
        // Without a living character there is nothing to measure from, so only dead or vanished
        // threats are dropped.
        if (keep && actor != nullptr) {
            const float gap = brainsupport::gapBetween(threat, actor);
            keep = gap * gap <= limit;
        }
        if (!keep) {
            it = threats.erase(it);
            continue;
        }
        // Already listed, so it is not added twice. Entries behind it stay unchecked until a later
        // call walks past them.
        if (*it == attacker) return;
        ++it;
    }
    // Reached by a new attacker, and also by a listed one whose old entry was just erased for
    // distance; it goes back in at the end.
    threats.push_back(attacker);
}

// Overwatch overrides the mode in all three of these tests. A sentry in kOff or kScout whose
// character is on overwatch is neither off nor scouting but engaging. Without overwatch, a mode
// outside 0 to 2 answers false to all three.
bool SentryAI::isOff() {
    Entity* actor = liveEntity(attached);
    return mode == kOff && !(actor != nullptr && actor->isOnOverwatch());
}

bool SentryAI::isScouting() {
    Entity* actor = liveEntity(attached);
    return mode == kScout && !(actor != nullptr && actor->isOnOverwatch());
}

bool SentryAI::isEngaging() {
    Entity* actor = liveEntity(attached);
    return mode == kOn || (actor != nullptr && actor->isOnOverwatch());
}

// ---- Stored forms ----------------------------------------------------------------------------

void SentryAI::describeFields(EntityStream& stream) {
    const bool reading = stream.mode == EntityStream::Read;
    stream.beginSection("Name");
    stream.transferString("Display Name", displayName, "Object", KindText, {}, 0, 2);
    stream.transferString("Item Type", itemType, "None", KindText, {}, 0, 0);
    stream.transferString("EntPath", entPath, "", KindText, {}, 0, 0);
    // The character and its sentry name each other; the link back survives a read.
    Entity* before = attached.peek();
    // Must be worked out before the transfer below, which can replace the attached handle on a
    // read.
    const bool namesBack = reading && before != nullptr && before->tileId != 0 && before->attached == ownHandle;
    stream.transferEntity("Attached", attached, false);
    if (namesBack) {
        Entity* now = attached.peek();
        if (now != nullptr && now->tileId != 0 && !now->deleted) now->attached = ownHandle;
    }
    stream.transferInt64("NextGameThink", nextGameThink.writable(), 0);
    stream.transferFloat("repathTime", repathTime, 1.0f, KindFloat, 0);
    stream.transferInt("mode", mode, 0, KindInt, 0);
    stream.transferInt("accuracy", accuracy, 33, KindInt, 0);
    stream.transferInt("location", location, 1, KindInt, 0);
    stream.transferEntity("currentTarget", currentTarget, false);
    stream.transferEntity("userTarget", userTarget, false);
}

// The think time, the acquisition timer and the threats change what a
// continued game does, but neither stored form keeps them.
void SentryAI::writeTagged(BOStream& out) {
    // readTagged has the same condition, so outside saved games the record is neither written nor
    // looked for.
    if (!entityfiles::savedGameStreaming()) return;
    StreamHeader(String(kStateTag), kStateVersion).write(out);
    out.writeFloat(nextEngineThink);
    out.writeFloat(acquireTimer);
    // The count goes ahead of the handles so that the reader can check it before making room. Any
    // change to the order here has to be made in readTagged too.
    out.writeUInt(static_cast<std::uint32_t>(threats.size()));
    for (EntityHandle threat : threats) writeHandle(out, threat);
}

void SentryAI::readTagged(BIStream& in) {
    if (!entityfiles::savedGameStreaming() || in.failed() || in.peek() < 0) return;
    // Remembered so that a header with a different tag can be given back to the stream unread.
    const std::int32_t mark = in.tell();
    StreamHeader head;
    head.read(in);
    if (in.failed() || !(head.tag == kStateTag)) {
        // Someone else's record, or none: the sentry keeps what it has.
        in.clearState();
        in.seek(mark);
        return;
    }
    float think = 0.0f;
    float timer = 0.0f;
    std::uint32_t count = 0;
    in.readFloat(think);
    in.readFloat(timer);
    in.readUInt(count);
    // The count comes from the stream and sizes the list below, so it is checked first. A refused
    // count marks the stream as failed, which lets the caller notice.
    if (in.failed() || !streamlimits::countFits(in, count, 4, kMaxStoredThreats)) {
        in.setState(Stream::kFail);
        return;
    }
    EntityHandleList read(count);
    for (EntityHandle& threat : read) threat = readHandle(in);
    if (in.failed()) return;
    // The members change only after the whole record has been read. A stream that fails halfway
    // leaves the think time, the timer and the threats as they were.
    nextEngineThink = think;
    acquireTimer = timer;
    threats = std::move(read);
}

// One body serves both directions, so the order of the calls is the stored layout: moving a line
// changes the format. With neither stream set it does nothing.
void SentryAI::serialise(EntityBinaryStream& pair) {
    if (pair.input == nullptr && pair.output == nullptr) return;
    if (pair.input != nullptr) {
        if (pair.input->failed() || !entityfiles::readBinaryVersion(*pair.input, kSentryBinaryVersion)) return;
    } else {
        pair.output->writeInt(kSentryBinaryVersion);
    }
    transfer(pair, displayName);
    transfer(pair, itemType);
    transfer(pair, entPath);
    transferReference(pair, attached, ownHandle, true);
    std::int64_t gameThink = nextGameThink;
    if (pair.input != nullptr) {
        pair.input->readInt64(gameThink);
        // The value is read into a local first, so a failed read does not overwrite the time the
        // sentry already has.
        if (!pair.input->failed()) nextGameThink = gameThink;
    } else {
        pair.output->writeInt64(gameThink);
    }
    transfer(pair, repathTime);
    transfer(pair, mode);
    transfer(pair, accuracy);
    transfer(pair, location);
    transferReference(pair, currentTarget, ownHandle, false);
    transferReference(pair, userTarget, ownHandle, false);
    if (pair.input != nullptr) {
        // The saved-game record comes last, matching the write below, and is not attempted once
        // the stream has failed.
        if (!pair.input->failed()) readTagged(*pair.input);
    } else {
        writeTagged(*pair.output);
    }
}

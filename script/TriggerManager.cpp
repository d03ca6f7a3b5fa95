#include "script/TriggerManager.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/MissionOutcome.h"
#include "common/TriggerActionState.h"
#include "engine/math/Random.h"
#include "engine/profile/Profile.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/Entity.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/World.h"
#include "script/DeathSequence.h"
#include "script/TriggerProperty.h"

String deathText;

void resetTriggerActionState() {
    deathText = String();
    textPopupClosed() = true;
    moviesPlayed() = true;
    movieQueue().clear();
    campaignLoopCheck() = true;
}

namespace {

/// "<Trigger>", NUL, one digit, NUL, the name's length, two floats, two bytes and two counts.
constexpr std::uint64_t kSmallestTrigger = 10 + 2 + 4 + 8 + 1 + 8;

Profile& profileSection() {
    static Profile section("Trigger Manager");
    return section;
}

bool isBeforeFirstTick(const String& name) { return name.compareNoCase(String("before_first_tick")) == 0; }

}  // namespace

TriggerManager::~TriggerManager() { clear(); }

Entity* TriggerManager::mainActor() {
    if (theWorld == nullptr || theWorld->multiplayer != 0 || theWorld->players.size() < 2) return nullptr;
    Player& player = theWorld->players[1];
    if (!player.isHuman()) return nullptr;
    EntityHandle handle = player.getActorMemberHandle(0);
    Entity* entity = handle.resolve();
    if (entity == nullptr || entity == theWorld->getNullEntity() || entity->deleted) return nullptr;
    return entity;
}

void TriggerManager::erase(std::size_t index) {
    if (index < triggers_.size()) triggers_.erase(triggers_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::size_t TriggerManager::runTrigger(std::size_t index, bool (Trigger::*step)(), bool& keep) {
    const Trigger* trigger = triggers_[index].get();
    keep = true;
    // A trigger whose own action raises its event would otherwise recurse
    // without end.
    if (std::find(evaluating_.begin(), evaluating_.end(), trigger) != evaluating_.end()) return index;
    const std::size_t depth = evaluating_.size();
    evaluating_.push_back(trigger);
    keep = (triggers_[index].get()->*step)();
    // A clear inside the step may have emptied the stack already.
    if (evaluating_.size() > depth) evaluating_.resize(depth);
    if (aborted) return index;
    if (index < triggers_.size() && triggers_[index].get() == trigger) return index;
    const auto found = std::find_if(triggers_.begin(), triggers_.end(),
                                    [trigger](const std::unique_ptr<Trigger>& t) { return t.get() == trigger; });
    return found == triggers_.end() ? static_cast<std::size_t>(-1)
                                    : static_cast<std::size_t>(found - triggers_.begin());
}

void TriggerManager::endPass() {
    if (--passDepth_ != 0) return;
    aborted = false;
    shownToPlayerInPass = false;
}

void TriggerManager::update() {
    ProfileScope scope(&profileSection());
    ++updateCount_;
    aborted = false;
    if (passDepth_ == 0) {
        popupOpenAtPassStart = !textPopupClosed();
        shownToPlayerInPass = false;
    }
    ++passDepth_;
    bool deathTriggerExists = false;
    const bool multiplayer = theWorld != nullptr && theWorld->multiplayer != 0;
    for (std::size_t i = 0; i < triggers_.size();) {
        if (triggers_[i]->name == kDeathTriggerName) deathTriggerExists = true;
        bool keep = true;
        const std::size_t at = runTrigger(i, &Trigger::update, keep);
        // The list may be gone: nothing of it is touched again in this pass.
        if (aborted) return endPass();
        if (at == static_cast<std::size_t>(-1)) continue;  // removed by its own step: i is the next one
        i = at;
        if (keep || multiplayer) {
            ++i;
        } else {
            erase(i);
        }
    }
    // Without a game window an empty list ends the pass here.
    if (triggers_.empty() && !onListEmpty()) return endPass();
    if (!deathTriggerExists) addDeathTriggerIfDead();
    endPass();
}

bool TriggerManager::onListEmpty() {
    if (theWorld == nullptr) return false;
    theWorld->exitGridsOn = 1;
    if (theWorld->handler == nullptr) return false;
    if (InGameWindow* main = theWorld->handler->inGameWindow()) main->startEncounterCheck();
    return true;
}

void TriggerManager::addDeathTriggerIfDead() {
    Entity* actor = mainActor();
    if (actor == nullptr || actor->isAlive()) return;
    // The squad fails with its last member, not with its leader: a mission
    // that ends with the leader says so in a trigger of its own.
    for (EntityHandle member : theWorld->players[1].squad) {
        Entity* entity = member.resolve();
        if (entity != nullptr && entity != theWorld->getNullEntity() && !entity->deleted && entity->isActor() &&
            entity->isAlive())
            return;
    }
    auto trigger = std::make_unique<Trigger>();
    trigger->name = kDeathTriggerName;
    trigger->active = true;
    addDeathSequence(*trigger);
    triggers_.push_back(std::move(trigger));
}

void TriggerManager::beforeFirstTick(bool resuming) {
    aborted = false;
    // Only a text is chosen, from the game's own seed: every peer and every
    // replay of the game shows the same one, and the World's generator stays put.
    Random pick;
    pick.seed = theWorld != nullptr ? static_cast<std::uint32_t>(theWorld->baseSeed) : 0u;
    pick.next();
    const std::int32_t n = pick.next() % 4 + 1;
    char key[16];
    std::snprintf(key, sizeof key, "failure%02d", static_cast<int>(n));
    deathText = key;
    // A resumed game ran its first tick before the save: a trigger still
    // pending then waits for the ticks, as it would have without the save.
    if (resuming) return;
    ++passDepth_;
    for (std::size_t i = 0; i < triggers_.size();) {
        if (!isBeforeFirstTick(triggers_[i]->name)) {
            ++i;
            continue;
        }
        bool keep = true;
        const std::size_t at = runTrigger(i, &Trigger::update, keep);
        if (aborted) return endPass();
        if (at == static_cast<std::size_t>(-1)) continue;
        i = at;
        if (keep) {
            ++i;
        } else {
            erase(i);
        }
    }
    endPass();
}

void TriggerManager::fireEvent(std::int32_t bit) {
    ProfileScope scope(&profileSection());
    // The event pass answers its own clears; a pass further out still sees them.
    const bool outer = aborted;
    aborted = false;
    if (passDepth_ == 0) {
        popupOpenAtPassStart = !textPopupClosed();
        shownToPlayerInPass = false;
    }
    ++passDepth_;
    for (std::size_t i = 0; i < triggers_.size();) {
        if ((triggers_[i]->eventMask & bit) == 0) {
            ++i;
            continue;
        }
        bool keep = true;
        const std::size_t at = runTrigger(i, &Trigger::updateOnEvent, keep);
        if (aborted) break;
        if (at == static_cast<std::size_t>(-1)) continue;
        i = at;
        if (keep) {
            ++i;
        } else {
            erase(i);
        }
    }
    const bool cleared = aborted;
    endPass();
    aborted = outer || (cleared && passDepth_ > 0);
}

// An event raised by an action of another event's pass must leave that
// pass's event as it was: each fire restores what it found.
void TriggerManager::fireSkillUseEvent(EntityHandle user, EntityHandle target, const String& skill) {
    const EntityHandle outerUser = std::exchange(skillUser, user);
    const EntityHandle outerTarget = std::exchange(skillTarget, target);
    const String outerSkill = std::exchange(skillName, skill);
    fireEvent(TriggerEventSkillUse);
    skillUser = outerUser;
    skillTarget = outerTarget;
    skillName = outerSkill;
}

void TriggerManager::fireSpeechEvent(const String& event) {
    if (firedSpeechEvents_.size() >= kFiredSpeechEventsKept) firedSpeechEvents_.erase(firedSpeechEvents_.begin());
    firedSpeechEvents_.push_back(event);
    const String outer = std::exchange(speechEvent, event);
    fireEvent(TriggerEventSpeech);
    speechEvent = outer;
}

void TriggerManager::fireRightClickOnTabEvent(EntityHandle member) {
    const EntityHandle outer = std::exchange(rightClickedEntity, member);
    fireEvent(TriggerEventRightClickOnTab);
    rightClickedEntity = outer;
}

void TriggerManager::clear() {
    if (passDepth_ > 0) aborted = true;
    evaluating_.clear();
    // Moved out first: a trigger's destructor must not find itself still listed.
    std::vector<std::unique_ptr<Trigger>> gone;
    gone.swap(triggers_);
    gone.clear();
    updateCount_ = 0;
    rearmCount_ = 0;
    firedSpeechEvents_.clear();
}

void TriggerManager::resetAll() {
    ++rearmCount_;
    for (std::size_t i = 0; i < triggers_.size(); ++i) triggers_[i]->resetActions();
    if (passDepth_ > 0) aborted = true;
}

void TriggerManager::add(Trigger* trigger) {
    if (trigger != nullptr) triggers_.emplace_back(trigger);
}

void TriggerManager::remove(Trigger* trigger) {
    for (auto it = triggers_.begin(); it != triggers_.end();) {
        if (it->get() == trigger) {
            (void)it->release();
            it = triggers_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<Trigger*> TriggerManager::getTriggers() const {
    std::vector<Trigger*> out;
    out.reserve(triggers_.size());
    for (const auto& t : triggers_) out.push_back(t.get());
    return out;
}

void TriggerManager::reverseTriggers(std::int32_t a, std::int32_t b) {
    if (a > b) std::swap(a, b);
    if (a < 0 || static_cast<std::size_t>(b) >= triggers_.size()) return;
    std::reverse(triggers_.begin() + a, triggers_.begin() + b + 1);
}

bool TriggerManager::hasMapRestartAction() const {
    return std::any_of(triggers_.begin(), triggers_.end(), [](const auto& t) { return t->hasMapRestartAction(); });
}

bool TriggerManager::read(BIStream& in) {
    // The triggers read replace the list; those it held are deleted.
    std::vector<std::unique_ptr<Trigger>> previous;
    previous.swap(triggers_);
    previous.clear();
    StreamHeader header;
    header.read(in);
    if (header.tag != "<TriggerManager>") return false;
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, kSmallestTrigger, kMaxTriggers)) {
        in.setState(Stream::kFail);
        return false;
    }
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        auto trigger = std::make_unique<Trigger>();
        const bool whole = trigger->read(in);
        triggers_.push_back(std::move(trigger));
        // A damaged trigger leaves the stream mid-record: nothing after it reads.
        if (!whole) {
            in.setState(Stream::kFail);
            return false;
        }
    }
    return !in.failed();
}

bool TriggerManager::write(BOStream& out) {
    StreamHeader(String("<TriggerManager>"), 1).write(out);
    out.writeUInt(static_cast<std::uint32_t>(triggers_.size()));
    for (const auto& trigger : triggers_) trigger->write(out);
    return !out.failed();
}

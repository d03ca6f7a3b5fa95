// The controller's memory and voice: threats, recent events, relaying and taunts.

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/Language.h"
#include "engine/report/ErrorReporter.h"
#include "game/core/GameData.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/BrainSupport.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/ai/GameEvent.h"
#include "game/world/World.h"

namespace {

/// By value: resolving may clear a stale handle, and records stay as stored.
Entity* at(EntityHandle handle) { return handle.resolve(); }

using brainsupport::gameTime;
// Without a world the clock reads 0, so callers need no null check; the value is compared in
// milliseconds with event time stamps and kEventLifetimeMs.
std::int64_t clockMs() { return theWorld != nullptr ? theWorld->gameClock : 0; }

/// Truncates towards zero; a value outside int32 (or not a number) saturates
/// instead of being undefined.
std::int32_t truncated(float value) {
    // NaN is the only value that differs from itself, so this catches "not a number" before the
    // range tests, which would both be false for it.
    if (!(value == value)) return 0;
    // As a float this limit rounds up to 2147483648, so every value that passes both range tests
    // fits the cast below.
    if (value >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

using brainsupport::gapBetween;
using brainsupport::radiusOf;

/// An actor sleeps when its brain does.
bool unitSleeps(Entity* unit) {
    if (unit->isSleeping()) return true;
    // A unit's attached handle leads to its brain, just as a brain's leads to its actor; a unit
    // without a live brain counts as awake here.
    Entity* brain = liveEntity(unit->attached);
    return brain != nullptr && brain->isSleeping();
}

// Inventory handles that no longer lead to a live entity are skipped, so a stale slot neither
// matches nor stops the search.
bool holdsItemTagged(Entity* holder, const String& tag) {
    for (EntityHandle item : holder->getInventory(false)) {
        Entity* e = liveEntity(item);
        if (e != nullptr && e->tagName == tag) return true;
    }
    return false;
}

// The suffix is appended to the speaker's taunt key; a chance of 1 skips the roll in sayTaunt
// altogether.
struct TauntSituation {
    const char* suffix;
    float chance;
};

// Indexed by the situation number given to sayTaunt, so the order of the rows is part of the
// interface: beginFlee passes 3 and gets "_Flee" at 0.8.
constexpr TauntSituation kSituations[] = {
    {"_Advance", 0.4f}, {"_Attack", 0.2f}, {"_Missed", 0.3f}, {"_Flee", 0.8f},  {"_Damage", 0.5f}, {"_Torso", 1.0f},
    {"_Head", 1.0f},    {"_Eyes", 1.0f},   {"_Arm", 1.0f},    {"_Groin", 1.0f}, {"_Leg", 1.0f},
};

}  // namespace

// ---- Threat records -----------------------------------------------------------------------------

void ThreatRecord::update(std::int32_t reported, bool lower) {
    // Lowering takes the smaller of the stored and reported levels, raising the larger, so neither
    // kind of report can move the level the other way.
    const float x = static_cast<float>(reported);
    if (lower) {
        level = std::min(level, x);
    } else {
        // Level 4 with a report of 3 becomes 4.1, with a report of 6 it becomes 6. A level of 0
        // stays at 0 when 0 is reported, and from 9 upwards there is no creep.
        float m = std::max(level, x);
        // A repeated report that does not raise the level still creeps it up.
        if (m == level && level < 9.0f && m * 1.5f > level) m = level + 0.1f;
        level = m;
    }
    level = std::min(level, 10.0f);
    Entity* e = at(entity);
    // The entity was resolved before its handle is cleared, so the position below is still read
    // from a valid object, the null entity.
    if (theWorld != nullptr && e == theWorld->getNullEntity()) entity = EntityHandle();
    lastPosition = e->worldPosition();
}

// Keeps one record per entity, with the most recently reported in front, so the back of the list
// is the one that has gone longest without a report.
void Controller::rememberThreat(EntityHandle entity, std::int32_t level, bool lower) {
    const auto found = std::find_if(threats.begin(), threats.end(), [&](const auto& t) { return t->entity == entity; });
    if (found == threats.end()) {
        auto threat = std::make_unique<ThreatRecord>();
        threat->entity = entity;
        threat->level = static_cast<float>(level);
        threat->lastPosition = at(entity)->worldPosition();
        threats.insert(threats.begin(), std::move(threat));
    } else {
        (*found)->update(level, lower);
        // Moves the updated record to the front and shifts those before it back by one, keeping
        // their order.
        std::rotate(threats.begin(), found, found + 1);
    }
    // While the last record stands at 10 nothing is dropped, so the list may stay above
    // kThreatLimit; the round count keeps the loop finite in that case.
    for (int round = 0; round < 10 && threats.size() > kThreatLimit; ++round) {
        // A threat at the full level is never forgotten.
        if (threats.back()->level == 10.0f) continue;
        threats.pop_back();
    }
}

// ---- Events -------------------------------------------------------------------------------------

void Controller::onGameEvent(GameEvent& received) {
    // The caller's record may be one of ours, which relaying changes.
    const GameEvent event = received;
    // These notes are taken before any filter, so they also cover events that go no further, such
    // as "seeTrap".
    ++eventsReceived;
    lastEventName = event.name;
    lastEventReporter = event.reporter;
    lastEventSource = event.source;
    if (event.name == "seeTrap") return;
    Entity* first = at(event.reporter);
    if (event.name == "seeCorpse") {
        auto* brain = dynamic_cast<BaseAI*>(liveEntity(first->attached));
        const bool looter = brain != nullptr && brain->getNature() == "Looter";
        // A corpse already on record is not announced again, except by a Looter.
        if (!looter && hasEventAbout(event.source)) return;
    }
    // Only a living source hostile to the reporter becomes a threat. The value loses its fraction,
    // so 3.9 is remembered as level 3.
    if (at(event.source)->isAlive() && first->isHostileTo(event.source)) {
        rememberThreat(event.source, truncated(event.value), false);
    }
    // An "overrideFlee" must reach the whole squad, so communicate is set to 10 for this one relay
    // and then put back.
    const std::int32_t kept = communicate;
    if (event.name == "overrideFlee") communicate = 10;
    relayEvent(event, event.reporter, event.source);
    communicate = kept;
}

bool Controller::hasEventAbout(EntityHandle entity) {
    if (liveEntity(entity) == nullptr) return false;
    return std::any_of(recentEvents.begin(), recentEvents.end(),
                       [&](const GameEvent& e) { return e.source == entity; });
}

void Controller::relayEvent(const GameEvent& event, EntityHandle first, EntityHandle second) {
    // The event has to be stored before any delivery, because deliverEvent hands out the last
    // entry of recentEvents.
    recentEvents.push_back(event);
    const std::int64_t oldest = clockMs() - kEventLifetimeMs;
    // Trims from the oldest end by count and by age; it stops at the first entry that is recent
    // enough, relying on arrival order.
    while (!recentEvents.empty() && (recentEvents.size() > kEventLimit || recentEvents.front().timeStamp < oldest)) {
        recentEvents.pop_front();
    }
    const std::int32_t c = communicate;
    // With 0 only the reporter's own brain hears of it, with 10 the whole squad, and other values
    // reach members near the reporter or the source.
    if (c == 0) {
        deliverEvent(first);
        return;
    }
    const std::vector<EntityHandle> squad = squadHandles();
    if (c == 10) {
        for (EntityHandle member : squad) deliverEvent(member);
        return;
    }
    // A stored value is not clamped: the range is worked out wide.
    const double range = static_cast<double>(static_cast<std::int64_t>(c) * c + 2);
    for (EntityHandle member : squad) {
        // A communicate of 3 gives a range of 3 * 3 + 2 = 11, and a member strictly closer than
        // that to either end is told.
        const Vector3 where = at(member)->worldPosition();
        const double toFirst = (where - at(first)->worldPosition()).length();
        const double toSecond = (where - at(second)->worldPosition()).length();
        if (toFirst < range || toSecond < range) deliverEvent(member);
    }
}

bool Controller::deliverEvent(EntityHandle unit) {
    // Each brain gets its own copy, so whatever it does to the event leaves the stored record
    // alone.
    GameEvent event = recentEvents.empty() ? GameEvent() : recentEvents.back();
    Entity* member = at(unit);
    // A sleeping unit misses what others report but still learns of what it reported itself. The
    // result is true in either case.
    if (unitSleeps(member) && !(unit == event.reporter)) return true;
    if (Entity* brain = liveEntity(member->attached)) brain->onGameEvent(event);
    return true;
}

void Controller::collectEvents(const String& name, std::vector<GameEvent>& out) {
    const std::int32_t index = gameData().findEventIndex(name);
    if (index < 0) reportWarning(gameevent::kWarningSource, 129, "Unknown event requested: %s", name.c_str());
    // Earlier contents of the caller's list are discarded; matches come out oldest first.
    out.clear();
    for (const GameEvent& event : recentEvents) {
        if (event.eventIndex == index) out.push_back(event);
    }
}

// ---- Questions of the brains --------------------------------------------------------------------

const GameEvent* Controller::latestLiveCombatEvent() {
    // Searches from the newest back and passes over events whose source is dead. The pointer leads
    // into recentEvents, so use it before another event is relayed.
    for (auto it = recentEvents.rbegin(); it != recentEvents.rend(); ++it) {
        if (!(it->name == "tookDamage" || it->name == "seeTarget" || it->name == "hearCombat")) continue;
        if (at(it->source)->isAlive()) return &*it;
    }
    return nullptr;
}

bool Controller::withinReactionWindow(const GameEvent& event) {
    // Aggression 5 with priority 5 gives 10 * 1500 = 15000 ms, aggression 2 with priority 8 gives
    // 6000 ms. The cast makes the whole sum 64 bits wide.
    const std::int64_t window = (static_cast<std::int64_t>(aggression) - moveTypePriority + 10) * 1500;
    return clockMs() - event.timeStamp <= window;
}

// With no live combat event this answers true, whereas holdsLiveReaction answers false; otherwise
// the two agree.
bool Controller::checkReactions() {
    const GameEvent* latest = latestLiveCombatEvent();
    return latest == nullptr || withinReactionWindow(*latest);
}

bool Controller::holdsLiveReaction() {
    const GameEvent* latest = latestLiveCombatEvent();
    return latest != nullptr && withinReactionWindow(*latest);
}

EntityHandle Controller::findNearestThreat(EntityHandle unit, bool alive) {
    // Starts at the largest finite float, so the first eligible threat is taken. If none
    // qualifies, the default handle is returned.
    float best = 3.4028235e38f;
    EntityHandle chosen;
    Entity* u = at(unit);
    for (const auto& threat : threats) {
        const EntityHandle handle = threat->entity;
        Entity* e = at(handle);
        if (e->isAlive() != alive || e->isHidden()) continue;
        // Friendship in either direction rules a threat out.
        if (u->isFriendlyTo(handle) || e->isFriendlyTo(unit)) continue;
        const float gap = gapBetween(u, e);
        // A visible threat at gap 30 scores 900 and beats an unseen one at gap 5, which scores 25
        // + 1000.
        float score = gap * gap;
        if (!u->canSee(handle)) score += 1000.0f;
        // Of equal scores the later record wins.
        if (score <= best) {
            best = score;
            chosen = handle;
        }
    }
    return chosen;
}

// Looks only at corpses in the "seeCorpse" events still remembered, not at the world. An empty
// itemTag accepts any of them; of equal distances the earlier event wins.
EntityHandle Controller::findNearestCorpse(EntityHandle unit, const String& itemTag) {
    std::vector<GameEvent> seen;
    collectEvents(String("seeCorpse"), seen);
    const Vector3 from = at(unit)->worldPosition();
    EntityHandle chosen;
    bool found = false;
    float best = 0.0f;
    for (const GameEvent& event : seen) {
        Entity* corpse = at(event.source);
        if (!itemTag.empty() && !holdsItemTagged(corpse, itemTag)) continue;
        const float d = (corpse->worldPosition() - from).lengthSquared();
        if (!found || d < best) {
            found = true;
            best = d;
            chosen = event.source;
        }
    }
    return chosen;
}

// Turns the 0 to 10 scale into tenths: level 4 gives 0.4. An entity without a record counts like
// level 1.
float Controller::getThreatLevel(EntityHandle entity) {
    for (const auto& threat : threats) {
        if (threat->entity == entity) return threat->level * 0.1f;
    }
    return 0.1f;
}

// Answers in milliseconds, or -1 when no damage to the unit is remembered; actFlee tells the two
// apart by the sign.
std::int64_t Controller::getTimeSinceDamaged(EntityHandle unit) {
    std::int64_t latest = -1;
    for (const GameEvent& event : recentEvents) {
        if (event.name == "tookDamage" && event.reporter == unit) latest = std::max(latest, event.timeStamp);
    }
    return latest > 0 ? clockMs() - latest : -1;
}

// ---- Taunts ---------------------------------------------------------------------------------------

void Controller::sayTaunt(EntityHandle unit, std::int32_t situation) {
    // Counted and noted even if nothing is said in the end.
    ++tauntsAsked;
    lastTauntUnit = unit;
    lastTauntKind = situation;
    if (theWorld == nullptr) return;
    Entity* speaker = liveEntity(unit);
    if (speaker == nullptr || !speaker->isAlive() || speaker->isUnconscious()) return;
    String key = at(speaker->attached)->getTaunts();
    // "Racial" is a pointer to the key of the speaker's race, and that key may in turn be "None",
    // hence the order of the two tests.
    if (key == "Racial") key = gameData().getRacialTaunt(speaker->getAttributes().traits[Traits::Race]);
    if (key == "None") return;
    // A situation outside the table keeps chance 0: a number is still drawn below, but the roll
    // cannot succeed.
    float chance = 0.0f;
    if (situation >= 0 && situation < static_cast<std::int32_t>(std::size(kSituations))) {
        key = key + kSituations[situation].suffix;
        chance = kSituations[situation].chance;
    }
    // At 6 after the last taunt a is (6 - 2) * 0.5 = 2, so a chance of 0.4 becomes 0.8; for the
    // same speaker as last time a drops to 0.5 and the chance to 0.2. Within 2 of the last taunt
    // it is 0.
    float a = (gameTime() - (lastTauntTime + 2.0f)) * 0.5f;
    if (unit == lastTaunter) a *= 0.25f;
    if (chance < 1.0f) {
        const float q = std::clamp(a * chance, 0.0f, 1.0f);
        const float r = static_cast<float>(theWorld->getRandom().next()) * 0.000030518f;
        if (!(r < q)) return;
    }
    // Machines with other text packs hold other taunts, or none under the key:
    // the World's generator and the taunt clock move the same on all of them,
    // and only the choice of the local line uses the drawn value.
    std::uint32_t pick = static_cast<std::uint32_t>(theWorld->getRandom().next());
    // Set before the text is looked up, so a missing text delays the next taunt just as a spoken
    // one does.
    lastTauntTime = gameTime();
    lastTaunter = unit;
    const String text = Language::tauntTexts.FindRandom(key, pick);
    if (text.empty()) {
        speaker->print("Couldnt find taunt: %s", key.c_str());
        return;
    }
    speaker->sayText(text, Color::white);
}

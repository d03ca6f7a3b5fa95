#include "main_menu/netpeer/ScriptedGame.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/string/String.h"
#include "game/entity/actor/Actor.h"
#include "game/net/Client.h"
#include "game/net/Recording.h"
#include "game/world/World.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"

namespace netpeer {

namespace {

constexpr std::int32_t kHuman = 1;

Actor* liveActor(World& world, EntityHandle handle) {
    Entity* entity = world.lookup(handle);
    if (entity == world.getNullEntity() || entity->deleted) return nullptr;
    return dynamic_cast<Actor*>(entity);
}

/// The nearest living character of another player, or none.
EntityHandle nearestFoe(World& world, const std::vector<EntityHandle>& all, Actor& actor) {
    EntityHandle best;
    float bestDistance = 0.0f;
    for (EntityHandle handle : all) {
        Actor* other = liveActor(world, handle);
        if (other == nullptr || other->playerIndex == actor.playerIndex || !other->isAlive()) continue;
        const Vector3 d = other->worldPosition() - actor.worldPosition();
        const float distance = d.x * d.x + d.z * d.z;
        if (best.isNull() || distance < bestDistance) {
            best = handle;
            bestDistance = distance;
        }
    }
    return best;
}

/// What the script orders on a tick: a move by (x, z) world units or an attack.
struct Step {
    std::int32_t tick;
    bool attack;
    float x;
    float z;
};

// Forward, fire, sideways, fire, and so on until the end of the game.
constexpr Step kScript[] = {
    {10, false, 0.0f, 14.0f},   {150, true, 0, 0}, {260, false, 8.0f, 6.0f},  {380, true, 0, 0},
    {470, false, -10.0f, 4.0f}, {560, true, 0, 0}, {650, false, 4.0f, -6.0f}, {740, true, 0, 0},
    {820, false, -6.0f, 8.0f},  {900, true, 0, 0}, {960, false, 3.0f, 3.0f},
};

/// How many of the human side's living characters the script selects on a
/// tick, in table order; the rest are unselected.
struct SelectionStep {
    std::int32_t tick;
    std::int32_t count;
};
constexpr SelectionStep kSelections[] = {{40, 2}, {300, 0}, {520, 3}, {800, 1}};
/// When the human side starts talking to the first raider (then a sight
/// source of its player) and when it stops again.
constexpr std::int32_t kTalkTicks[] = {25, 120, 640, 700};
/// What the interface does while a replay plays: select all, then none, and
/// talk and stop talking, and so on.
constexpr std::int32_t kPlaybackSelectionTicks[] = {60, 200, 410, 610, 850};
constexpr std::int32_t kPlaybackTalkTicks[] = {70, 300, 660};

/// Makes the first living raider the human side's speech partner, or none;
/// false when the client took no change.
bool talkToRaider(World& world, Client& client, bool talk) {
    if (static_cast<std::size_t>(kHuman) >= world.players.size()) return false;
    EntityHandle partner;
    for (EntityHandle handle : characters(world)) {
        Actor* actor = liveActor(world, handle);
        if (!talk || actor == nullptr || actor->playerIndex == kHuman || !actor->isAlive()) continue;
        partner = handle;
        break;
    }
    return client.queueSpeechPartner(world.players[static_cast<std::size_t>(kHuman)], partner);
}

/// Marks the first count of the human side's living characters as the view
/// does and hands the selection to the client; false when the client took none.
bool selectHumans(World& world, Client& client, std::int32_t count) {
    if (static_cast<std::size_t>(kHuman) >= world.players.size()) return false;
    for (EntityHandle handle : characters(world)) {
        Actor* actor = liveActor(world, handle);
        if (actor == nullptr || actor->playerIndex != kHuman) continue;
        const bool on = actor->isAlive() && count > 0;
        if (on) --count;
        actor->mapFlags = static_cast<std::uint8_t>(on ? actor->mapFlags | MapObject::kMarked
                                                       : actor->mapFlags & ~MapObject::kMarked);
    }
    return client.queueSelection(world.players[static_cast<std::size_t>(kHuman)]);
}

}  // namespace

std::vector<EntityHandle> characters(World& world) {
    std::vector<EntityHandle> found;
    for (std::size_t i = 1; i < world.table().size(); ++i) {
        Actor* actor = liveActor(world, world.handleOfSlot(i));
        if (actor != nullptr && actor->playerIndex > 0) found.push_back(actor->getHandle());
    }
    return found;
}

void ScriptedOrders::operator()(Client& client) {
    if (theWorld == nullptr) return;
    World& world = *theWorld;
    const std::int32_t tick = world.tickCount;
    if (tick == lastTick_) return;
    lastTick_ = tick;
    for (const SelectionStep& step : kSelections)
        if (step.tick == tick && selectHumans(world, client, step.count)) ++selections_;
    for (std::size_t i = 0; i < std::size(kTalkTicks); ++i)
        if (kTalkTicks[i] == tick && talkToRaider(world, client, i % 2 == 0)) ++selections_;
    for (const Step& step : kScript) {
        if (step.tick != tick) continue;
        const std::vector<EntityHandle> all = characters(world);
        for (EntityHandle handle : all) {
            Actor* actor = liveActor(world, handle);
            if (actor == nullptr || actor->playerIndex != kHuman || !actor->isAlive()) continue;
            bool queued = false;
            if (step.attack) {
                const EntityHandle foe = nearestFoe(world, all, *actor);
                if (!foe.isNull()) queued = client.queueAttack(handle, foe, false, 0, false);
            } else {
                const Vector3 to = actor->worldPosition() + Vector3(step.x, 0.0f, step.z);
                queued = client.queueMoveTo(handle, to, 0);
            }
            if (queued) ++given_;
        }
    }
}

void FightToTheEnd::operator()(Client& client) {
    if (theWorld == nullptr || !client.started) return;
    World& world = *theWorld;
    const std::int32_t tick = world.tickCount;
    // A later game of the session opens with a longer approach: its fight
    // comes after the tick the last one ended at.
    if (tick < lastTick_) holdUntil_ = lastTick_ + 200;
    if (tick == lastTick_) return;
    lastTick_ = tick;
    if (tick % 16 != 0 || tick < holdUntil_) return;
    Player* own = world.findPlayerByNetworkId(client.ownPlayerId);
    if (own == nullptr) return;
    const std::vector<EntityHandle> all = characters(world);
    for (EntityHandle handle : own->squad) {
        Actor* actor = liveActor(world, handle);
        if (actor == nullptr || !actor->isAlive()) continue;
        const EntityHandle foe = nearestFoe(world, all, *actor);
        if (!foe.isNull() && client.queueAttack(handle, foe, false, 0, false)) ++given_;
    }
}

void PlaybackSelections::operator()(Client& client) {
    if (theWorld == nullptr || theWorld->tickCount == lastTick_) return;
    lastTick_ = theWorld->tickCount;
    for (const std::int32_t tick : kPlaybackSelectionTicks) {
        if (tick != lastTick_) continue;
        ++changes_;
        if (selectHumans(*theWorld, client, changes_ % 2 != 0 ? 16 : 0)) ++queued_;
    }
    for (std::size_t i = 0; i < std::size(kPlaybackTalkTicks); ++i) {
        if (kPlaybackTalkTicks[i] != lastTick_) continue;
        ++changes_;
        if (talkToRaider(*theWorld, client, i % 2 == 0)) ++queued_;
    }
}

std::string viewNote(World& world) {
    std::string note;
    for (Trigger* trigger : world.triggers.getTriggers()) {
        if (trigger == nullptr) continue;
        for (const char* timer : {"selection", "sighting"}) {
            if (!(trigger->name == (std::string(timer) + " roll").c_str())) continue;
            if (!note.empty()) note += ", ";
            note += timer;
            note += world.timers.indexOf(String(timer)) >= 0 ? " timer set" : " timer unset";
        }
    }
    return note;
}

void SkirmishWatch::operator()(Client&) {
    if (noted_ || theWorld == nullptr) return;
    noted_ = true;
    for (EntityHandle handle : characters(*theWorld)) {
        Actor* actor = liveActor(*theWorld, handle);
        start_.push_back({handle, actor->worldPosition(), actor->getHitPoints()});
    }
}

SkirmishWatch::Tally SkirmishWatch::tally(World& world) const {
    Tally t;
    for (const Start& s : start_) {
        Actor* actor = liveActor(world, s.handle);
        if (actor == nullptr || !actor->isAlive()) {
            ++t.dead;
            ++t.hurt;
            continue;
        }
        const Vector3 d = actor->worldPosition() - s.position;
        if (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) > 0.5f) ++t.moved;
        if (actor->getHitPoints() < s.hitPoints) ++t.hurt;
    }
    return t;
}

std::string SkirmishWatch::summary(World& world) const {
    const Tally t = tally(world);
    char line[96];
    std::snprintf(line, sizeof line, "characters %d: moved %d, hurt %d, dead %d", static_cast<int>(start_.size()),
                  static_cast<int>(t.moved), static_cast<int>(t.hurt), static_cast<int>(t.dead));
    return line;
}

bool SkirmishWatch::changed(World& world) const {
    const Tally t = tally(world);
    return t.moved > 0 && t.hurt > 0;
}

std::int32_t alterMoveOrder(const char* path, std::int32_t fromTick) {
    Recording recording;
    if (!recording.load(String(path))) return -1;
    for (CommandFrame& frame : recording.frames) {
        if (frame.tick() < fromTick) continue;
        for (std::uint32_t i = 0; i < frame.count(); ++i) {
            NetCommand order = frame.command(i);
            if (order.opcode != NetCommand::MoveTo) continue;
            // Far off the way the script sends anyone, so the first step already differs.
            order.position.x -= 24.0f;
            order.position.z -= 24.0f;
            // The frame is rebuilt from its message with the one command's bytes replaced.
            std::vector<std::uint8_t> message = frame.stampMessage(frame.tick(), frame.nextTick(), frame.seed());
            order.toBytes(message.data() + CommandFrame::kHeaderSize + NetCommand::kSize * i);
            if (!frame.setFromPacket(message.data(), message.size())) return -1;
            return recording.save(String(path)) ? frame.tick() : -1;
        }
    }
    return -1;
}

}  // namespace netpeer

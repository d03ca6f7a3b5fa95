#pragma once
// An actor with something in every part of its stored forms, for the seed
// generators of the actor and entity fuzz targets.

#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"

namespace actorseeds {

inline Actor* makeSeedActor() {
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return nullptr;
    actor->level = 3;
    actor->displayName = "seed";
    actor->posture = actornames::kCrouch;
    actor->currentAction = actornames::kBreathe;
    actor->deathType = actornames::kFire;
    actor->status.hitPoints = 20;
    actor->injured[2] = 1;
    actor->quantityRecords = {Vector3(1.0f, 0.0f, 2.0f), Vector3(3.0f, 0.0f, 4.0f)};
    actor->killCounts = {0, 1, 2};
    actor->lastHit.damage = 9;
    actor->lastHit.entries = {1, 2};
    actor->characterDelta.name = String("Seed");
    actor->characterDelta.changes = {packChangeWord(ChangeName, 0, 0), packChangeWord(ChangeAge, 0, 30)};
    // A finished plan, so the stored forms carry a planner record.
    actor->pathPlanner = std::make_unique<PathPlanner>(Integer3(2, 9, 2), actor, false);
    actor->pathPlanner->waypoints = {Integer3(8, 4, 8), Integer3(12, 4, 8), Integer3(12, 4, 20)};
    actor->pathPlanner->current = 1;
    actor->pathPlanner->requestedGoal = Integer3(12, 4, 20);
    // Busy, so a saved game's forms carry the queue and the pending use and pick-up.
    NetCommand move;
    move.opcode = NetCommand::MoveTo;
    move.actor = actor->getHandle().index;
    move.position = Vector3(12.0f, 1.0f, 20.0f);
    actor->actionQueue = {QueuedCommand(move, 1.5f), QueuedCommand(move)};
    actor->pendingPickUpTarget = actor->getHandle();
    actor->pendingPickUpAmount = 2;
    actor->pendingSkillCost = 1.5f;
    actor->nextActionTime = 3.0f;
    actor->lastSoundName = String("step");
    return actor;
}

}  // namespace actorseeds

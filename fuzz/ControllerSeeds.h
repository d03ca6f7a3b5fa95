/*
 * Registers a controller and fills it with fixed literal values, handing back null before any
 * field is touched if registration gives none.
 */
#pragma once
// The controller of the controller fuzz targets and their seeds: one with
// threats, recent events, taunt timing and a route, so every record has data.
#include "game/entity/ai/Controller.h"

namespace controllerseeds {

inline Controller* makeSeedController() {
    Controller* controller = Controller::createRegistered();
    if (controller == nullptr) return nullptr;
    for (int i = 0; i < 3; ++i) {
        auto threat = std::make_unique<ThreatRecord>();
        // The handles are written out by hand, indices 5, 6 and 7 with serial 2, and no entity is
        // created here to match them.
        threat->entity = EntityHandle{static_cast<std::uint16_t>(5 + i), static_cast<std::uint16_t>(2)};
        // Levels come out as 0, 2.5 and 5, so the list covers a zero level as well as rising ones.
        threat->level = 2.5f * static_cast<float>(i);
        threat->lastPosition = Vector3(1.0f, 2.0f, static_cast<float>(i));
        // The record is moved because a unique_ptr cannot be copied; threat is empty afterwards.
        controller->threats.push_back(std::move(threat));
    }
    // The two events differ in name alone; index, handles, position, value and time stamp are the
    // same.
    for (const char* name : {"seeTarget", "tookDamage"}) {
        GameEvent event;
        event.eventIndex = 3;
        event.name = String(name);
        event.reporter = EntityHandle{4, 1};
        event.source = EntityHandle{9, 3};
        event.position = Vector3(7.0f, 0.0f, 2.0f);
        event.value = 4.5f;
        event.timeStamp = 123456;
        controller->recentEvents.push_back(event);
    }
    controller->lastTauntTime = 12.5f;
    controller->lastTaunter = EntityHandle{4, 1};
    controller->headForMapCentre = true;
    controller->priorityTargetTag = String("boss");
    WaypointNode node;
    node.position = Vector3(1.0f, 0.0f, 1.0f);
    node.next = {1, -1};
    controller->nodes.push_back(node);
    return controller;
}

}  // namespace controllerseeds

/*
 * Fills event records and passes them to whoever controls a unit's brain. Delivery follows handles
 * from the unit to its attached brain and on to the controller, and ends silently at the first
 * link that is gone.
 */
#include "game/entity/ai/GameEvent.h"

#include "engine/report/ErrorReporter.h"
#include "game/core/GameData.h"
#include "game/entity/Entity.h"
#include "game/entity/ai/BaseAI.h"
#include "game/world/World.h"

GameEvent::GameEvent(String eventName, EntityHandle reporterHandle, EntityHandle sourceHandle, Vector3 where,
                     float strength) {
    set(std::move(eventName), reporterHandle, sourceHandle, where, strength);
}

void GameEvent::set(String eventName, EntityHandle reporterHandle, EntityHandle sourceHandle, Vector3 where,
                    float strength) {
    eventIndex = gameData().findEventIndex(eventName);
    // Has to come before the move below, because the warning still needs the name's text.
    if (eventIndex < 0) reportWarning(gameevent::kWarningSource, 50, "Unknown event created: %s", eventName.c_str());
    name = std::move(eventName);
    reporter = reporterHandle;
    source = sourceHandle;
    position = where;
    value = strength;
    timeStamp = theWorld != nullptr ? theWorld->gameClock : 0;
}

void deliverToBrainController(EntityHandle unit, GameEvent& event) {
    if (theWorld == nullptr) return;
    Entity* actor = theWorld->lookup(unit);
    if (actor == theWorld->getNullEntity()) return;
    // The cast also gives null for a brain of another class: a SentryAI derives from Entity, not
    // BaseAI, so its character's events stop here.
    auto* brain = dynamic_cast<BaseAI*>(theWorld->lookup(actor->attached));
    if (brain == nullptr || brain->deleted) return;
    Entity* controller = theWorld->lookup(brain->getController());
    if (controller == theWorld->getNullEntity() || controller->deleted) return;
    controller->onGameEvent(event);
}

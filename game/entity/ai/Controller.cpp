#include "game/entity/ai/Controller.h"

#include <algorithm>

#include "game/world/Player.h"
#include "game/world/World.h"

Entity* Controller::ClassTypeController::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Controller::ClassTypeController::getClassName() { return String("Controller"); }
std::int32_t Controller::ClassTypeController::getClassFlags() { return kInline | kBrain; }

Controller::ClassTypeController& Controller::classType() {
    static ClassTypeController type;
    return type;
}

Controller* Controller::createUnregistered() { return createOfClass<Controller>(classType(), false); }

Controller* Controller::createRegistered() { return createOfClass<Controller>(classType(), true); }

void Controller::initDefaults() {
    Entity::initDefaults();
    units.clear();
    groupMove = false;
    randMove = false;
}

void Controller::initController() {
    if (theWorld == nullptr || playerIndex < 0 || static_cast<std::size_t>(playerIndex) >= theWorld->players.size()) {
        return;
    }
    const Player& owner = theWorld->players[static_cast<std::size_t>(playerIndex)];
    for (EntityHandle member : owner.squad) addUnit(member);
}

bool Controller::addUnit(EntityHandle unit) {
    EntityHandle h = unit;
    if (h.resolve() == theWorld->getNullEntity() || h.index == 0) return false;
    if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
    // The unit's brain takes its orders and passes its events here.
    if (Entity* brain = theWorld->lookup(h.resolve()->attached); brain != theWorld->getNullEntity()) {
        brain->setCurrentTarget(getHandle());
    }
    return true;
}

bool Controller::removeUnit(EntityHandle unit) {
    const auto found = std::find(units.begin(), units.end(), unit);
    if (found == units.end()) return false;
    units.erase(found);
    if (theWorld != nullptr) {
        Entity* member = theWorld->lookup(unit);
        Entity* brain = theWorld->lookup(member->attached);
        if (brain != theWorld->getNullEntity() && brain->getCurrentTarget() == getHandle()) {
            brain->setCurrentTarget(EntityHandle());
        }
    }
    return true;
}

void Controller::setMoveFlags(bool group, bool random) {
    groupMove = group;
    randMove = random;
    nextEngineThink = theWorld != nullptr ? theWorld->nextTickTime : 0.0f;
}

void Controller::onGameEvent(GameEvent& event) {
    ++eventsReceived;
    lastEventName = event.name;
    lastEventReporter = event.reporter;
    lastEventSource = event.source;
    if (theWorld == nullptr) return;
    // A copy of the list: a unit's reaction may add or drop units.
    const EntityHandleList members = units;
    for (EntityHandle unit : members) {
        Entity* member = theWorld->lookup(unit);
        if (member == theWorld->getNullEntity() || member->deleted) continue;
        Entity* brain = theWorld->lookup(member->attached);
        if (brain == theWorld->getNullEntity() || brain->deleted || !brain->isBaseAI()) continue;
        brain->onGameEvent(event);
    }
}

void Controller::sayTaunt(EntityHandle unit, std::int32_t kind) {
    ++tauntsSaid;
    lastTauntUnit = unit;
    lastTauntKind = kind;
}

// Entity defaults: controllers, brains and sentries.

#include "game/entity/Entity.h"
#include "game/world/Zone.h"

// ---- Controllers
void Entity::initController() {}
// Units are not recorded: adding one answers false, and removing it later does too.
bool Entity::addUnit(EntityHandle) { return false; }
bool Entity::removeUnit(EntityHandle) { return false; }
void Entity::setMoveTypePriority(std::int32_t) {}
// The zone is discarded, and getWorkingZone builds a fresh default Zone on each call, so a zone
// set here cannot be read back.
void Entity::setWorkingZone(const Zone&) {}
void Entity::setRetreatZone(const Zone&) {}
void Entity::setMoveTargetTag(const String&) {}
void Entity::setAggression(std::int32_t) {}
void Entity::setCommunicate(std::int32_t) {}
void Entity::setMobility(std::int32_t) {}
void Entity::setMoveFlags(bool, bool) {}
// Like the other getters of these settings, this is a constant: after setMoveTypePriority(3) it
// still answers 0.
std::int32_t Entity::getMoveTypePriority() { return 0; }
Zone Entity::getWorkingZone() { return Zone(); }
Zone Entity::getRetreatZone() { return Zone(); }
String Entity::getMoveTargetTag() { return String(); }
std::int32_t Entity::getAggression() { return 0; }
std::int32_t Entity::getCommunicate() { return 0; }
std::int32_t Entity::getMobility() { return 0; }
bool Entity::isRandMove() { return false; }
String Entity::getControllerType() { return String(); }
void Entity::setControllerType(const String&) {}
void Entity::moveDeactivate() {}
void Entity::moveWaypoints(const String&) {}
void Entity::moveStationary() {}
void Entity::movePerimeterZone() {}
void Entity::moveFollow(EntityHandle) {}
void Entity::moveFlee() {}
void Entity::updateMovement() {}
void Entity::setPriorityTargetTag(const String&) {}
String Entity::getPriorityTargetTag() { return String(); }
void Entity::onAlarm(EntityHandle) {}
void Entity::sayTaunt(EntityHandle, std::int32_t) {}
float Entity::getPauseTime(EntityHandle) { return 0.0f; }
String Entity::getWaypointAction(EntityHandle) { return String(); }
bool Entity::getRepeatAction(EntityHandle) { return false; }
// The vector is left untouched, so a caller must give it a value beforehand or ignore it when the
// score is zero.
float Entity::chooseMoveTarget(EntityHandle, Vector3&) { return 0.0f; }
EntityHandle Entity::findNearestThreat(EntityHandle, bool) { return EntityHandle(); }
EntityHandle Entity::findNearestCorpse(EntityHandle, const String&) { return EntityHandle(); }
float Entity::getThreatLevel(EntityHandle) { return 0.0f; }
bool Entity::checkReactions() { return false; }
bool Entity::holdsLiveReaction() { return false; }
float Entity::rateFlank(EntityHandle, EntityHandle) { return 0.0f; }
float Entity::rateRetreat(EntityHandle, EntityHandle) { return 0.0f; }
// As with chooseMoveTarget, the point is not written; zero comes back with whatever the caller's
// vector already held.
float Entity::findFleePoint(EntityHandle, Vector3&) { return 0.0f; }
// Works from the unit passed in, not from this entity: the handle is resolved and row 2 of that
// unit's orientation is its direction. The handle must therefore name an entity.
Vector3 Entity::getUnitDirection(EntityHandle unit) { return unit.resolve()->orientation.row(2); }
// Zero is also what a unit damaged at this very moment would give, so it is no proof of a recent
// hit.
std::int64_t Entity::getTimeSinceDamaged(EntityHandle) { return 0; }
// The position is left as the caller passed it; no floor is looked for.
void Entity::settleOnFloor(EntityHandle, Vector3&) {}
bool Entity::isPositionAllowed(EntityHandle, const Vector3&, bool) { return false; }

// ---- Brains
bool Entity::isReadyForTurn() { return true; }
void Entity::onGameEvent(GameEvent&) {}
void Entity::setCurrentTarget(EntityHandle) {}
EntityHandle Entity::getCurrentTarget() { return EntityHandle(); }
void Entity::setDemeanour(std::int32_t) {}
String Entity::getDemeanour() { return String(); }
// Adds nothing and does not clear the vector either, so weights already gathered in it survive the
// call.
void Entity::getAIWeights(std::vector<AIWeight>&) {}
String Entity::getAIStateName() { return String(); }
void Entity::stopMoving(bool) {}
EntityHandle Entity::getLookTarget() { return EntityHandle(); }
// Stays false even though isReadyForTurn is true, so the two are not opposites; a loop waiting on
// this alone would not end for such an entity.
bool Entity::isTurnFinished() { return false; }
bool Entity::isSleeping() { return false; }
// Not remembered: isSleeping answers false even after this is called with true.
void Entity::setSleeping(bool) {}
void Entity::setNextThink(float) {}
void Entity::thinkNow() {}
void Entity::onRevealed() {}
bool Entity::canSeeMagic(EntityHandle) { return false; }
void Entity::onAttacked(EntityHandle) {}
void Entity::chooseAnimalBehaviour(EntityHandle) {}
// Gives the word "None" and not an empty string, so a caller has to compare against that word; a
// test for emptiness would take it for a real entry.
String Entity::getTaunts() { return String("None"); }
bool Entity::isInCombat() { return false; }

// ---- Sentries
void Entity::resetSentry() {}
// Mode, accuracy and location are all discarded when set, and their getters answer 0 regardless.
void Entity::setSentryMode(std::int32_t) {}
std::int32_t Entity::getSentryMode() { return 0; }
void Entity::setSentryAccuracy(std::int32_t) {}
std::int32_t Entity::getSentryAccuracy() { return 0; }
void Entity::setSentryLocation(std::int32_t) {}
std::int32_t Entity::getSentryLocation() { return 0; }
void Entity::setUserTarget(EntityHandle, std::int32_t) {}
void Entity::addThreat(EntityHandle) {}

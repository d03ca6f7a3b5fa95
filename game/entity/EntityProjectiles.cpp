// Entities that neither fly nor own anything in flight ignore these.
#include "game/entity/Entity.h"

void Entity::startProjectile(const Transform&, const String&, const Vector3&, bool, float, bool) {}
void Entity::startEffect(const Transform&, const String&, const String&, std::int32_t) {}
void Entity::onProjectileStep(const Vector3&) {}
void Entity::onProjectileArrived(const Vector3&) {}

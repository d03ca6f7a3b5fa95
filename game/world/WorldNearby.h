#pragma once
// A look before the relation-filtered nearby query (SpatialSearch.h): whether
// it can find anything at all, cheaply enough to ask before every query.

#include "engine/math/Vector3.h"

class World;

/// False only when no squad member of any player stands strictly within the
/// radius of the centre, measured from its table slot as the nearby query
/// measures it: a query of that centre and radius then finds nothing in any
/// mode. True for a radius whose square is 0, which the query reads as no limit,
/// and once it has looked at kNearbyLookLimit members: the query's own walk of
/// the squads filed by x beats a look at every one of a crowd.
bool nearbyQueryMayFind(const World& world, const Vector3& centre, float radius);
inline constexpr int kNearbyLookLimit = 256;

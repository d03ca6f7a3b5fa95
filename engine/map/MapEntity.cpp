// MapEntity is header-only (the map calls through it; the entity classes
// derive from it); this file checks the shape the map relies on.
#include "engine/map/MapEntity.h"

#include <type_traits>

static_assert(std::is_base_of_v<MapObjectCore, MapEntity>, "the map sees every entity through its core");
static_assert(std::has_virtual_destructor_v<MapEntity>, "entities are deleted through their base");

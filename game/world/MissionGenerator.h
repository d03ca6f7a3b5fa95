#pragma once
// Makes test missions: a World filled with a map grid, teams, players,
// zones, timers, variables, relations, objectives and a number of entities,
// all drawn from one seed, so the same options always give the same bytes.
// The tests, the benchmarks, the fuzz seeds and the starter data's demo
// mission are made with it.

#include <cstdint>

#include "engine/string/String.h"

class World;

namespace missiongen {

struct Options {
    std::int32_t entities = 24;
    std::uint32_t seed = 1;
    /// Map units on each side.
    std::int32_t mapSize = 1024;
    /// A registered entity class to make the entities of.
    String entityClass{"LinkHack"};
    String name{"Generated mission"};
    /// The mission's speech file; empty names none.
    String speechFile;
    /// Files every entity in the map where it stands; off the map, and held
    /// by nothing, an entity is reported as a leak when the mission ends.
    bool filed = false;
};

/// Fills a World (reset first) with a generated mission; false when an
/// entity could not be made.
bool fillWorld(World& world, const Options& options);

/// The generated mission's file bytes as World::save writes them; empty on failure.
String missionBytes(World& world, const Options& options);

/// Removes every entity of the World, so that its end reports no leaks.
void removeAllEntities(World& world);

}  // namespace missiongen

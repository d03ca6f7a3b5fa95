/*
 * Builds a small synthetic mission in a World and turns it into file bytes. fillWorld resets the
 * world and sets up map, players, zones, variables and entities; missionBytes runs it and
 * serialises the result into memory; removeAllEntities takes the entities out again. Zones,
 * positions, owners and entity seeds come from one generator seeded by the options, so the order
 * and number of draws shape the output.
 */
#include "game/world/MissionGenerator.h"

#include "engine/file/StringFile.h"
#include "engine/math/Random.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"

namespace missiongen {

namespace {

String numbered(const char* format, std::int32_t n) {
    String text;
    text.format(format, static_cast<int>(n));
    return text;
}

}  // namespace

bool fillWorld(World& world, const Options& options) {
    const CurrentWorld current(&world);
    world.reset();
    Random rng(options.seed);
    // A quarter of the map size bounds the entity positions: a mapSize of 256 gives 64, and zone
    // corners start in the lower half, 0 to 32.
    const float side = static_cast<float>(options.mapSize) * 0.25f;
    world.map.createGrid(Box3(0, 0, 0, options.mapSize, 256, options.mapSize));
    world.map.setPlayArea(Box3(0, 0, 0, options.mapSize, 256, options.mapSize));

    world.mplayerHeader.mapNameKey = options.name;
    world.mplayerHeader.maxPlayers = 4;
    world.mplayerHeader.speechFilePath = options.speechFile;
    for (std::size_t team = 1; team < world.teams.size(); ++team) {
        world.teams[team].mpEnabled = team <= 2 ? 1 : 0;
    }
    world.players.resize(4);
    for (std::size_t i = 2; i < world.players.size(); ++i) {
        world.players[i].index = static_cast<std::int32_t>(i);
        world.players[i].name = numbered("Raiders %d", static_cast<std::int32_t>(i));
        world.players[i].info.team = 2;
    }
    world.players[1].info.team = 1;
    // The relations are a flat table with nine entries to a row: 1 * 9 + 2 is index 11, row 1
    // column 2, and index 19 is its mirror.
    world.defaultRelations[1 * 9 + 2] = -10;
    world.defaultRelations[2 * 9 + 1] = -10;
    world.resetRelations();
    // Changed after the reset so that this pair's current value, -4, differs from its default of
    // -10; the mirrored entry is not touched.
    world.relations[1 * 9 + 2] = -4;

    for (std::int32_t z = 0; z < 3; ++z) {
        Zone zone;
        zone.name = numbered("zone %d", z);
        zone.x0 = rng.range(0.0f, side * 0.5f);
        zone.z0 = rng.range(0.0f, side * 0.5f);
        zone.x1 = zone.x0 + rng.range(4.0f, 40.0f);
        zone.z1 = zone.z0 + rng.range(4.0f, 40.0f);
        zone.y1 = 8.0f;
        world.zones.push_back(zone);
    }
    world.timers.start(String("reinforcements"), 600, true);
    world.timers.start(String("elapsed"), 0, false);
    world.variables.set(String("alarm"), String("0"));
    world.variables.set(String("wave"), String("1"));
    world.objectives.push_back(String("obj_reachExit"));
    world.objectives.push_back(String("obj_saveHostages"));
    world.completedObjectives.push_back(String("obj_reachExit"));
    MinimapObjective mark;
    mark.x = 40;
    mark.y = 60;
    mark.titleKey = "obj_reachExit";
    world.minimapObjectives.push_back(mark);
    world.forceStartHour = 1;
    world.startHour = 9;
    world.minimapActive = 1;
    world.ambientMusic = "calm";
    world.ambientMusicTimer = 12.5f;

    const std::int32_t classIndex = worldEntityHooks().findClassIndex(options.entityClass);
    // A class that is not found skips the loop and answers false, with the rest of the world
    // already filled.
    bool made = classIndex >= 0;
    for (std::int32_t i = 0; made && i < options.entities; ++i) {
        Entity* entity = worldEntityHooks().createOfClass(classIndex);
        if (entity == nullptr) {
            made = false;
            break;
        }
        // One draw after the other, z first: arguments have no order of their
        // own, and every build must make the starter missions' bytes.
        const float z = rng.range(0.0f, side);
        const float x = rng.range(0.0f, side);
        entity->setWorldPosition(Vector3(x, 0.0f, z));
        entity->displayName = numbered("thing %d", i);
        entity->playerIndex = rng.next() % 4;
        // Entities 0, 5, 10 and 15 get tag0, tag2, tag1 and tag0, so from sixteen entities on a
        // tag name is shared.
        if (i % 5 == 0) {
            entity->tagName = numbered("tag%d", i % 3);
            world.addTagName(entity->tagName, entity->getHandle());
        }
        entity->seed = rng.next();
        if (options.filed) worldEntityHooks().updateMapCells(*entity);
    }
    return made;
}

String missionBytes(World& world, const Options& options) {
    // Needed although fillWorld makes the world current too: that scope ends when it returns,
    // before writeWorldFile runs.
    const CurrentWorld current(&world);
    String bytes;
    if (fillWorld(world, options)) {
        Ref<StringFile> file = makeRef<StringFile>();
        if (world.writeWorldFile(file.get(), nullptr, nullptr, nullptr)) bytes = file->text();
    }
    return bytes;
}

void removeAllEntities(World& world) {
    const CurrentWorld current(&world);
    for (std::size_t i = 1; i < world.table().size(); ++i) {
        EntityHandle handle = world.handleOfSlot(i);
        Entity* entity = world.lookup(handle);
        // Slots whose lookup yields the null entity are skipped; the flush waits until the walk
        // over the table is done.
        if (entity != world.getNullEntity()) entity->remove();
    }
    world.flushDeletedEntities();
}

}  // namespace missiongen

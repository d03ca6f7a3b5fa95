#pragma once
// A place where a player's squad enters the mission. The World collects the
// mission's spawn points when spawning begins and rotates through them: each
// serves one squad per cycle (spawnCounter counts the squads placed here).

#include <cstdint>
#include <vector>

#include "game/entity/Entity.h"
#include "game/entity/EntityStream.h"

class SpawnPoint : public Entity {
public:
    class ClassTypeSpawnPoint : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeSpawnPoint& classType();
    static SpawnPoint* createUnregistered();
    /// Null when the World's table refuses it.
    static SpawnPoint* createRegistered();
    /// "Generic", "Specific Player", "Specific Team", "Flag", "Revisit".
    static const std::vector<String>& typeChoices();

    SpawnPoint();

    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;
    ClassType& getClassType() override { return classType(); }
    bool isSpawnPoint() override { return true; }
    /// The rotation starts again at this point.
    void onExpired() override { spawnCounter = 0; }

    /// "Type"; a new point holds "Single Player", the stream default is "Generic".
    String type{"Single Player"};
    /// "desiredTeam": the team the point serves, 0 none.
    std::int32_t desiredTeam = 0;
    /// "spawnCounter": squads placed here in the current rotation.
    std::int32_t spawnCounter = 0;
    /// "Main Dude Only": only the first squad member enters here.
    bool mainDudeOnly = false;

private:
    void setPassThrough() { flags = static_cast<std::uint16_t>(flags | TileFlag::kEthereal); }
};

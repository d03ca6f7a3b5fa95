#pragma once
// An invisible sphere of radiation. Every ten seconds of game clock it doses
// every living character inside its radius with its level; the character's
// own radiation rules turn the dose into points and effects. While the level
// editor is open it shows its radius as a green line.

#include <cstdint>

#include "game/entity/Entity.h"

class Radiation : public Entity {
public:
    class ClassTypeRadiation : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    /// Game-clock milliseconds between two pulses.
    static constexpr std::int64_t kPulseInterval = 10000;

    static ClassTypeRadiation& classType();
    static Radiation* createUnregistered();
    static Radiation* createRegistered();

    Radiation();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void start() override;
    void createChildren() override;
    /// One pulse, then the next one is due.
    void onTimer() override;
    void draw(Render& view, const EntityDrawRecord& record) override;
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    /// Doses every living character within the radius once.
    void pulse();

    /// "Radius", world units.
    float radius = 10.0f;
    /// "RadiationLevel": the dose of one pulse.
    float radiationLevel = 1.0f;

private:
    void setPassThrough() { flags = static_cast<std::uint16_t>(flags | TileFlag::kEthereal); }
    /// Values from a file that no pulse could use fall back to the stream defaults.
    void sanitise();
};

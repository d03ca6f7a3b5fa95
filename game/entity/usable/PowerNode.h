#pragma once
// A power node: machinery with hit points that weapons and sabotage knock
// out and that repairs itself over game time. While below its maximum it
// heals at its heal rate, shows "Repair" once its hit points are positive
// again and hums in "default" when whole. A script can park it ("DeathFinal",
// no healing) and bring it back. Triggers read it as active only when whole.
//
// Sounds, under the node's voice key (EntitySoundKeys.h): the looping hum
// "rbtPowerNodesDefault", "rbtPowerNodesRepair", and on a knock-out
// "rbtpowernodesDeath1" (damage or sabotage) or "rbtpowernodesDeath2" (a
// script), all under "sound/game/".

#include <cstdint>

#include "game/entity/usable/Usable.h"

class PowerNode : public Usable {
public:
    class ClassTypePowerNode : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    /// Hit points of a knocked-out or parked node.
    static constexpr float kKnockedOut = -50.0f;
    /// World seconds between two thinks.
    static constexpr float kThinkInterval = 0.066f;

    static ClassTypePowerNode& classType();
    static PowerNode* createUnregistered();
    static PowerNode* createRegistered();

    PowerNode();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void start() override;
    /// A trigger's expiry brings the node back.
    void onExpired() override { setActive(true); }
    void onSequenceFinished() override;
    void think() override;
    /// The sabotage: a science roll against the skill difficulty.
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    String getCurrentAction() override { return currentAction; }
    ActionResult applySkill(EntityHandle user, const String& skill, std::int32_t option) override;
    bool canUseSkillOn(const String& skill) override { return skill == "science" && isAlive(); }
    bool isAlive() override { return hitPoints > 0.0f; }
    void takeDamage(const CombatMessage& hit) override;
    void setActive(bool value) override;
    bool isActive() override { return hitPoints == maxHitPoints; }
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    /// The armour class the node is hit against.
    std::int32_t getArmourClass() const { return armourClass; }
    /// Stores the action and shows its sequence.
    void setAction(const String& name);

    /// Game clock (ms) of the last heal.
    std::int64_t lastHealTime = 0;
    float hitPoints = 100.0f;
    String currentAction{"default"};
    float maxHitPoints = 100.0f;
    std::int32_t armourClass = 80;
    /// Hit points regained per second of game clock.
    float healRate = 1.0f;
    /// Subtracted from the user's science skill for the sabotage roll.
    std::int32_t skillDifficulty = 80;

private:
    enum class Sound { Hum, Repair, KnockedOut, SwitchedOff };
    void playNodeSound(Sound sound);
    /// Knocked out by damage or sabotage.
    void disable();
    /// Numbers a file may hold that no node could run on become the defaults.
    void sanitise();
    /// A live node not repairing hums.
    void settle();
    /// Set when the parked sequence ends during a think.
    bool parkedNow = false;
};

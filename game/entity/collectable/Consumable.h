#pragma once
// Everything a character swallows, injects or eats. A use gives overdose
// points and an immediate random change to one status value, then runs up to
// three timed stages (and an addiction stage) of attribute modifiers and
// status changes. While stages run, the item stays in the World as the
// carrier of the effect: linked to the character, its timer set to the end
// of the running stage, and it takes each stage's modifiers off again when
// the stage ends.

#include <array>
#include <cstdint>
#include <vector>

#include "game/core/ActorStatus.h"
#include "game/entity/collectable/Collectable.h"

class Consumable : public Collectable {
public:
    class ClassTypeConsumable : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    enum StageIndex : std::int32_t { Primary = 0, Secondary = 1, Final = 2, Addiction = 3, kStageCount = 4 };

    struct Stage {
        bool enabled = true;
        /// Added to the character for the stage's duration.
        Attributes modifiers;
        /// Applied once when the stage starts; never taken back.
        ActorStatus statusChange;
        std::int32_t duration = 0;
        /// "Minutes"; any other text counts hours.
        String durationUnit{"Minutes"};
        float multiplier = 1.0f;
    };

    /// The races that take no consumables.
    static constexpr std::int32_t kFirstRefusingRace = 20;
    static constexpr std::int32_t kLastRefusingRace = 27;

    static ClassTypeConsumable& classType();
    static Consumable* createUnregistered();
    static Consumable* createRegistered();

    Consumable();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;

    /// Removes a carrier whose character is gone.
    void onExpired() override;
    /// Ends the running stage and starts the next one.
    void onTimer() override;
    /// The character the stages act on is not owned: removing the carrier
    /// must not remove the character with it.
    void collectAttached(EntityHandleList& list) override;

    String getUseVerb() override { return String("useOn"); }
    bool needsUseTarget() override { return true; }
    bool isExpendable() override { return true; }
    bool isUsable() override { return true; }
    String getInventoryCategory() override { return category; }
    /// Used by the user on the target (in the option).
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    void setRadiationPoints(std::int32_t minimum, std::int32_t maximum) override;
    void setPoisonLevel(std::int32_t minimum, std::int32_t maximum) override;
    /// Every enabled stage's modifiers and status change at once, never taken back.
    void applyConsumableEffect() override;
    float rateHealing(EntityHandle character) override;
    float rateStatBoost(EntityHandle character) override;
    float ratePoisonCure(EntityHandle character) override;
    float rateRadiationCure(EntityHandle character) override;

    /// A stage's length in milliseconds before the character's traits shorten it.
    static std::int64_t stageSeconds(const Stage& stage);
    /// The chance in percent that a use makes a character of these attributes addicted.
    std::int32_t addictionChance(const Attributes& character) const;
    /// The World's game clock; 0 without a World.
    static std::int64_t gameClock();

    // Fields, in stored order.
    String effectedAttribute{"hitPoints"};
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    String category{"chems"};
    std::int32_t overdosePoints = 0;
    std::array<Stage, kStageCount> stages;
    std::int32_t chanceOfAddiction = 0;
    bool addicted = false;
    /// The stage running now.
    std::int32_t state = 0;

private:
    /// Adds the stage's modifiers and status change to the character.
    void beginStage(Entity& character, std::int32_t index);
    /// The addiction stage's seconds, shortened by the character's perk and traits.
    std::int64_t addictionSeconds(const Attributes& character) const;
    /// A roll of the target's generator picks a good or a bad fruit.
    void applyFruitRule(EntityHandle target);
    /// The score of a cure against one status value of the character.
    float rateCure(EntityHandle character, const char* attribute, std::int32_t ActorStatus::*value);
};

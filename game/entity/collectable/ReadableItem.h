#pragma once
// Items a character uses on itself: a book read once to raise one skill, a
// data disk whose text goes into the wrist computer's archive, and a Geiger
// counter switched on and off that reports its user's radiation.

#include <cstdint>
#include <vector>

#include "game/entity/collectable/Collectable.h"

class Book : public Collectable {
public:
    class ClassTypeBook : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    /// Most a book teaches at one reading (before perk 45).
    static constexpr std::int32_t kMostGain = 15;

    static ClassTypeBook& classType();
    static Book* createUnregistered();
    static Book* createRegistered();

    Book();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;
    String getUseVerb() override { return String("read"); }
    bool isExpendable() override { return true; }
    bool isUsable() override { return true; }
    String getInventoryCategory() override { return String("books"); }
    /// Read by the user: raises the skill by up to 15, then the book goes.
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;

    /// "Skill Effected": one of the eighteen skill names.
    String skill{"smallGuns"};
};

class Datashard : public Collectable {
public:
    class ClassTypeDatashard : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeDatashard& classType();
    static Datashard* createUnregistered();
    static Datashard* createRegistered();

    Datashard();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;
    String getUseVerb() override { return String("read"); }
    bool isUsable() override { return true; }
    String getInventoryCategory() override { return String("other"); }
    /// Uploads the disk's text into the wrist computer and opens it there.
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;

    /// "Text Label": the key of the text in the World's mission texts; the
    /// title's key is "title_" followed by it.
    String textLabel;
};

class Geiger : public Collectable {
public:
    class ClassTypeGeiger : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeGeiger& classType();
    static Geiger* createUnregistered();
    static Geiger* createRegistered();

    Geiger();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void serialise(EntityBinaryStream& pair) override;
    String getUseVerb() override { return String("use"); }
    bool isUsable() override { return true; }
    bool isGeiger() override { return true; }
    String getInventoryCategory() override { return String("other"); }
    /// Switches the counter in the user's active hand on or off.
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    /// A counter leaving an actor's equipment goes off.
    void onUnequipped(EntityHandle character) override;
    std::int32_t getActionCost(EntityHandle user) override;
    bool isArmed() override { return switchedOn; }

    /// Never stored: a loaded or copied counter is off.
    bool switchedOn = false;
};

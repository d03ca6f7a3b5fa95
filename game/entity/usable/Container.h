#pragma once
// A map object that holds items: a chest, locker, safe, desk or fridge. It
// owns an Inventory made with it, opens and closes through the sprite
// sequences of its states, may be locked (a key with its tag, or lock
// picking), limits the weight put into it, and asks the world handler for
// the loot window once it has opened for a character. An always-open
// container (a shelf, a pile) skips the states and opens the window at once.
//
// States: "Closed", "Opening", "Opened", "Closing". A container whose sprite
// lacks a moving state's sequence finishes the move at once.

#include <cstdint>
#include <vector>

#include "game/entity/usable/Usable.h"

class Container : public Usable {
public:
    class ClassTypeContainer : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
        bool plainDefaults() override { return true; }
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    // Sound events.
    static constexpr std::int32_t kStateSound = -44;
    static constexpr std::int32_t kSetSound = 0;
    static constexpr std::int32_t kLockRattle = 1;
    static constexpr std::int32_t kLockUnlocked = 2;
    static constexpr std::int32_t kLockPicked = 3;
    static constexpr std::int32_t kElectronicPick = 4;

    static ClassTypeContainer& classType();
    static Container* createUnregistered();
    /// A registered container with its inventory; null on failure.
    static Container* createRegistered();
    /// The 12 sound sets an editor offers, the default first.
    static const std::vector<String>& soundSets();

    Container();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    /// A container read without a usable inventory gets a fresh empty one.
    void start() override;
    void createChildren() override;
    void releaseChildren() override;
    void remove() override;
    void onSequenceFinished() override;
    void think() override;
    void playSoundEvent(std::int32_t event) override;
    String getSoundMaterial() override;
    bool isContainer() override { return true; }
    /// A use: option is the second entity (see Usable.h).
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    String getCurrentAction() override { return stateName; }
    ActionResult applySkill(EntityHandle user, const String& skill, std::int32_t option) override;
    bool canUseSkillOn(const String& skill) override { return skill == "lockpick"; }
    bool isLocked() override { return locked; }
    void setLocked(bool on) override;
    /// Option 1 skips the weight check.
    ActionResult addToInventory(EntityHandle item, std::int32_t count, std::int32_t option) override;
    /// The one way items leave: only what the container holds, told it has left.
    ActionResult removeFromInventory(EntityHandle item, std::int32_t count, std::int32_t option) override;
    bool containsItem(EntityHandle item) override;
    bool holdsItem(EntityHandle item) override;
    bool ownsItem(EntityHandle item) override;
    bool findItemNamed(const String& tag) override;
    std::int32_t countMatching(EntityHandle kind) override;
    float getWeight() override;
    EntityHandleList getInventory(bool all) override;
    EntityHandle getInventoryHandle() override { return inventory; }
    void clearInventory() override;
    void collectAttached(EntityHandleList& list) override;
    void setActive(bool on) override;
    bool isActive() override { return openedFlag; }
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    /// Accepts only the four states: stores it and shows its sequence.
    bool setState(const String& state);

    // Stored fields.
    std::int32_t maximumWeight = 0;
    EntityHandle inventory;
    bool open = false;
    bool alwaysOpen = false;
    bool locked = false;
    bool lockable = false;
    /// Lock difficulty for lock picking; 0 leaves the picker's whole skill.
    std::int32_t chanceToUnlock = 0;
    String soundType;

    // Derived from open whenever the container is read.
    String stateName;
    /// Set when opening finished; cleared when closing starts or ends.
    bool openedFlag = false;
    /// The character the container is opening for.
    EntityHandle user;

private:
    /// The inventory entity, when the handle names one.
    class Inventory* held();
    /// Gives the container a fresh empty inventory when its handle names none.
    void ensureInventory();
    /// State and flag follow open, as after every read.
    void applyOpen();
    /// Starts opening or closing with the move's sound.
    void startMove(const String& state);
    void openLootFor(EntityHandle character);
    void playContainerSound(std::int32_t key, const String& name);
};

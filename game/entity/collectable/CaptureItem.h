#pragma once
// The capture game between teams. A CaptureItem is a team's object on the
// map: a character of another team picks it up and carries it (it follows
// him), a character of its own team sends it home, and a character who
// reaches his own team's object at home captures the objects he carries:
// they go home and his team's capture count (the team's points) rises by
// one for each. A CaptureInvItem stands for a carried object in the
// carrier's inventory from the pick-up until the object leaves him.

#include <cstdint>

#include "engine/math/Vector3.h"
#include "game/entity/collectable/Collectable.h"

class CaptureItem : public Entity {
public:
    class ClassTypeCaptureItem : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    /// The result code of a use refused because another living character carries the object.
    static constexpr std::int32_t kCarriedByOther = 32;

    static ClassTypeCaptureItem& classType();
    static CaptureItem* createUnregistered();
    static CaptureItem* createRegistered();

    CaptureItem();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    /// Home is wherever the object stands when its mission starts; saved games keep it.
    void start() override;
    /// Back to the home position, carried by nobody.
    void restorePosition() override;
    void onExpired() override { restorePosition(); }
    /// Follows the carrier.
    void think() override;
    bool isUsable() override { return true; }
    bool isCaptureItem() override { return true; }
    /// A character uses the object: send home, capture, pick up or drop.
    ActionResult getDefaultAction(EntityHandle actor, std::int32_t option) override;
    /// The carrier ("Attached") is not owned: removing the object leaves him.
    void collectAttached(EntityHandleList&) override {}
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;

    /// The team of the character's player; 0 without a valid player.
    static std::int32_t teamOf(Entity& character);

    /// "CaptureTeam": the team that owns the object.
    std::int32_t captureTeam = 0;
    Vector3 home;
    /// "InvObject": the carried item made at the last pick-up.
    EntityHandle invObject;

private:
    /// The object moves to the position, re-filed on the map or its box moved.
    void placeAt(const Vector3& position);
    void capture(Entity& actor, std::int32_t team);
    void pickUp(Entity& actor);
};

class CaptureInvItem : public Collectable {
public:
    class ClassTypeCaptureInvItem : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeCaptureInvItem& classType();
    static CaptureInvItem* createUnregistered();
    static CaptureInvItem* createRegistered();

    CaptureInvItem();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    /// The object it stands for goes home; the item leaves the world.
    void restorePosition() override;
    void onExpired() override {}
    bool isCaptureItem() override { return true; }
    /// Never dropped, equipped or handed on by its holder.
    bool isTransferable() override { return false; }
    bool isUnique() override { return true; }
    /// Out of an inventory: the former holder uses the object (a drop), and
    /// the item leaves the world.
    void onDropped(EntityHandle formerHolder) override;
    /// The object ("Attached") is not owned: removing the item leaves it.
    void collectAttached(EntityHandleList&) override {}
    void serialise(EntityBinaryStream& pair) override;

    /// Takes the item from the holder's inventory or hands for its object,
    /// which has already dealt with it: the removal does not use the object
    /// again. The item is still in the world afterwards.
    static void release(Entity& holder, EntityHandle item);

private:
    /// Set while the object itself takes the item away.
    bool released = false;
};

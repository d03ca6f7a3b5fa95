#pragma once
// A door whose leaf swings: opening moves its box from the closed leaf to
// the opened leaf (inwards or outwards), so the open leaf blocks its own
// space and the doorway becomes free. Everything else is the door's.
//
// The three boxes come from the sprite's size and the door's rotation; they
// are never stored but computed again after every read and every move.

#include "engine/map/Box3.h"
#include "game/entity/usable/Door.h"

class RotatingDoor : public Door {
public:
    class ClassTypeRotatingDoor : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeRotatingDoor& classType();
    static RotatingDoor* createUnregistered();
    static RotatingDoor* createRegistered();

    RotatingDoor();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    /// As the door's, but the leaf never becomes pass-through.
    void start() override;
    /// The level editor moved the door: its boxes move with it.
    void refreshRotation() override { computeSwingBoxes(); }
    bool canOpenDoor(EntityHandle user) override;
    bool canCloseDoor(EntityHandle user) override;
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    /// The box becomes the open leaf's; never drops anything.
    void onOpened() override;
    /// The box becomes the closed leaf's; always false.
    bool onClosed() override;
    /// The three boxes from the sprite's size, the position and the rotation.
    void computeSwingBoxes();

    Box3 closedBox;
    Box3 openInBox;
    Box3 openOutBox;

private:
    void takeBox(const Box3& box);
    /// Nothing but the user (if anyone) in the box, the door aside.
    bool swingAreaFree(const Box3& box, EntityHandle user);
};

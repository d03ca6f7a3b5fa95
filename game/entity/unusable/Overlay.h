#pragma once
// A second animation played on top of another entity: a flash, a glow, a
// shimmer. The owner's sprite sequence asks for it by its overlay code; the
// overlay plays the sequence of the same sprite named after the owner's
// sequence plus "Overlay" at the owner's pose, is drawn in the overlay pass,
// follows the owner's visibility and removes itself when its sequence ends.
// The owner names it by its overlay handle and has at most one at a time.

#include <cstdint>

#include "game/entity/Entity.h"

class Overlay : public Entity {
public:
    class ClassTypeOverlay : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
        bool plainDefaults() override { return true; }
    };

    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeOverlay& classType();
    static Overlay* createUnregistered();
    static Overlay* createRegistered();

    Overlay();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void onSequenceFinished() override;
    void think() override;
    // Sound codes in an overlay's sequence are silent.
    void playSoundEvent(std::int32_t) override {}
    bool isEffect() override { return true; }
    // The owner is not removed with its overlay.
    void collectAttached(EntityHandleList&) override {}
    bool isCurrentOverlay() override { return current != 0; }
    void spawnOverlay(const String& sprite, const String& sequence, const Transform& frame) override;
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    /// Removes the overlay the handle names, unless it names nothing or the null entity.
    static void removeNamed(EntityHandle overlay);

    std::uint8_t current = 0;

private:
    void markPlaying();
};

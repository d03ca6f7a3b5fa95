#pragma once
// The watcher entity that exists while a character sneaks. Its "Attached"
// handle names the sneaker; the character's sneak state is whether its link
// to a live watcher holds, so removing the watcher ends the sneaking. Every
// five seconds of game clock it asks whether a hostile or neutral character
// nearby notices the sneaker; one that does reveals it.

#include <cstdint>

#include "game/entity/Entity.h"

class Sneak : public Entity {
public:
    class ClassTypeSneak : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    /// Game-clock milliseconds between two checks.
    static constexpr std::int64_t kCheckInterval = 5000;
    /// World units around the sneaker in which observers count.
    static constexpr float kObserverRadius = 60.0f;

    static ClassTypeSneak& classType();
    static Sneak* createUnregistered();
    /// Null when the World's table refuses it.
    static Sneak* createRegistered();

    Sneak();

    ClassType& getClassType() override { return classType(); }
    void start() override;
    void createChildren() override;
    /// One check: hidden, the next is due; noticed, the sneaker is revealed.
    void onTimer() override;
    /// The sneaker the watcher follows.
    void setTargetHandle(EntityHandle sneaker) { attached = sneaker; }
    /// The sneaker is not the watcher's to remove: removing the watcher must
    /// end the sneaking, not take the character with it.
    void collectAttached(EntityHandleList&) override {}

    /// True while nobody around notices the sneaker.
    virtual bool checkHidden();

private:
    /// One observer's answer: noticed, or go on with the next.
    bool observerNotices(Entity& sneaker, EntityHandle observer, float skill, float modifiers);
};

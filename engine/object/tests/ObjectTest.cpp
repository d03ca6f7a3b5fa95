/*
 * Pins down when a counted object dies, first with bare retain and release calls, then through
 * Ref. Each Probe adds to an int owned by the test, which stays readable after the object is
 * deleted. The count before and after each step shows which holder owns a reference, and the int
 * shows that deletion happened exactly once.
 */
#include <gtest/gtest.h>

#include <utility>

#include "engine/object/Object.h"
#include "engine/object/Ref.h"

namespace {

// Counts its destructions so tests see exactly when the last release deletes.
class Probe : public Object {
public:
    explicit Probe(int* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { ++*destroyed_; }
    String className() const override { return String("Probe"); }
    std::size_t memorySize() const override { return 39; }

private:
    int* destroyed_;
};

class Derived : public Probe {
public:
    using Probe::Probe;
};

TEST(ObjectTest, countStartsAtOneAndTheLastReleaseDeletesOnce) {
    int destroyed = 0;
    Probe* probe = new Probe(&destroyed);
    EXPECT_EQ(probe->refCount(), 1);
    EXPECT_EQ(probe->retain(), 2);
    EXPECT_EQ(probe->release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectTest, deletionGoesThroughTheVirtualDestructor) {
    int destroyed = 0;
    // Only a RefCount pointer is kept, so the delete inside release() reaches the Probe destructor
    // by virtual dispatch.
    RefCount* base = new Derived(&destroyed);
    EXPECT_EQ(base->release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectTest, plainObjectAnswersItsDefaults) {
    Object* object = new Object();
    EXPECT_EQ(object->className(), "Object");
    EXPECT_EQ(object->memorySize(), 0u);
    EXPECT_FALSE(object->isPinned());
    object->release();
}

TEST(ObjectTest, overridesAnswerThroughTheBase) {
    int destroyed = 0;
    Object* object = new Probe(&destroyed);
    EXPECT_EQ(object->className(), "Probe");
    EXPECT_EQ(object->memorySize(), 39u);
    object->release();
}

TEST(RefTest, adoptTakesTheCreatorsReferenceAndReleasesItOnce) {
    int destroyed = 0;
    {
        Ref<Probe> ref = Ref<Probe>::adopt(new Probe(&destroyed));
        EXPECT_EQ(ref->refCount(), 1);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefTest, shareRetainsAndEachHolderReleasesItsOwn) {
    int destroyed = 0;
    Probe* probe = new Probe(&destroyed);
    {
        Ref<Probe> shared = Ref<Probe>::share(probe);
        EXPECT_EQ(probe->refCount(), 2);
    }
    EXPECT_EQ(probe->refCount(), 1);
    EXPECT_EQ(destroyed, 0);
    // The share added and dropped its own reference; the creator's is still owed and has to be
    // released by hand.
    probe->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefTest, copiesRetainMovesTransferAndAssignmentReleasesTheOld) {
    int firstDestroyed = 0;
    int secondDestroyed = 0;
    Ref<Probe> a = makeRef<Probe>(&firstDestroyed);
    Ref<Probe> b = a;
    EXPECT_EQ(a->refCount(), 2);
    Ref<Probe> c = std::move(b);
    EXPECT_FALSE(b);
    // The move hands b's reference to c without touching the count, so the owners are a and c.
    EXPECT_EQ(c->refCount(), 2);

    // operator= takes its argument by value and swaps, so the old pointer leaves with the
    // parameter and the first probe falls from 2 to 1.
    c = makeRef<Probe>(&secondDestroyed);
    EXPECT_EQ(a->refCount(), 1);
    // The by-value copy raises the count to 2 before the swap, so it never touches 0 on the way
    // back to 1.
    c = c;  // self-assignment keeps the object
    EXPECT_EQ(c->refCount(), 1);
    a.reset();
    EXPECT_EQ(firstDestroyed, 1);
    c = nullptr;
    EXPECT_EQ(secondDestroyed, 1);
}

TEST(RefTest, convertsToABaseHolder) {
    int destroyed = 0;
    Ref<Derived> derived = makeRef<Derived>(&destroyed);
    Ref<Object> copy = derived;
    EXPECT_EQ(derived->refCount(), 2);
    // The converting move detaches the pointer from derived, leaving copy and moved as the two
    // owners.
    Ref<Object> moved = std::move(derived);
    EXPECT_EQ(moved->refCount(), 2);
    EXPECT_TRUE(copy == moved);
    copy.reset();
    moved.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefTest, detachHandsTheReferenceToTheCaller) {
    int destroyed = 0;
    Ref<Probe> ref = makeRef<Probe>(&destroyed);
    // After this ref's destructor has nothing to release, so the raw pointer carries the only
    // reference.
    Probe* raw = ref.detach();
    EXPECT_TRUE(ref == nullptr);
    EXPECT_EQ(raw->refCount(), 1);
    EXPECT_EQ(destroyed, 0);
    raw->release();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace

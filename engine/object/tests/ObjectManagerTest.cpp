/*
 * Exercises ObjectManager through what its hooks and devices record. TestManager makes the
 * protected list methods callable and notes the created mark from inside each hook, while Device
 * writes to a journal as it dies. Comparing those records in order shows when things happen, not
 * just the end state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/ObjectManager.h"
#include "engine/object/Ref.h"

namespace {

// Records its destruction in a shared journal.
class Device : public Object {
public:
    Device(std::vector<std::string>* journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    ~Device() override { journal_->push_back("gone " + name_); }

private:
    std::vector<std::string>* journal_;
    std::string name_;
};

// A manager that notes what it sees of its own created mark.
class TestManager : public ObjectManager {
public:
    using ObjectManager::addObject;
    using ObjectManager::holdsObject;
    using ObjectManager::objects;
    using ObjectManager::removeObject;

    bool startUpAnswer = true;
    std::vector<std::string> calls;

protected:
    bool onCreate() override {
        calls.push_back(isCreated() ? "create while marked" : "create while clear");
        return startUpAnswer;
    }
    void onDestroy() override { calls.push_back(isCreated() ? "destroy while marked" : "destroy while clear"); }
};

TEST(ObjectManagerTest, theCreatedMarkIsSetBeforeStartUpAndClearedAfterShutDown) {
    TestManager manager;
    EXPECT_EQ(manager.managerClassName(), "ObjectManager");
    EXPECT_FALSE(manager.isCreated());
    EXPECT_TRUE(manager.create());
    EXPECT_TRUE(manager.isCreated());
    manager.destroy();
    EXPECT_FALSE(manager.isCreated());
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"create while marked", "destroy while marked"}));

    manager.startUpAnswer = false;
    EXPECT_FALSE(manager.create());
    // create() sets the mark before it calls onCreate() and does not take it back, so a start-up
    // that answers false still leaves the manager marked.
    EXPECT_TRUE(manager.isCreated());
}

TEST(ObjectManagerTest, devicesAreHeldInOrderAndReleasedByTheManager) {
    // Declared outside the block because b's device still writes here while the manager is being
    // destroyed.
    std::vector<std::string> journal;
    {
        TestManager manager;
        auto a = makeRef<Device>(&journal, "a");
        auto b = makeRef<Device>(&journal, "b");
        manager.addObject(nullptr);
        manager.addObject(a.get());
        manager.addObject(b.get());
        manager.addObject(a.get());
        EXPECT_EQ(manager.objectCount(), 3u);
        // One reference belongs to the local a and two to the list, which holds the object twice.
        EXPECT_EQ(a->refCount(), 3);
        EXPECT_EQ(manager.objects()[1].get(), b.get());

        manager.removeObject(a.get());
        EXPECT_EQ(manager.objectCount(), 1u);
        EXPECT_FALSE(manager.holdsObject(a.get()));
        // Both list entries are gone, 3 - 2 = 1, and the local a keeps the device alive until its
        // reset.
        EXPECT_EQ(a->refCount(), 1);
        a.reset();
        EXPECT_EQ(journal, std::vector<std::string>{"gone a"});
        b.reset();
        EXPECT_EQ(journal, std::vector<std::string>{"gone a"});  // the manager still holds b
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"gone a", "gone b"}));
}

}  // namespace

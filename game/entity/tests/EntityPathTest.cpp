// Template-path fields: an entity handle in files, the entity's template
// path for the editors; applying one replaces only that field's entity.

#include <gtest/gtest.h>

#include "game/entity/EntityStream.h"
#include "game/entity/tests/StreamTestSupport.h"
#include "game/world/WorldLog.h"
#include "game/world/tests/WorldFixture.h"

namespace {

// Two path fields make it possible to see that an edit of one leaves the other alone. The order of
// the calls gives the row numbers: Key is row 0 and Trap is row 1.
struct Holder : EntityStreamStruct {
    void describeFields(EntityStream& s) override {
        s.transferEntityPath("Key", key, 2);
        s.transferEntityPath("Trap", trap, 2);
    }
    EntityHandle key;
    EntityHandle trap;
};

class EntityPathTest : public ::testing::Test {
protected:
    void TearDown() override { clearEntityTextQueueForTests(); }
    worldtest::ScopedWorld world;
};

TEST_F(EntityPathTest, editorsSeeThePathAndOnlyTheAppliedFieldsEntityGoes) {
    Entity* key = Entity::createRegistered();
    Entity* trap = Entity::createRegistered();
    key->entPath = "entities/key.ent";
    trap->entPath = "entities/trap.ent";
    Holder h;
    h.key = key->getHandle();
    h.trap = trap->getHandle();
    std::vector<ToolBarParam> rows;
    h.describe(rows, false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].type, ToolBarParam::EntityBrowser);
    EXPECT_EQ(std::string(rows[1].entityPath.c_str()), "entities/trap.ent");

    ToolBarParam edited = rows[1];
    edited.entityPath = "entities/other.ent";
    ToolBarParam previous;
    // Row 1 is the Trap field. Applying a different path hands the old one back through previous
    // and removes the entity the field named, while the Key field keeps both its handle and its
    // entity.
    h.applyProperty(1, edited, previous, false);
    EXPECT_EQ(std::string(previous.entityPath.c_str()), "entities/trap.ent");
    EXPECT_TRUE(trap->deleted);
    EXPECT_FALSE(key->deleted) << "only the target field's entity is made again";
    EXPECT_EQ(h.key, key->getHandle());
}

TEST_F(EntityPathTest, filesCarryTheHandle) {
    Holder h;
    h.key = EntityHandle{3, 4};
    Holder copy;
    // No entity is registered under {3, 4}, yet the handle survives. The file form carries the
    // handle itself and does not need it to resolve, and a field left null reads back as null.
    ASSERT_TRUE(streamtest::readBlock(copy, streamtest::block(h)));
    EXPECT_EQ(copy.key, (EntityHandle{3, 4}));
    EXPECT_TRUE(copy.trap.isNull());
}

}  // namespace

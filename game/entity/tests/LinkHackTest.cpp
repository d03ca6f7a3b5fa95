// The test entity: every field kind survives a write and a read, through
// the stream and through the class-index form.

#include <gtest/gtest.h>

#include "game/entity/EntityRegistry.h"
#include "game/entity/LinkHack.h"
#include "game/entity/tests/StreamTestSupport.h"
#include "game/world/WorldLog.h"
#include "game/world/tests/WorldFixture.h"

namespace {

using streamtest::block;
using streamtest::readBlock;

// Writes a LinkHack, reads it into another and compares the two field by field. This function
// gives the fields values unlike those of a new entity, so a field that is skipped in writing or
// reading shows up as a difference in expectSameFields. Most tests use the stream block; the last
// one uses the class-index form, where the read makes the entity itself. Another test goes through
// the rows the editor sees and changes a nested value by its row number.
void changeEveryField(LinkHack& h) {
    h.structTest.test = 31;
    h.lsttest = "op3";
    h.test = -8;
    h.btest = false;
    h.rtest = 2.25f;
    h.ctest = ColorVector(0.1f, 0.2f, 0.3f);
    h.sgtest = TintEntry{ColorVector(0.5f, 0.25f, 0.125f), 0.75f, 0.875f};
    h.sttest = "changed text";
    h.sprtest = "sprites/thing.spr";
    h.invtest = {InventoryListEntry{String("entities/a.ent"), 3, 1},
                 InventoryListEntry{String("entities/b.ent"), 1, 0}};
    h.frameTest.matrix.setRotationY(0.5f);
    h.frameTest.translation = Vector3(1.0f, 2.0f, 3.0f);
    h.r2Test = Rect(-1, 2, 30, 40);
    h.player = PlayerSelection{PlayerSelection::EnemiesOf, 3};
    h.qualifiedNumber = QualifiedNumber{QualifiedNumber::Exactly, 4, -6};
    h.invlinks = {EntityHandle{4, 1}, EntityHandle{9, 2}};
}

// Strings are compared as std::string, so their text counts and not their address. The checks do
// not stop at the first difference, so one run names every field that was lost.
void expectSameFields(const LinkHack& a, const LinkHack& b) {
    EXPECT_EQ(a.structTest.test, b.structTest.test);
    EXPECT_EQ(std::string(a.lsttest.c_str()), std::string(b.lsttest.c_str()));
    EXPECT_EQ(a.test, b.test);
    EXPECT_EQ(a.btest, b.btest);
    EXPECT_EQ(a.rtest, b.rtest);
    EXPECT_EQ(a.ctest, b.ctest);
    EXPECT_EQ(a.sgtest, b.sgtest);
    EXPECT_EQ(std::string(a.sttest.c_str()), std::string(b.sttest.c_str()));
    EXPECT_EQ(std::string(a.sprtest.c_str()), std::string(b.sprtest.c_str()));
    EXPECT_EQ(a.invtest, b.invtest);
    EXPECT_EQ(a.frameTest, b.frameTest);
    EXPECT_EQ(a.r2Test.left, b.r2Test.left);
    EXPECT_EQ(a.r2Test.top, b.r2Test.top);
    EXPECT_EQ(a.r2Test.right, b.r2Test.right);
    EXPECT_EQ(a.r2Test.bottom, b.r2Test.bottom);
    EXPECT_EQ(a.player, b.player);
    EXPECT_EQ(a.qualifiedNumber, b.qualifiedNumber);
    EXPECT_EQ(a.invlinks, b.invlinks);
}

class LinkHackTest : public ::testing::Test {
protected:
    // Empties a text queue that is shared between tests. TearDown runs before the fixture's
    // members are destroyed, so the World still exists at this point.
    void TearDown() override { clearEntityTextQueueForTests(); }
    worldtest::ScopedWorld world;
};

TEST_F(LinkHackTest, freshEntityRoundTrips) {
    LinkHack* source = LinkHack::createRegistered();
    LinkHack* copy = LinkHack::createRegistered();
    // The copy is moved away from the starting values first. Otherwise a read that did nothing
    // would pass, as two new entities are alike; 5 and "op1" must come from the block.
    copy->test = 1000;
    copy->sttest = "other";
    ASSERT_TRUE(readBlock(*copy, block(*source)));
    expectSameFields(*source, *copy);
    EXPECT_EQ(copy->test, 5);
    EXPECT_EQ(std::string(copy->lsttest.c_str()), "op1");
}

TEST_F(LinkHackTest, everyFieldKindRoundTrips) {
    LinkHack* source = LinkHack::createRegistered();
    changeEveryField(*source);
    LinkHack* copy = LinkHack::createRegistered();
    ASSERT_TRUE(readBlock(*copy, block(*source)));
    expectSameFields(*source, *copy);
}

TEST_F(LinkHackTest, fieldsAtTheirDefaultsComeBackAsDefaults) {
    LinkHack* source = LinkHack::createRegistered();
    // A new entity has 5 here, so 10 is not simply what the copy started with. The copy gets other
    // values for two fields below, and the read has to overwrite them even where the source holds
    // a field's default.
    source->test = 10;
    source->btest = true;
    source->rtest = 3.5f;
    source->sttest = "def";
    LinkHack* copy = LinkHack::createRegistered();
    copy->test = 1;
    copy->btest = false;
    ASSERT_TRUE(readBlock(*copy, block(*source)));
    EXPECT_EQ(copy->test, 10);
    EXPECT_TRUE(copy->btest);
    EXPECT_EQ(copy->rtest, 3.5f);
    EXPECT_EQ(std::string(copy->sttest.c_str()), "def");
}

TEST_F(LinkHackTest, editorSeesTheNestedStructureAndTheSection) {
    LinkHack* h = LinkHack::createRegistered();
    std::vector<ToolBarParam> rows;
    h->describe(rows, false);
    // Guards the fixed row numbers used below, the highest of which is 6.
    ASSERT_GE(rows.size(), 8u);
    EXPECT_EQ(rows[0].type, ToolBarParam::Section);
    EXPECT_EQ(std::string(rows[0].label.c_str()), "struct");
    EXPECT_EQ(rows[1].getInt(), 13);
    EXPECT_EQ(rows[2].type, ToolBarParam::PullDownList);
    EXPECT_EQ(std::string(rows[6].label.c_str()), "testgropu");
    ToolBarParam nested = rows[1];
    nested.setInt(99);
    ToolBarParam previous;
    // The row number is the one describe gave. The call stores the new value in the nested
    // structure and hands back the old one, 13.
    h->applyProperty(1, nested, previous, false);
    EXPECT_EQ(h->structTest.test, 99);
    EXPECT_EQ(previous.getInt(), 13);
    std::vector<ToolBarParam> level;
    h->describe(level, true);
    ASSERT_EQ(level.size(), 2u) << "only test and btest are level-editor fields";
    EXPECT_EQ(std::string(level[0].label.c_str()), "test");
    EXPECT_EQ(std::string(level[1].label.c_str()), "btest");
}

TEST_F(LinkHackTest, classIndexFormRoundTrips) {
    // Built before the first write, since this form names a class by its place in the table.
    buildEntityClassNameTable();
    LinkHack* source = LinkHack::createRegistered();
    changeEveryField(*source);
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    ASSERT_TRUE(writeEntityByClassIndex(out, source->getHandle()));
    // An empty handle writes an empty slot behind the entity, which the second read below meets.
    ASSERT_TRUE(writeEntityByClassIndex(out, EntityHandle()));
    BIStream in(true, file.get());
    // Writer and reader share one file, so the reader has to go back to the start.
    in.seek(0);
    Entity* read = nullptr;
    ASSERT_TRUE(readEntityByClassIndex(in, read, 77));
    ASSERT_NE(read, nullptr);
    // The number passed to the read becomes the new entity's tileId.
    EXPECT_EQ(read->tileId, 77);
    EXPECT_EQ(std::string(read->className.c_str()), "LinkHack");
    expectSameFields(*source, *static_cast<LinkHack*>(read));
    read->destroyAndDelete(Entity::kFreeMemory);
    // Starts out non-null, so the null found afterwards must have been set by the read of the
    // empty slot.
    Entity* none = read;
    ASSERT_TRUE(readEntityByClassIndex(in, none, 78));
    EXPECT_EQ(none, nullptr) << "0xFFFF: an empty slot";
}

}  // namespace

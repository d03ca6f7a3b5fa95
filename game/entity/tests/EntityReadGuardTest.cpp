// What the entity readers do with hostile or damaged input: nesting past the
// limit by any way in, reading over entities that name the reader back, the
// attachment-cycle rule for classes with their own binary form, and sprites
// without directions.

#include <gtest/gtest.h>

#include <string>

#include "game/entity/CharacterFiles.h"
#include "game/entity/EntityStream.h"
#include "game/entity/tests/NestedEntityBytes.h"
#include "game/entity/tests/PersistFixture.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::over;
using persisttest::Recorder;
using persisttest::written;

// Runs each read against the world of the persist fixture. The tests look at what a read returned,
// at the warnings it gave and at how many entities it left, and they count through liveEntities so
// that entities only marked for removal are not taken for survivors.
class EntityReadGuardTest : public persisttest::PersistTest {
protected:
    /// Entities still alive once the removals of the read are carried out.
    std::int32_t liveEntities() {
        // Removal is deferred: a removed entity keeps its memory and its `deleted` mark until this
        // flush, so a count taken without it could still include entities the reader has already
        // given up.
        world->flushDeletedEntities();
        return world->countEntities();
    }
};

TEST_F(EntityReadGuardTest, nestingPastTheLimitIsRefusedWhicheverWayTheReadersEnterThemselves) {
    // Far past the limit of 32, so a way in that failed to count its levels would go thousands of
    // calls deep instead of stopping early.
    const std::size_t deep = 6000;
    const std::string files = nestedentity::nestedEntityFiles("Recorder", deep);
    const std::string references = nestedentity::nestedReferences("Recorder", deep);
    // The entity files follow a short character header, so the same nested bytes are reached
    // through another outermost reader.
    const std::string character = testsupport::ByteBuilder().cstr("<character>").cstr("1").u8(0).str() + files;
    // `bytes` is a reference, so the strings above must outlive the table, and `read` is a plain
    // function pointer, so the lambdas put into it cannot capture anything.
    struct Case {
        const char* what;
        const std::string& bytes;
        EntityHandle (*read)(BIStream&);
    };
    const Case cases[] = {
        {"entity files inside entity files", files, [](BIStream& in) { return readEntityFromStream(in, false); }},
        {"references inside binary forms", references, [](BIStream& in) { return readEntityReference(in); }},
        {"a character file", character, [](BIStream& in) { return readCharacterFile(in, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WarningCapture warnings;
        // Each case starts with a single zero entry in this table, so nothing that an earlier case
        // left there can be found by the next.
        world->streamEntities.assign(1, 0u);
        BIStream in = over(c.bytes);
        EXPECT_TRUE(c.read(in).isNull());
        EXPECT_TRUE(warnings.contains("nested deeper than 32 levels"));
        // The warnings are counted because `contains` would pass just as well if each level on the
        // way back out gave its own.
        std::size_t refusals = 0;
        for (const std::string& line : warnings.lines()) refusals += line.find("nested deeper") != std::string::npos;
        EXPECT_EQ(refusals, 1u) << "one warning for the whole read";
        EXPECT_EQ(liveEntities(), 0) << "nothing of a refused read stays";
        // Depth and refusal are kept outside the stream and shared between reads. Both must be
        // back at rest when the outermost reader returns, or the next read would start part-way to
        // the limit or already refused.
        EXPECT_EQ(entityfiles::readDepth(), 0);
        EXPECT_FALSE(entityfiles::readRefused());
    }

    // Within the limit every level is read, linked by "Attached".
    const std::string shallow = nestedentity::nestedEntityFiles("Recorder", 20);
    // Read after three refused reads in the same test, so it also shows that a refusal does not
    // spoil later reads.
    BIStream in = over(shallow);
    EntityHandle level = readEntityFromStream(in, false);
    int levels = 0;
    // The chain may end in a null handle or in one that resolves to the world's null entity, so
    // both have to stop the walk.
    while (!level.isNull() && level.peek() != world->getNullEntity()) {
        ++levels;
        level = level.peek()->attached;
    }
    EXPECT_EQ(levels, 20);
}

TEST_F(EntityReadGuardTest, nestedBlocksCountTowardsTheSameLimit) {
    // Fifteen nested blocks around an entity file thirty levels deep: each
    // alone is within its limit, together they are past the shared one.
    std::string payload = nestedentity::nestedEntityFiles("Recorder", 30);
    // One link of a chain of blocks. Each link but the last describes the next one as "inner"; the
    // last has a null `next` and is the one whose bytes hold the "Attached" entity.
    struct Wrap : EntityStreamStruct {
        void describeFields(EntityStream& s) override {
            s.transferStruct("inner", next, false);
            s.transferEntity("Attached", entity, false);
        }
        EntityStreamStruct* next = nullptr;
        EntityHandle entity;
    };
    // The innermost block, which carries the entity file. The loop further down wraps it from the
    // inside outwards, so the block read first is the one built last.
    std::string bytes = testsupport::ByteBuilder()
                            .cstr("<esh>")
                            .cstr("1")
                            .u32(2)
                            .raw(nestedentity::text("Attached"))
                            .i32(4)
                            .u32(static_cast<std::uint32_t>(payload.size() + 4))
                            .raw(nestedentity::text(payload))
                            .raw(nestedentity::esbinRecord())
                            .str();
    // Sized once, before addresses are taken: growing the vector later could move its elements and
    // leave the `next` pointers dangling.
    std::vector<Wrap> wraps(15);
    for (std::size_t i = 0; i + 1 < wraps.size(); ++i) wraps[i].next = &wraps[i + 1];
    // The right side is built from the old `bytes` before the assignment replaces them, so each
    // turn adds one block around the result so far. Fourteen turns around the innermost block make
    // fifteen, and with thirty entity levels inside that is 45 against a limit of 32.
    for (std::size_t i = 1; i < wraps.size(); ++i) {
        bytes = testsupport::ByteBuilder()
                    .cstr("<esh>")
                    .cstr("1")
                    .u32(2)
                    .raw(nestedentity::text("inner"))
                    .i32(11)
                    .u32(static_cast<std::uint32_t>(bytes.size() + 4))
                    .raw(nestedentity::text(bytes))
                    .raw(nestedentity::esbinRecord())
                    .str();
    }
    testsupport::WarningCapture warnings;
    BIStream in = over(bytes);
    // The limit is only passed deep inside the entity file, so a false result here shows that the
    // refusal travels up through each enclosing block to the first caller.
    EXPECT_FALSE(EntityStream::readEntityStreamBlock(wraps[0], in, true, false));
    EXPECT_TRUE(warnings.contains("nested deeper than 32 levels"));
    EXPECT_EQ(liveEntities(), 0);
}

TEST_F(EntityReadGuardTest, readingOverAnEntityWhoseBrainNamesItBackKeepsTheEntity) {
    Recorder* actor = nullptr;
    Recorder* brain = nullptr;
    makeActorAndBrain(actor, brain);
    // Taken before the read, so that resolving it afterwards tells whether the slot still holds
    // the same entity.
    const EntityHandle self = actor->getHandle();

    // The keyed form, written deep as in an entity file.
    const std::string block = written([&](BOStream& out) { ASSERT_TRUE(actor->writeStream(out, true)); });
    // The bytes are read back over the actor they came from. Its old brain is replaced on the way,
    // and that brain names the actor, so removing the brain must not take the reader with it.
    BIStream in = over(block);
    EXPECT_TRUE(actor->readStream(in, true));
    ASSERT_EQ(self.peek(), actor) << "the reader was not removed";
    EXPECT_FALSE(actor->deleted);
    // The old brain can still be looked at here because its removal is only pending. The flush
    // before the binary form carries it out, and the pointer must not be used after that.
    EXPECT_TRUE(brain->deleted) << "the brain named before is replaced";
    Entity* newBrain = actor->attached.peek();
    ASSERT_NE(newBrain, world->getNullEntity());
    EXPECT_EQ(std::string(newBrain->displayName.c_str()), "brain");
    EXPECT_EQ(newBrain->attached, self);

    // The binary form.
    world->flushDeletedEntities();
    // Written from the actor with its new brain, so this second round replaces the brain that the
    // keyed form has just brought in.
    const std::string binary = written([&](BOStream& out) { ASSERT_TRUE(actor->writeBinary(out, true)); });
    BIStream binaryIn = over(binary);
    EXPECT_TRUE(actor->readBinary(binaryIn));
    ASSERT_EQ(self.peek(), actor);
    EXPECT_FALSE(actor->deleted);
    EXPECT_TRUE(newBrain->deleted);
    ASSERT_NE(actor->attached.peek(), world->getNullEntity());
    EXPECT_EQ(actor->attached.peek()->attached, self);
    // The actor and its latest brain; both earlier brains are gone once the flush has run.
    EXPECT_EQ(liveEntities(), 2);
}

/// A class whose binary form is its own: only its "Attached" reference.
class OwnForm : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new OwnForm(), *this, registered); }
        String getClassName() override { return String("OwnForm"); }
    };
    // One object for the whole program: the registry keeps a pointer to it, and `getClassType` has
    // to answer with the same object that was registered.
    static Type& type() {
        static Type t;
        return t;
    }
    static OwnForm* make() {
        // Registered on first use only, since the registry refuses a second class of the same
        // name.
        if (findEntityClassIndex(String("OwnForm")) < 0) registerEntityClass(&type());
        return static_cast<OwnForm*>(type().create(true));
    }
    ClassType& getClassType() override { return type(); }
    // Exactly one branch runs, depending on which stream the pair holds. When reading, the old
    // attachment is removed before the handle is overwritten, because afterwards nothing here
    // would name it; `ownHandle` goes along so that the entity being read can be told apart from
    // what it replaces.
    void serialise(EntityBinaryStream& pair) override {
        if (pair.input != nullptr) {
            entityfiles::removeReplaced(attached, ownHandle);
            attached = readEntityReference(*pair.input);
        } else if (pair.output != nullptr) {
            writeEntityReference(*pair.output, attached, pair.unnumbered);
        }
    }
};

TEST_F(EntityReadGuardTest, theAttachmentCycleRuleHoldsForClassesWithTheirOwnBinaryForm) {
    OwnForm* sentry = OwnForm::make();
    Recorder* brain = Recorder::make();
    brain->displayName = "brain";
    sentry->attached = brain->getHandle();
    brain->attached = sentry->getHandle();
    world->beginStreamNumbering();
    const std::string binary = written([&](BOStream& out) { ASSERT_TRUE(sentry->writeBinary(out, true)); });

    // Counted before the copy is made. The copy and its brain add two; a back reference that
    // produced another sentry instead of finding the copy would add three.
    const std::int32_t before = liveEntities();
    OwnForm* copy = OwnForm::make();
    BIStream in = over(binary);
    ASSERT_TRUE(copy->readBinary(in));
    Entity* copyBrain = copy->attached.peek();
    ASSERT_NE(copyBrain, world->getNullEntity());
    EXPECT_EQ(std::string(copyBrain->displayName.c_str()), "brain");
    EXPECT_EQ(copyBrain->attached, copy->getHandle()) << "the brain names the entity read, not a second copy";
    EXPECT_EQ(liveEntities(), before + 2) << "the copy and its brain, nothing else";
}

TEST_F(EntityReadGuardTest, spritesWithoutDirectionsNeitherLoadNorEndTheProgram) {
    // The animation reader refuses frames that hold no direction.
    writeSprite("sprites/nodir.spr", {{"default", {0}}}, 3, 0);
    Recorder* source = Recorder::make();
    // The path is set directly instead of through `setSprite`, so it gets into the file without
    // the sprite having to load first.
    source->spritePath = "sprites/nodir.spr";
    source->animationRotation = 5;
    const std::string file = written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, source->getHandle())); });
    BIStream in = over(file);
    const EntityHandle read = readEntityFromStream(in, false);
    ASSERT_NE(read.peek(), world->getNullEntity());
    // The sprite fails but the entity does not: it is read and simply has no current sprite.
    EXPECT_EQ(read.peek()->currentSprite(), nullptr);

    // A loaded sprite whose animation lost its directions counts one.
    writeSprite("sprites/eight.spr", {{"default", {0}}});
    Recorder* e = Recorder::make();
    ASSERT_TRUE(e->setSprite("sprites/eight.spr"));
    ASSERT_NE(e->currentSprite(), nullptr);
    // The directions are taken from an animation that is already loaded, as the loader would
    // refuse a sprite file in this state.
    e->currentSprite()->getAnimation(0)->resize(3, 0);
    EXPECT_EQ(e->directionCount(), 1);
    // Out of range for a single direction, so turning must bring it back to 0, the only index
    // left.
    e->animationRotation = 3;
    e->rotateLeft();
    e->rotateRight();
    EXPECT_EQ(e->animationRotation, 0);
    const std::string again = written([&](BOStream& out) { ASSERT_TRUE(e->writeStream(out, false)); });
    BIStream againIn = over(again);
    EXPECT_TRUE(e->readStream(againIn, false));
    EXPECT_EQ(e->animationRotation, 0);
}

}  // namespace

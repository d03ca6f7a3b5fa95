// Entity fields, the binary form, entity files, templates, references and
// owned entities.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <set>
#include <vector>

#include "engine/stream/StreamHeader.h"
#include "engine/stream/TOStream.h"
#include "game/entity/EntityStream.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/tests/PersistFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::over;
using persisttest::Recorder;
using persisttest::written;

// Reads only the keys of a block, not their values. The set drops order and repeats, so tests can
// compare the written fields whatever order they come in.
std::set<std::string> keysOf(const std::string& block) {
    BIStream in = over(block);
    EntityStream s;
    EXPECT_TRUE(s.loadEntityStreamKeys(in));
    std::set<std::string> keys;
    for (const auto& entry : s.keys) keys.insert(entry.key.c_str());
    return keys;
}

std::string entityBlock(Entity& e) {
    // ASSERT_TRUE may only be used in a function returning void, which the lambda is. On failure
    // it leaves the lambda alone, and the caller goes on with the bytes written so far.
    return written([&](BOStream& out) { ASSERT_TRUE(e.writeStream(out, false)); });
}

class EntityPersistTest : public persisttest::PersistTest {};

TEST_F(EntityPersistTest, aDefaultEntityWritesOnlyItsHandlesAndReadsBackItsDefaults) {
    Recorder* e = Recorder::make();
    // The seed counts as default when it equals the table index. A new entity has 0, which would
    // be written as a fourth changed field.
    e->seed = e->tileId;
    EXPECT_EQ(keysOf(entityBlock(*e)), (std::set<std::string>{"Attached", "Trap", "Vehicle", "esbin"}));

    Recorder* copy = Recorder::make();
    // These three fields are absent from the block. They are changed first so that the read is
    // seen to reset what the block omits and not simply leave it alone.
    copy->displayName = "changed";
    copy->sequenceDelay = 5;
    copy->seed = 99;
    const std::string block = entityBlock(*e);
    BIStream in = over(block);
    ASSERT_TRUE(copy->readStream(in, false));
    EXPECT_EQ(std::string(copy->displayName.c_str()), "Object");
    EXPECT_EQ(copy->sequenceDelay, 66);
    EXPECT_EQ(copy->seed, copy->tileId) << "the seed's default is the table index";

    Recorder* fresh = Recorder::make();
    fresh->setWorldPosition(Vector3(10.0f, 0.0f, 20.0f));
    // Files the entity in the map at its new place, which is what brings the "bound" key into the
    // block.
    fresh->updateMapCells();
    const std::set<std::string> keys = keysOf(entityBlock(*fresh));
    EXPECT_TRUE(keys.count("seed")) << "a fresh entity's seed 0 is not its index";
    EXPECT_TRUE(keys.count("bound")) << "filed in the map";
    EXPECT_TRUE(keys.count("frame"));
}

TEST_F(EntityPersistTest, theBinaryFormRoundTripsAndFilesTheCopyInTheMap) {
    // The sprite file has to be on disk before setSprite can load it.
    writeSprite("sprites/b.spr", {{"default", {0}}, {"walk", {3, 4}}});
    Recorder* e = Recorder::make();
    ASSERT_TRUE(e->setSprite("sprites/b.spr"));
    e->displayName = "Crate";
    e->tagName = "box";
    e->playerIndex = 3;
    // Needs more than 32 bits. Cut to 32, it would come back as 0x23456789.
    e->nextGameThink = 0x123456789LL;
    e->entPath = "entities/crate.ent";
    e->tints[BaseEntity::Hair] = TintEntry{ColorVector(0.1f, 0.2f, 0.3f), 0.4f, 0.5f};
    e->setWorldPosition(Vector3(10.0f, 1.0f, 20.0f));
    e->updateMapCells();
    const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(e->writeBinary(out, true)); });

    Recorder* copy = Recorder::make();
    BIStream in = over(bytes);
    ASSERT_TRUE(copy->readBinary(in));
    // The read has to end exactly where the write did. In a longer stream, one byte too many or
    // too few would shift everything that follows.
    EXPECT_EQ(in.tell(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(std::string(copy->displayName.c_str()), "Crate");
    EXPECT_EQ(std::string(copy->tagName.c_str()), "box");
    EXPECT_EQ(copy->playerIndex, 3);
    EXPECT_EQ(copy->nextGameThink, 0x123456789LL);
    EXPECT_EQ(copy->tints[BaseEntity::Hair], e->tints[BaseEntity::Hair]);
    EXPECT_EQ(copy->spriteIndex, e->spriteIndex);
    EXPECT_EQ(copy->position, e->position);
    // The test never files the copy itself, so a footprint here can only come from the read.
    EXPECT_FALSE(copy->footprint.isZero()) << "filed in the map at the stored position";
}

/// Frames as an entity may hold them in memory, and whether a read keeps them.
struct FrameCase {
    const char* name;
    Vector3 position;
    // Puts a NaN into the orientation in place of the position, to show that a sound position is
    // dropped together with a bad orientation.
    bool turnNotANumber;
    bool kept;
};

// The limit is lower than that of a 32-bit integer: 6.0e8 would fit in one and is still refused,
// while 16777216 in size is kept. The other refused values are below that range, infinite or not
// numbers.
std::vector<FrameCase> frameCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    return {
        {"an ordinary place", Vector3(10.0f, 1.0f, 20.0f), false, true},
        {"far but still on the grid", Vector3(-16777216.0f, 0.0f, 4000000.0f), false, true},
        {"beyond the integer cells", Vector3(6.0e8f, 0.0f, 0.0f), false, false},
        {"far below", Vector3(0.0f, -3.0e9f, 0.0f), false, false},
        {"not a number", Vector3(0.0f, 0.0f, nan), false, false},
        {"infinite", Vector3(inf, 0.0f, 0.0f), false, false},
        {"an orientation that is not a number", Vector3(10.0f, 1.0f, 20.0f), true, false},
    };
}

TEST_F(EntityPersistTest, aFrameThatCannotBePlacedReadsAsTheDefault) {
    for (const FrameCase& c : frameCases()) {
        // Each frame is written both ways, with and without a footprint, since a filed entity
        // writes its "bound" key as well. The result of the read must be the same.
        for (bool bound : {false, true}) {
            Recorder* e = Recorder::make();
            e->setWorldPosition(c.position);
            if (c.turnNotANumber) e->orientation.m[2][0] = std::numeric_limits<float>::quiet_NaN();
            // The footprint is set by hand, without going through the map, because several of
            // these positions have no cell that could hold them.
            if (bound) e->footprint = MapFootprint{0, 0, 1, 1};
            const std::string block = entityBlock(*e);
            // Takes the made-up footprint away again once the block is written. The entity was not
            // linked into the map, so nothing may later treat it as filed.
            e->footprint = MapFootprint();

            Recorder* copy = Recorder::make();
            // A starting place other than the origin tells a frame that was reset apart from one
            // that was merely skipped: a refused frame must give (0, 0, 0), not (5, 5, 5).
            copy->setWorldPosition(Vector3(5.0f, 5.0f, 5.0f));
            BIStream in = over(block);
            ASSERT_TRUE(copy->readStream(in, false)) << c.name;
            const Vector3 expected = c.kept ? c.position : Vector3();
            EXPECT_EQ(copy->worldPosition().x, expected.x) << c.name << (bound ? ", filed" : "");
            EXPECT_EQ(copy->worldPosition().y, expected.y) << c.name << (bound ? ", filed" : "");
            EXPECT_EQ(copy->worldPosition().z, expected.z) << c.name << (bound ? ", filed" : "");
            if (!c.kept) {
                // The whole-number position has to be reset along with the frame, or the two would
                // name different places.
                EXPECT_EQ(copy->position, Integer3()) << c.name;
            }
        }
    }
}

TEST_F(EntityPersistTest, aBinaryFormWhosePositionCannotBePlacedFailsTheStream) {
    for (const FrameCase& c : frameCases()) {
        // The binary form keeps no orientation.
        if (c.turnNotANumber) continue;
        Recorder* e = Recorder::make();
        e->setWorldPosition(c.position);
        const std::string bytes = written([&](BOStream& out) { ASSERT_TRUE(e->writeBinary(out, true)); });

        Recorder* copy = Recorder::make();
        // Unlike the keyed form above, a refused binary position leaves the copy where it was, so
        // (5, 5, 5) is the expected result here and not the origin.
        copy->setWorldPosition(Vector3(5.0f, 5.0f, 5.0f));
        // Made anew for each case, so that a warning from an earlier one cannot satisfy the check.
        testsupport::WarningCapture warnings;
        BIStream in = over(bytes);
        EXPECT_EQ(copy->readBinary(in), c.kept) << c.name;
        EXPECT_EQ(warnings.contains("position out of range"), !c.kept) << c.name;
        const Vector3 expected = c.kept ? c.position : Vector3(5.0f, 5.0f, 5.0f);
        EXPECT_EQ(copy->worldPosition().x, expected.x) << c.name;
        EXPECT_EQ(copy->worldPosition().y, expected.y) << c.name;
        EXPECT_EQ(copy->worldPosition().z, expected.z) << c.name;
    }
}

TEST_F(EntityPersistTest, aBinaryFormOfAnotherVersionFailsTheStream) {
    // Two integers and nothing more: the read has to give up on the version before it wants any
    // fields. It also marks the stream as failed, which stops a caller from reading on at a
    // meaningless place.
    const std::string bytes = written([](BOStream& out) {
        out.writeInt(2);
        out.writeInt(77);
    });
    Recorder* e = Recorder::make();
    testsupport::WarningCapture warnings;
    BIStream in = over(bytes);
    EXPECT_FALSE(e->readBinary(in));
    EXPECT_TRUE(in.failed());
    EXPECT_TRUE(warnings.contains("incorrect version"));
}

TEST_F(EntityPersistTest, mutuallyAttachedEntitiesWriteOnceAndKeepTheirLinks) {
    Recorder* actor = nullptr;
    Recorder* brain = nullptr;
    makeActorAndBrain(actor, brain);

    // The two entities point at each other, so the writer must not follow the links in full each
    // time. The brain's link has to come back as the actor that was read, not as a second copy of
    // it.
    const std::string file = written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, actor->getHandle())); });
    BIStream in = over(file);
    const EntityHandle readActor = readEntityFromStream(in, false);
    Entity* a = readActor.peek();
    ASSERT_NE(a, world->getNullEntity());
    Entity* b = a->attached.peek();
    ASSERT_NE(b, world->getNullEntity());
    EXPECT_EQ(std::string(b->displayName.c_str()), "brain");
    EXPECT_EQ(b->attached, readActor) << "the brain points back at its actor";

    // Starts the numbering afresh, so that the brain is written out in full here and not as a
    // number given out earlier.
    world->beginStreamNumbering();
    const std::string binary = written([&](BOStream& out) { ASSERT_TRUE(actor->writeBinary(out, true)); });
    Recorder* copy = Recorder::make();
    BIStream binaryIn = over(binary);
    ASSERT_TRUE(copy->readBinary(binaryIn));
    Entity* copyBrain = copy->attached.peek();
    ASSERT_NE(copyBrain, world->getNullEntity());
    EXPECT_EQ(std::string(copyBrain->displayName.c_str()), "brain");
    // The ring must close on the entity readBinary was called on, and not on another one made
    // during the read.
    EXPECT_EQ(copyBrain->attached, copy->getHandle());
}

TEST_F(EntityPersistTest, aReferenceIsWrittenOnceThenByNumber) {
    Recorder* e = Recorder::make();
    e->displayName = "once";
    world->beginStreamNumbering();
    std::string first;
    std::string second;
    first = written([&](BOStream& out) { ASSERT_TRUE(writeEntityReference(out, e->getHandle(), false)); });
    // The first write gave the entity number 1 and put out its body. This one finds the number and
    // writes 15 bytes: 11 of header and 4 for the number.
    second = written([&](BOStream& out) { ASSERT_TRUE(writeEntityReference(out, e->getHandle(), false)); });
    EXPECT_GT(first.size(), 40u);
    EXPECT_EQ(second.size(), 11u + 4u) << "header and the number alone";
    EXPECT_EQ(e->saveNumber, 1);

    // Cuts the reader's table back to a single zero entry, so number 1 is unknown until the first
    // reference has been read and its entity made.
    world->streamEntities.assign(1, 0u);
    // Both references go through one stream in the order they were written, because the second has
    // a meaning only after the first.
    const std::string both = first + second;
    BIStream in = over(both);
    const EntityHandle a = readEntityReference(in);
    const EntityHandle b = readEntityReference(in);
    ASSERT_NE(a.peek(), world->getNullEntity());
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::string(a.peek()->displayName.c_str()), "once");

    // An empty reference and one beyond the table read as no entity.
    const std::string none = written([&](BOStream& out) { writeEntityReference(out, EntityHandle(), true); });
    BIStream noneIn = over(none);
    EXPECT_TRUE(readEntityReference(noneIn).isNull());
    const std::string far = written([](BOStream& out) {
        StreamHeader(String("<entity>"), 1).write(out);
        // A number far beyond the table must give a null handle and not be used as an index.
        out.writeInt(40000);
    });
    BIStream farIn = over(far);
    EXPECT_TRUE(readEntityReference(farIn).isNull());
}

TEST_F(EntityPersistTest, ownedEntitiesTravelOnlyWhenAttachedAndReadingReplacesTheHeldOne) {
    Recorder* owner = Recorder::make();
    Recorder* owned = Recorder::make();
    EntityHandle handle = owned->getHandle();
    EntityBinaryStream writePair;
    writePair.unnumbered = true;
    writePair.owner = owner->getHandle();
    // The owner is not attached to the entity yet, so no body is written for it. The same call
    // after attaching gives the longer result compared below.
    const std::string notAttached = written([&](BOStream& out) {
        writePair.output = &out;
        streamOwnedEntity(writePair, handle);
    });
    EXPECT_EQ(handle, owned->getHandle()) << "writing leaves the handle";

    owner->attached = owned->getHandle();
    const std::string attached = written([&](BOStream& out) {
        writePair.output = &out;
        streamOwnedEntity(writePair, handle);
    });
    EXPECT_GT(attached.size(), notAttached.size());

    Recorder* held = Recorder::make();
    EntityHandle target = held->getHandle();
    // The same function reads and writes. The pair decides which: output is set for writing, input
    // for reading.
    EntityBinaryStream readPair;
    BIStream in = over(notAttached);
    readPair.input = &in;
    streamOwnedEntity(readPair, target);
    EXPECT_TRUE(target.isNull());
    EXPECT_TRUE(held->deleted) << "the entity held before the read is discarded";

    BIStream in2 = over(attached);
    readPair.input = &in2;
    // The target is null after the previous read, so this one has nothing to discard. It makes a
    // new entity from the body, which is why the handle must differ from that of the original.
    streamOwnedEntity(readPair, target);
    ASSERT_NE(target.peek(), world->getNullEntity());
    EXPECT_NE(target, owned->getHandle());
}

TEST_F(EntityPersistTest, templatesKeepInstanceFieldsResetOmittedOnesAndRefuseAnotherClass) {
    Recorder* source = Recorder::make();
    source->displayName = "Templ";
    // The template carries a tag of its own, so that keeping "mine" below shows the tag being
    // protected and not just missing from the file.
    source->tagName = "fromTemplate";
    writeTemplate("entities/t.ent", *source);
    Recorder* other = Recorder::make(Recorder::otherType());
    other->displayName = "Other";
    writeTemplate("entities/other.ent", *other);

    Recorder* placed = Recorder::make();
    placed->displayName = "Old";
    placed->customName = "custom";
    placed->tagName = "mine";
    placed->setWorldPosition(Vector3(7.0f, 0.0f, 9.0f));
    placed->entPath = "entities/t.ent";
    // The template is found through entPath, so each case below sets the path and then calls this
    // again on the same entity.
    placed->loadTemplate();
    EXPECT_EQ(std::string(placed->displayName.c_str()), "Templ");
    EXPECT_EQ(std::string(placed->customName.c_str()), "") << "omitted by the template: its default";
    EXPECT_EQ(std::string(placed->tagName.c_str()), "mine") << "an instance field";
    EXPECT_FLOAT_EQ(placed->worldPosition().x, 7.0f) << "a template never moves the entity";
    EXPECT_TRUE(placed->templateApplied);
    EXPECT_EQ(std::string(placed->entPath.c_str()), "entities/t.ent");

    testsupport::WarningCapture warnings;
    placed->entPath = "entities/other.ent";
    placed->loadTemplate();
    // The warning uses the entity's current display name, which the first template set to "Templ".
    // The refused template must leave that name in place.
    EXPECT_TRUE(warnings.contains("entity 'Templ' should be type Recorder, exiting override"));
    EXPECT_EQ(std::string(placed->displayName.c_str()), "Templ");

    placed->entPath = "entities/missing.ent";
    placed->loadTemplate();
    // Trouble with the file itself is reported in the entity's debugText, whereas the wrong class
    // above gave a warning.
    EXPECT_NE(std::string(placed->debugText.c_str()).find("File does not exist: entities/missing.ent"),
              std::string::npos);

    // There, but no file that can be read.
    std::filesystem::create_directories(folder.path() / "entities" / "folder.ent");
    placed->entPath = "entities/folder.ent";
    placed->loadTemplate();
    EXPECT_NE(std::string(placed->debugText.c_str()).find("File cannot be read: entities/folder.ent"),
              std::string::npos)
        << placed->debugText.c_str();

    // Cut inside its body: named, and not counted as applied.
    const std::string whole = folder.read("entities/t.ent");
    folder.write("entities/cut.ent", whole.substr(0, whole.size() - 6));
    // Still true from the first template that loaded. Without this reset, the last check could not
    // show whether the damaged file was counted.
    placed->templateApplied = false;
    placed->entPath = "entities/cut.ent";
    placed->loadTemplate();
    EXPECT_NE(std::string(placed->debugText.c_str()).find("Damaged file: entities/cut.ent"), std::string::npos)
        << placed->debugText.c_str();
    EXPECT_FALSE(placed->templateApplied);
}

// A character named where it was placed keeps that name when its mission is
// read back, while one never named takes its template's.
TEST_F(EntityPersistTest, aMissionsCharactersKeepTheNamesTheyWerePlacedWithThroughTheTemplatePass) {
    Actor* source = Actor::createRegistered();
    source->displayName = "Human";
    writeTemplate("entities/characters/human.ent", *source);
    source->remove();
    // The first two names are what the character is placed with, and the other two are what it
    // must have after the mission is read.
    struct Case {
        const char* displayName;
        const char* customName;
        const char* shownName;
        const char* shownCustomName;
    };
    // "Object" is the display name an entity has by default, so the third character counts as
    // unnamed and takes "Human" from the template. The first two were named in one way or the
    // other and keep what they have.
    const Case cases[] = {
        {"squad leader", "", "squad leader", ""},
        {"Human", "Kell", "Human", "Kell"},
        {"Object", "", "Human", ""},
    };
    std::vector<EntityHandle> placed;
    for (const Case& c : cases) {
        Actor* actor = Actor::createRegistered();
        actor->entPath = "entities/characters/human.ent";
        actor->displayName = c.displayName;
        actor->customName = c.customName;
        placed.push_back(actor->getHandle());
    }
    Recorder* typeSource = Recorder::make();
    typeSource->displayName = "Templ";
    writeTemplate("entities/t.ent", *typeSource);
    typeSource->remove();
    Recorder* thing = Recorder::make();
    thing->entPath = "entities/t.ent";
    thing->displayName = "Old";
    const EntityHandle thingHandle = thing->getHandle();
    // Destroys the two removed template sources before the write, so that they are not still
    // waiting in the table when the mission is saved.
    world->flushDeletedEntities();
    Status status;
    const std::string mission = written([&](BOStream& out) { ASSERT_TRUE(world->writeEntities(out, status)); });

    BIStream in = over(mission);
    ASSERT_TRUE(world->readEntities(in, true, status));
    for (std::size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(cases[i].displayName);
        // The handles date from before the read and still have to find the characters, so each
        // must return to its old slot. The pointers from before the read are not used again.
        Entity* back = world->lookup(placed[i]);
        // Also catches a lost character, since a handle that no longer resolves gives the null
        // entity.
        ASSERT_TRUE(back->isActor());
        EXPECT_EQ(std::string(back->displayName.c_str()), cases[i].shownName);
        EXPECT_EQ(std::string(back->customName.c_str()), cases[i].shownCustomName);
    }
    // Anything else names its kind by its display name: the template's holds.
    EXPECT_EQ(std::string(world->lookup(thingHandle)->displayName.c_str()), "Templ");
}

TEST_F(EntityPersistTest, entityFilesStripTheCorePathPrefixAndRefuseOtherFormats) {
    Recorder* source = Recorder::make();
    // The part up to and including "core/" depends on where the game was installed. Reading cuts
    // it off, leaving a path relative to the core folder, and gives one warning.
    source->entPath = "/c:/qel/core/entities/t.ent";
    const std::string file = written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, source->getHandle())); });
    testsupport::WarningCapture warnings;
    BIStream in = over(file);
    const EntityHandle read = readEntityFromStream(in, false);
    ASSERT_NE(read.peek(), world->getNullEntity());
    EXPECT_EQ(std::string(read.peek()->entPath.c_str()), "entities/t.ent");
    EXPECT_EQ(warnings.count(), 1u);
    // Reading an entity file also starts the entity, exactly once, so the caller must not start it
    // again.
    EXPECT_EQ(static_cast<Recorder*>(read.peek())->starts, 1);

    std::string bad = file;
    // Spoils one character near the front, inside the header, so the format is not recognised and
    // the handle is null.
    bad[1] = 'x';
    BIStream badIn = over(bad);
    EXPECT_TRUE(readEntityFromStream(badIn, false).isNull());

    const std::string unknown = written([](BOStream& out) {
        // Here the header is good, but the class name is not registered, so there is nothing to
        // create.
        StreamHeader(String("<entity>"), 2).write(out);
        out.writeString(String("NoSuchClass"));
    });
    BIStream unknownIn = over(unknown);
    EXPECT_TRUE(readEntityFromStream(unknownIn, false).isNull());
}

TEST_F(EntityPersistTest, aDuplicateIsFoundByItsTagAtOnce) {
    Recorder* e = Recorder::make();
    e->tagName = "twin";
    e->displayName = "first";
    const EntityHandle copy = e->duplicate();
    ASSERT_NE(copy.peek(), world->getNullEntity());
    EXPECT_NE(copy, e->getHandle());
    EXPECT_EQ(std::string(copy.peek()->displayName.c_str()), "first");
    EntityHandleList found;
    world->tagIndex.findAll(String("twin"), found);
    // The copy is searched for by handle and not by count, because the original has the same tag
    // and may be listed as well. The test does not call start, so duplicate has to file the copy
    // itself.
    EXPECT_NE(std::find(found.begin(), found.end(), copy), found.end());
}

TEST_F(EntityPersistTest, instanceOnlyEntityPathsHaveNoPrintColumnInAnyClass) {
    // Each case pairs labels that must be listed with labels that must not. For the actor they
    // differ by no more than a trailing underscore, "Hand1" and "Hand1_", so labels are compared
    // whole.
    struct Case {
        const char* what;
        Entity* entity;
        std::vector<std::string> listed;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"plain entity", Recorder::make(), {"Display Name"}, {"Trap"}},
        {"spawn point", SpawnPoint::createRegistered(), {"Type"}, {"Trap"}},
        {"actor", Actor::createRegistered(), {"Hand1", "Armour"}, {"Trap", "Hand1_", "Armour_"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ToolBarParam> rows;
        std::vector<std::uint8_t> mask;
        c.entity->listDumpColumns(rows, mask);
        std::set<std::string> names;
        for (const ToolBarParam& row : rows) names.insert(row.label.c_str());
        for (const std::string& name : c.listed) EXPECT_EQ(names.count(name), 1u) << name;
        for (const std::string& name : c.absent) EXPECT_EQ(names.count(name), 0u) << name;
        // Every column switched on: the header row names no instance-only path either.
        mask.assign(rows.size(), 1);
        Ref<StringFile> file = makeRef<StringFile>();
        TOStream out(true, file.get());
        ASSERT_TRUE(c.entity->dumpText(out, mask, true));
        const std::string header = persisttest::bytesOf(file->text());
        // The comma and spaces are part of the search, so a longer column name that merely
        // contains the word does not match.
        EXPECT_EQ(header.find(", Trap "), std::string::npos);
    }
}

}  // namespace

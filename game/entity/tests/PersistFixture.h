#pragma once
// Helpers for the persistence and animation tests: a registered entity class
// that runs Entity's field list and records the interpreter's callbacks, a
// World with a data folder, sprite files written into it, and byte helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDir.h"

namespace persisttest {

/// An entity class with Entity's fields alone that records what the frame-list
/// interpreter calls.
class Recorder : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        explicit Type(const char* name, std::int32_t flags = 0) : name_(name), flags_(flags) {}
        Entity* create(bool registered) override { return setUpNewEntity(new Recorder(*this), *this, registered); }
        String getClassName() override { return String(name_); }
        std::int32_t getClassFlags() override { return flags_; }

    private:
        const char* name_;
        std::int32_t flags_;
    };

    /// The registered test classes: "Recorder" and a second one, "OtherRecorder".
    static Type& type() {
        static Type t("Recorder");
        return t;
    }
    static Type& otherType() {
        static Type t("OtherRecorder");
        return t;
    }
    /// A third, "ItemRecorder", whose entities are collectable items.
    static Type& itemType() {
        static Type t("ItemRecorder");
        return t;
    }
    static void registerTypes() {
        registerEntityClasses();
        for (Type* t : {&type(), &otherType(), &itemType()}) {
            if (findEntityClassIndex(t->getClassName()) < 0) registerEntityClass(t);
        }
    }
    static Recorder* make(Type& t = type()) { return static_cast<Recorder*>(t.create(true)); }

    explicit Recorder(Type& t) : type_(t) {}
    ClassType& getClassType() override { return type_; }

    void playSoundEvent(std::int32_t event) override { events.push_back("sound " + std::to_string(event)); }
    void onSequenceFinished() override {
        ++finished;
        events.push_back("finished");
    }
    void onAnimationMarker(std::int32_t marker) override { events.push_back("marker " + std::to_string(marker)); }
    void onSequenceEvent(const Integer3& d) override {
        events.push_back("impact " + std::to_string(d.x) + "," + std::to_string(d.y) + "," + std::to_string(d.z));
    }
    void onPickUpFrame() override { events.push_back("pickup"); }
    void start() override {
        ++starts;
        Entity::start();
    }
    bool isActor() override { return actor; }
    // Tests set the flag after registration.
    bool isActorAnswerChangeable() override { return true; }
    bool isCollectable() override { return &type_ == &itemType(); }
    // An item is one unique piece, so an inventory keeps it as it is.
    bool isUnique() override { return &type_ == &itemType(); }
    std::int32_t getCount() override { return &type_ == &itemType() ? 1 : 0; }
    /// A brain is attached to its actor and the actor to the brain.
    void collectAttached(EntityHandleList& list) override { Entity::collectAttached(list); }

    std::vector<std::string> events;
    int finished = 0;
    int starts = 0;
    bool actor = false;

private:
    Type& type_;
};

inline std::string bytesOf(const String& s) { return std::string(s.c_str(), s.length()); }

/// A written stream's bytes.
template <typename Write>
std::string written(Write write) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    write(out);
    return bytesOf(file->text());
}

/// An input stream over bytes kept alive by the caller.
/// The stream reads the bytes in place, so a temporary would dangle.
BIStream over(std::string&& bytes) = delete;
inline BIStream over(const std::string& bytes) {
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    in.seek(0);
    return in;
}

/// An entity's binary form. An unnumbered write names only the entities it holds.
template <typename T>
std::string binaryOf(T& entity, bool unnumbered = false) {
    return written([&](BOStream& out) {
        EntityBinaryStream pair;
        pair.output = &out;
        pair.unnumbered = unnumbered;
        pair.owner = entity.getHandle();
        entity.serialise(pair);
    });
}

/// Reads an entity's binary form; false when the stream failed.
template <typename T>
bool readBinary(T& entity, const std::string& bytes) {
    BIStream in = over(bytes);
    EntityBinaryStream pair;
    pair.input = &in;
    entity.serialise(pair);
    return !in.failed();
}

/// The entity chunk and the continuation as a saved game writes them.
inline std::string savedGameBytes(World& world) {
    const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    return written([&](BOStream& out) {
        Status status;
        ASSERT_TRUE(world.writeEntities(out, status));
        world.writeContinuation(out);
    });
}

/// Reads a saved game back as a game start does, over whatever the World
/// holds, and sets the clock, tick and random state it was saved with.
inline void loadSavedGame(World& world, const std::string& bytes, std::int32_t tick, std::int64_t clock,
                          const Random& random) {
    const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    const entityfiles::FlagScope loading(saveGameMode, true);
    // As the World's file read: the entities start inside it.
    const WorldStateReadScope reading;
    BIStream in = over(bytes);
    Status status;
    ASSERT_TRUE(world.readEntities(in, false, status));
    ASSERT_TRUE(world.readContinuation(in));
    world.tickCount = tick;
    world.nextTickTime = static_cast<float>(tick) * world.tickLength;
    world.gameClock = clock;
    world.getRandom() = random;
    for (std::size_t i = 0; i < world.table().size(); ++i) world.table()[i].entity->startRestored();
    world.finishContinuation();
}

/// Codes in a test sprite's frame list: start the sequence again; play its first sound.
inline constexpr std::int16_t kRestart = -4;
inline constexpr std::int16_t kSound = -40;

/// One sequence of a test sprite: its name and frame list.
struct SequenceSpec {
    const char* name;
    std::vector<std::int16_t> frames;
};

/// A World over a fresh data folder holding test sprites and templates.
class PersistTest : public ::testing::Test {
protected:
    void SetUp() override {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        Recorder::registerTypes();
        buildEntityClassNameTable();
    }
    void TearDown() override { fileManager().resetForTests(); }

    /// A sprite of one animation of frames x directions, each cell 10 x 20
    /// pixels at (frame, direction), origin (5, 18), box 8 x 12 x 4; every
    /// frame of every sequence moves step world units.
    void writeSprite(const std::string& name, const std::vector<SequenceSpec>& sequences, int frames = 10,
                     int directions = 8, float step = 0.0f) {
        Ref<Sprite> sprite = makeRef<Sprite>();
        sprite->setBoundingBox(8, 12, 4);
        sprite->setFootPosition(Point(5, 18));
        Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
        animation->setName(String("anim"));
        animation->resize(frames, directions);
        for (int f = 0; f < frames; ++f) {
            for (int d = 0; d < directions; ++d) animation->cell(f, d)->extents = Rect(f, d, f + 10, d + 20);
        }
        sprite->addAnimation(animation.get());
        for (const SequenceSpec& spec : sequences) {
            SpriteSequence sequence;
            sequence.name = spec.name;
            sequence.frames = spec.frames;
            sequence.steps.assign(spec.frames.size(), step);
            sprite->addSequence(sequence);
        }
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        sprite->write(out);
        ASSERT_TRUE(out.good());
        folder.write(name, bytesOf(file->text()));
    }

    /// Gives the entity a sprite holding the sequences and "default": actions
    /// are played only when the sprite has their sequence. The sprite sets the
    /// box and offset, so callers place the entity afterwards.
    void giveSprite(Entity& entity, const std::string& path, std::vector<SequenceSpec> sequences, float step = 0.0f) {
        sequences.push_back({"default", {0}});
        writeSprite(path, sequences, 10, 8, step);
        ASSERT_TRUE(entity.setSprite(String(path.c_str())));
    }

    /// Writes an entity's file as a template under the data folder.
    void writeTemplate(const std::string& path, Entity& entity) {
        folder.write(path, written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, entity.getHandle())); }));
    }

    /// Two recorders named "actor" and "brain", each attached to the other.
    static void makeActorAndBrain(Recorder*& actor, Recorder*& brain) {
        actor = Recorder::make();
        brain = Recorder::make();
        actor->displayName = "actor";
        brain->displayName = "brain";
        actor->attached = brain->getHandle();
        brain->attached = actor->getHandle();
    }

    testsupport::TempDir folder;
    worldtest::ScopedWorld world;
};

}  // namespace persisttest

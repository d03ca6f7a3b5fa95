// Saved games and the headless determinism of a whole mission: a run
// straight through equals a run saved part way, reloaded and run on; the
// state chunk with and without a hosted server.

#include <limits>

#include "engine/file/RamFile.h"
#include "engine/stream/BIStream.h"
#include "game/core/GameTime.h"
#include "game/entity/EntityStream.h"
#include "game/entity/unusable/Light.h"
#include "game/net/LocalServer.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/tests/MissionFixture.h"
#include "game/world/tests/SlotPositions.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"
#include "tests/support/ByteBuilder.h"

using missiontest::MissionFileTest;

namespace {

/// Changes a field from the World's random numbers every tick, so that the
/// entity fields follow the random sequence.
class Wanderer : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new Wanderer(), *this, registered); }
        String getClassName() override { return String("Wanderer"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    // The function-local static is built at the first call and lives until the program ends, so
    // the pointer that registerProbeClasses hands to the class registry stays valid through all
    // the tests.
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    // Takes two separate steps of at most one unit: x moves by a number from the entity's own
    // getRandom(), z by one from the World's. Each step reads the position again, so the second
    // builds on the first. A reload that restored the wrong seed would send the wanderer to
    // another place from the next tick on.
    void update() override {
        {
            Vector3 moved = worldPosition();
            moved.x += getRandom().range(-1.0f, 1.0f);
            setWorldPosition(moved);
        }
        {
            Vector3 moved = worldPosition();
            moved.z += theWorld->getRandom().range(-1.0f, 1.0f);
            setWorldPosition(moved);
        }
    }
};

/// The base of the probe classes: lets their class types set them up.
class ProbeEntity : public Entity {
public:
    static Entity* setUp(Entity* entity, ClassType& type, bool registered) {
        return setUpNewEntity(entity, type, registered);
    }
};

/// The class type of a probe entity class.
template <typename T>
class ProbeType : public Entity::ClassType {
public:
    // Keeps the pointer and not a copy of the text, so the name must outlive the type. The classes
    // here pass string literals, which do.
    explicit ProbeType(const char* name) : name_(name) {}
    Entity* create(bool registered) override { return ProbeEntity::setUp(new T(), *this, registered); }
    String getClassName() override { return String(name_); }
    std::int32_t getClassFlags() override { return 0; }

private:
    const char* name_;
};

/// Gives the entity a box of that size (map units) centred under its
/// position, as a sprite's box would be, and files it.
void fileWithBox(Entity& e, const Integer3& size) {
    // The offset is half the size at a quarter of a world unit per map unit, hence 0.125, and
    // negative so that the box is centred on x and z: a size of 6 by 10 by 6 gives -0.75, 0,
    // -0.75. The far corner is measured from the position the box has at that moment.
    // updateMapCells() comes last because it files the box these lines have set.
    e.drawingOffset = Vector3(static_cast<float>(size.x) * -0.125f, 0.0f, static_cast<float>(size.z) * -0.125f);
    e.farCorner = e.position + size;
    e.updateMapCells();
}

// The arrival lies two ticks before the sight cache is emptied at tick 25, so that ticks 23 and 24
// still answer from the cache although the view is already blocked. The watcher and target stand
// at x 10 and 20 on the same z, and the blocker's place at x 15 is the middle of that line.
constexpr std::int32_t kBlockerArrives = 23;
const Vector3 kWatcherAt(10.0f, 0.0f, 10.0f);
const Vector3 kTargetAt(20.0f, 0.0f, 10.0f);

/// What the watcher looks at.
class SightTarget : public ProbeEntity {
public:
    static ProbeType<SightTarget>& type() {
        static ProbeType<SightTarget> t("SightTarget");
        return t;
    }
    ClassType& getClassType() override { return type(); }
};

/// Steps between the watcher and its target at its tick.
class SightBlocker : public ProbeEntity {
public:
    static ProbeType<SightBlocker>& type() {
        static ProbeType<SightBlocker> t("SightBlocker");
        return t;
    }
    ClassType& getClassType() override { return type(); }
    void update() override {
        // The place follows from the tick count alone, so the blocker needs no saved field of its
        // own: after a reload its next update puts it where the straight run would have it. It is
        // filed again after every move because the sight check must meet its box at the new place.
        setWorldPosition(theWorld->tickCount >= kBlockerArrives ? Vector3(15.0f, 0.0f, 10.0f)
                                                                : Vector3(15.0f, 0.0f, 30.0f));
        updateMapCells();
    }
};

/// Asks every tick whether it sees the target and keeps the answers as a field.
class SightWatcher : public ProbeEntity {
public:
    static ProbeType<SightWatcher>& type() {
        static ProbeType<SightWatcher> t("SightWatcher");
        return t;
    }
    ClassType& getClassType() override { return type(); }
    // The base class's fields come first and the probe's own follow. The log has to travel with
    // the save, since the answers given before it cannot be asked for again; without the field, a
    // reloaded run would start from 0 and end with other bits than the straight one.
    void describeFields(EntityStream& stream) override {
        Entity::describeFields(stream);
        stream.transferInt("sightLog", sightLog, 0, KindInt, 3);
    }
    // Shifts the log left and puts this tick's answer into bit 0, so 101 followed by a sighting
    // becomes 1011. The shift is done unsigned because old answers run off the top: the log holds
    // the last 32 ticks. A missing target counts as not seen, and then no sight check is made.
    void update() override {
        EntityHandleList targets;
        theWorld->tagIndex.findAll(String("probeTarget"), targets);
        const bool seen = !targets.empty() && theWorld->checkLOS(getHandle(), targets.front());
        sightLog = static_cast<std::int32_t>((static_cast<std::uint32_t>(sightLog) << 1) | (seen ? 1u : 0u));
    }
    std::int32_t sightLog = 0;
};

/// A unit of turn-based combat: spends a random share of its action points
/// every tick of its turn and ends the turn when they are gone.
class TurnFighter : public ProbeEntity {
public:
    static ProbeType<TurnFighter>& type() {
        static ProbeType<TurnFighter> t("Fighter");
        return t;
    }
    ClassType& getClassType() override { return type(); }
    // A save can fall in the middle of a turn, so the points left, whose turn it is and the
    // overwatch flag all have to come back. If one were lost, the fighter would draw a different
    // count of random numbers after the reload, and the World's random sequence would part from
    // that of the straight run.
    void describeFields(EntityStream& stream) override {
        Entity::describeFields(stream);
        stream.transferFloat("ap", actionPoints, 10.0f, KindFloat, 3);
        stream.transferBool("havingTurn", havingTurn, false, KindBool, 3);
        stream.transferBool("overwatch", overwatch, false, KindBool, 3);
        stream.transferInt("turnsEnded", turnsEnded, 0, KindInt, 3);
    }
    // This answer is what the entity table keeps as a mark in its slot; the test of those marks
    // counts on the two fighters being the only entities of the probe mission that give it.
    bool isActor() override { return true; }
    bool isAlive() override { return true; }
    float getActionPoints() override { return actionPoints; }
    // Ten is the full amount. It stands here as the divisor, in the refill, in the field's default
    // for the stream and in the member's initial value, so a change to one needs the others
    // changed as well.
    float getActionPointFraction() override { return actionPoints / 10.0f; }
    void refillActionPoints(bool) override { actionPoints = 10.0f; }
    void setHavingTurn(bool value) override { havingTurn = value; }
    bool isHavingTurn() override { return havingTurn; }
    void setOverwatch(bool value) override { overwatch = value; }
    bool isOnOverwatch() override { return overwatch; }
    void endTurn() override { ++turnsEnded; }
    // Draws from the World's random numbers only while it has the turn, so the sequence depends on
    // whose turn it is. At 1 to 4 points a tick, the 10 points last between 3 and 10 ticks. The
    // turn is ended through the World and not by clearing the flag here, because the World has to
    // pass the turn on.
    void update() override {
        if (!havingTurn) return;
        actionPoints -= theWorld->getRandom().range(1.0f, 4.0f);
        if (actionPoints <= 0.0f) theWorld->endTurn(getHandle());
    }
    float actionPoints = 10.0f;
    bool havingTurn = false;
    bool overwatch = false;
    std::int32_t turnsEnded = 0;
};

/// Measures how well lit it stands every tick and keeps the sum as a field.
class LightMeter : public ProbeEntity {
public:
    static ProbeType<LightMeter>& type() {
        static ProbeType<LightMeter> t("LightMeter");
        return t;
    }
    ClassType& getClassType() override { return type(); }
    void describeFields(EntityStream& stream) override {
        Entity::describeFields(stream);
        stream.transferFloat("lightSum", lightSum, 0.0f, KindFloat, 3);
    }
    // The sum keeps a difference from any single tick: if the light after a reload were off for
    // one tick and right again afterwards, the last value would still differ from that of the
    // straight run.
    void update() override { lightSum += getLightLevel(); }
    float lightSum = 0.0f;
};

/// Stands still; its box is whatever the game gives it.
class Crate : public ProbeEntity {
public:
    static ProbeType<Crate>& type() {
        static ProbeType<Crate> t("Crate");
        return t;
    }
    ClassType& getClassType() override { return type(); }
};

/// A light that adds its own red to whatever stands within its reach.
class RedLamp : public Light {
public:
    static ProbeType<RedLamp>& type() {
        static ProbeType<RedLamp> t("Lamp");
        return t;
    }
    ClassType& getClassType() override { return type(); }
    void describeFields(EntityStream& stream) override {
        Light::describeFields(stream);
        stream.transferFloat("red", red, 0.0f, KindFloat, 3);
    }
    // Gives the same red whatever the point and the distance, so what a meter collects depends on
    // which lamps reach it and on the order in which they are added, not on where it stands.
    ColorVector emittedLight(const Vector3&, float) const override { return ColorVector(red, 0.0f, 0.0f); }
    float red = 0.0f;
};

/// An armed trap on frequency 7 that notes in a mission variable when it goes off.
class RemoteTrap : public ProbeEntity {
public:
    static ProbeType<RemoteTrap>& type() {
        static ProbeType<RemoteTrap> t("RemoteTrap");
        return t;
    }
    ClassType& getClassType() override { return type(); }
    bool isArmed() override { return true; }
    std::int32_t getFrequency() override { return 7; }
    void detonate() override {
        // Appends its own table index and a comma to the text so far, so traps 9 and 8 going off
        // in that order leave "9,8,". The variable is read into RunState, which is how the order
        // of the blasts takes part in comparing two runs.
        String order = theWorld->variables.get(String("blasts"));
        order.format("%s%u,", order.c_str(), static_cast<unsigned>(getHandle().index));
        theWorld->variables.set(String("blasts"), order);
        remove();
    }
};

/// At its tick, sets off the traps of frequency 7 and notes which entity of
/// the tag "group" the index names first.
class Detonator : public ProbeEntity {
public:
    // The reload test is built around this tick: it saves two ticks before it and ends two ticks
    // after it, so the orders of tags and traps are set before the save but used only after the
    // reload.
    static constexpr std::int32_t kTick = 6;
    static ProbeType<Detonator>& type() {
        static ProbeType<Detonator> t("Detonator");
        return t;
    }
    ClassType& getClassType() override { return type(); }
    void describeFields(EntityStream& stream) override {
        Entity::describeFields(stream);
        stream.transferInt("firstOfGroup", firstOfGroup, 0, KindInt, 3);
    }
    // Acts on a single tick and does nothing on the others. The 7 is the frequency RemoteTrap
    // answers. firstOfGroup stays 0 when no entity has the tag, and the test takes 0 as a sign
    // that nothing was found.
    void update() override {
        if (theWorld->tickCount != kTick) return;
        theWorld->checkTrapList(7);
        EntityHandleList group;
        theWorld->tagIndex.findAll(String("group"), group);
        if (!group.empty()) firstOfGroup = group.front().index;
    }
    std::int32_t firstOfGroup = 0;
};

// Runs in the set-up of every test, while the class registry lasts for the whole program, so a
// class is added only if its name is not yet known. The name table is built after the loop, when
// all the classes are in. A new probe class has to be added to this list before a mission that
// holds it is loaded.
void registerProbeClasses() {
    std::vector<Entity::ClassType*> types{
        &Wanderer::type(),   &SightTarget::type(), &SightBlocker::type(), &SightWatcher::type(), &TurnFighter::type(),
        &LightMeter::type(), &Crate::type(),       &RedLamp::type(),      &RemoteTrap::type(),   &Detonator::type()};
    for (Entity::ClassType* type : types) {
        if (findEntityClassIndex(type->getClassName()) < 0) registerEntityClass(type);
    }
    buildEntityClassNameTable();
}

/// Makes an entity of a probe class at a position.
Entity* makeProbe(Entity::ClassType& type, const Vector3& at) {
    // Passes true so that the entity is registered as it is made; callers go on to use its handle
    // and its table slot.
    Entity* entity = type.create(true);
    entity->setWorldPosition(at);
    return entity;
}

// Holds what two runs must agree on. The defaulted comparison takes in every member, so a field
// added here is compared at once, and floats must match exactly. The first six members are filled
// by position in stateOf(), so their order matters. The printed form leaves out the clock, random
// seed, relations, timer, ambient colour, campaign flag and blasts: two states that print alike
// can still differ in those.
struct RunState {
    std::uint32_t checksum = 0;
    std::int32_t tick = 0;
    std::int64_t clock = 0;
    std::uint32_t random = 0;
    std::array<std::int8_t, 81> relations{};
    std::int64_t timer = 0;
    std::uint16_t skyState = 0;
    std::array<float, 6> colours{};
    std::int64_t countdownEnd = 0;
    std::int64_t lastPeriodicUpdate = 0;
    std::uint8_t earlyCampaign = 0;
    String blasts = String();
    friend bool operator==(const RunState&, const RunState&) = default;
    friend std::ostream& operator<<(std::ostream& out, const RunState& s) {
        return out << "tick " << s.tick << " checksum " << s.checksum << " sky " << s.skyState << " sun "
                   << s.colours[0] << "," << s.colours[1] << "," << s.colours[2] << " countdown end " << s.countdownEnd
                   << " periodic " << s.lastPeriodicUpdate;
    }
};

/// Runs the World to the tick with a local server, one tick per frame.
void runTo(World& world, Client& client, LocalServer& server, std::int32_t tick) {
    // Goes on from the World's last frame time, so runs can be joined piece by piece. Each frame
    // adds 70 ms, the length of one tick. When the World is already at the tick or past it,
    // nothing runs.
    std::int64_t now = world.lastFrameTime;
    while (world.tickCount < tick) {
        const std::int32_t before = world.tickCount;
        now += 70;
        world.frame(now, client, &server);
        // Without this check a World that no longer ticks would keep the loop going for ever. The
        // assertion leaves only this function: the test is marked as failed but carries on after
        // the call.
        ASSERT_NE(world.tickCount, before) << "the world stalled";
    }
}

// Reads the World without running it, so it can be called before the first tick after a load to
// compare with the state at the save. The braces fill the first six members in the order RunState
// declares them; the rest are set by name.
RunState stateOf(World& world) {
    RunState state{world.stateChecksum(), world.tickCount, world.gameClock,
                   world.random.seed,     world.relations, world.timers.getValue(String("reinforcements"))};
    state.skyState = world.skyState;
    const ColorVector& sun = world.map.getLightColor();
    const ColorVector& ambient = world.map.getAmbientColor();
    state.colours = {sun.r, sun.g, sun.b, ambient.r, ambient.g, ambient.b};
    state.countdownEnd = world.countdownEnd;
    state.lastPeriodicUpdate = world.lastPeriodicUpdate;
    state.earlyCampaign = world.earlyCampaign;
    state.blasts = world.variables.get(String("blasts"));
    return state;
}

/// Where an entity is in the map: its box, drawing offset and footprint.
struct Presence {
    std::size_t slot = 0;
    Integer3 position;
    Integer3 farCorner;
    Vector3 drawingOffset;
    std::array<std::int32_t, 4> footprint{};
    friend bool operator==(const Presence&, const Presence&) = default;
    // Leaves out the y of the drawing offset, which the comparison does take in.
    friend std::ostream& operator<<(std::ostream& out, const Presence& p) {
        return out << "slot " << p.slot << " box " << p.position.x << "," << p.position.y << "," << p.position.z
                   << " to " << p.farCorner.x << "," << p.farCorner.y << "," << p.farCorner.z << " offset "
                   << p.drawingOffset.x << "," << p.drawingOffset.z << " footprint " << p.footprint[0] << ","
                   << p.footprint[1] << "," << p.footprint[2] << "," << p.footprint[3];
    }
};

/// Every entity's presence, and the order in which each region lists its
/// entities (the order in which searches meet them).
struct MapPresence {
    // Entities are in the order of their table slots, while each inner list keeps its region's own
    // order. Slot numbers stand for the entities because a reload makes new objects, whose
    // addresses could not be compared.
    std::vector<Presence> entities;
    std::vector<std::vector<std::size_t>> regionOrders;
    friend bool operator==(const MapPresence&, const MapPresence&) = default;
};

MapPresence presenceOf(World& world) {
    MapPresence presence;
    // Starts at slot 1, and passes over slots that hold the null entity, which is what a free slot
    // contains.
    for (std::size_t i = 1; i < world.table().size(); ++i) {
        Entity* e = world.table()[i].entity;
        if (e == world.getNullEntity()) continue;
        presence.entities.push_back(Presence{i,
                                             e->position,
                                             e->farCorner,
                                             e->drawingOffset,
                                             {e->footprint.x0, e->footprint.z0, e->footprint.x1, e->footprint.z1}});
    }
    for (const auto& region : world.map.regions()) {
        // Regions without an object are skipped and leave no empty list, so the lists match up
        // between two Worlds only if the same regions exist in both.
        if (region == nullptr) continue;
        std::vector<std::size_t> order;
        // tileId is the entity's slot in the table, the same number Presence keeps.
        for (MapEntity* object : region->entities()) order.push_back(object->tileId);
        presence.regionOrders.push_back(order);
    }
    return presence;
}

/// The first game clock after from, in steps of a tick's clock time and
/// within two game days, at which the sky's sun colour changes to one dim
/// enough to lower a light index (dawn, dusk, night); -1 when none.
std::int64_t nextDimmingSky(World& world, std::int64_t from) {
    // The colours at the starting clock are the measure for the whole search: each later clock is
    // compared with them and not with the step before. A change to a bright sun is passed over,
    // since the three parts must also add up to less than 1.9: 0.6 each, 1.8 in all, is dim
    // enough, while 0.7 each, 2.1 in all, is not.
    ColorVector first;
    ColorVector ambient;
    world.computeSky(from, first, ambient);
    for (std::int64_t clock = from; clock < from + GameTime::gameHoursToClock(48); clock += 70) {
        ColorVector sun;
        world.computeSky(clock, sun, ambient);
        const bool changed = sun.r != first.r || sun.g != first.g || sun.b != first.b;
        if (changed && sun.r + sun.g + sun.b < 1.9f) return clock;
    }
    return -1;
}

}  // namespace

class SavedGameTest : public MissionFileTest {
protected:
    void SetUp() override {
        MissionFileTest::SetUp();
        // The classes have to be known before the mission below is made, because it is filled with
        // entities of the class "Wanderer". What stays behind for the tests is the file m.mis; the
        // entities made on the way are removed, so that each test begins by loading.
        registerProbeClasses();
        client.started = true;
        client.singleStep = true;
        // The World here is loaded, not spawned through the client: its players keep network id 0.
        client.ownPlayerId = 0;
        missiongen::Options options;
        options.entityClass = "Wanderer";
        options.entities = 16;
        generated("m.mis", options);
        missiongen::removeAllEntities(*world);
    }

    /// Loads the path as a game start does.
    void start(const std::string& path) {
        // Each game of the session starts the client's frame ticks afresh.
        client.resetSession();
        // An empty text means the load succeeded. The time of day is set up after the load, as it
        // works on the World the file has filled. A failed assertion returns from this helper
        // only, not from the test that called it.
        ASSERT_EQ(loadError(path, true, &client), "");
        world->initTimeOfDay();
    }

    /// The probe mission: the wanderers, a watcher that asks for sight every
    /// tick, its target, a blocker that steps between them at its tick, and
    /// two fighters for turn-based combat.
    void makeProbeMission() {
        missiongen::Options options;
        options.entityClass = "Wanderer";
        options.entities = 16;
        ASSERT_TRUE(missiongen::fillWorld(*world, options));
        Entity* target = makeProbe(SightTarget::type(), kTargetAt);
        target->tagName = "probeTarget";
        // Setting the entity's tag name does not by itself enter it in the World's tag index, so
        // both are done; the watcher finds its target through that index.
        world->addTagName(target->tagName, target->getHandle());
        makeProbe(SightBlocker::type(), Vector3(15.0f, 0.0f, 30.0f));
        makeProbe(SightWatcher::type(), kWatcherAt);
        // The fighters stand at x 32 and 33 and belong to players 2 and 3. The player number is
        // what startProbeMission() later uses to join them to their players.
        for (std::int32_t player : {2, 3}) {
            makeProbe(TurnFighter::type(), Vector3(30.0f + static_cast<float>(player), 0.0f, 30.0f))->playerIndex =
                player;
        }
        // Saved without a header or a client, which makes it a plain mission and not a saved game.
        // The World is then emptied, so that the tests meet the probes only as loaded from the
        // file.
        ASSERT_TRUE(world->save(String("probe.mis"), nullptr, nullptr, nullptr));
        missiongen::removeAllEntities(*world);
    }

    /// Starts the probe mission: the sight probes get their boxes (no sprite
    /// gives them one), the fighters join their players and combat begins.
    void startProbeMission() {
        start("probe.mis");
        // The boxes are given after the load, since the load makes new entities. The lookups are
        // used without a check, so the mission must contain one probe of each kind. The blocker's
        // box, 4 by 16 by 4, is wider and taller than the 1 by 8 by 1 of the two it steps between.
        // A test that reloads a save does not come through here: there the boxes have to come from
        // the save.
        fileWithBox(*findProbe<SightTarget>(), Integer3(1, 8, 1));
        fileWithBox(*findProbe<SightWatcher>(), Integer3(1, 8, 1));
        fileWithBox(*findProbe<SightBlocker>(), Integer3(4, 16, 4));
        EntityHandle first;
        for (std::size_t i = 1; i < world->table().size(); ++i) {
            auto* fighter = dynamic_cast<TurnFighter*>(world->table()[i].entity);
            if (fighter == nullptr) continue;
            world->players[static_cast<std::size_t>(fighter->playerIndex)].addMember(fighter->getHandle());
            // The fighter in the lowest table slot begins the combat, so every run of the mission
            // opens with the same turn.
            if (first.isNull()) first = fighter->getHandle();
        }
        world->beginTurnBasedCombat(first, true);
        ASSERT_NE(world->turnMode, 0);
    }

    // Gives the first entity of the class in table order, or null when there is none. The pointer
    // is good only until the entities are removed, so it has to be looked up again after each
    // load.
    template <typename T>
    T* findProbe() {
        for (const EntityTableSlot& slot : world->table()) {
            if (auto* probe = dynamic_cast<T*>(slot.entity)) return probe;
        }
        return nullptr;
    }

    // Must stay declared before the server, which is built on a reference to it: members are made
    // in the order of declaration and destroyed in the reverse one, so the client is there for as
    // long as the server is.
    Client client;
    LocalServer server{client};
};

// Plays the probe mission once to tick 45 and keeps the end state, then plays it five times more,
// each time with a save, a clean World and a reload on the way, and expects the same end. The save
// ticks cover a whole period of the sight cache, so they take in a cache just emptied, one filled
// before the blocker came and one that is out of date.
TEST_F(SavedGameTest, aGameWithSightAndTurnsContinuesExactlyFromASaveAtEveryPhaseOfTheSightCache) {
    constexpr std::int32_t kEnd = 45;
    makeProbeMission();
    startProbeMission();
    runTo(*world, client, server, kEnd);
    const RunState straight = stateOf(*world);
    SightWatcher* watcher = findProbe<SightWatcher>();
    ASSERT_NE(watcher, nullptr);
    // Bit k is the answer of tick kEnd - 1 - k: seen before the blocker came,
    // still seen from the cache until it is emptied at tick 25, then not.
    const auto seenAt = [&](std::int32_t tick) { return (watcher->sightLog >> (kEnd - 1 - tick)) & 1; };
    EXPECT_EQ(seenAt(22), 1);
    EXPECT_EQ(seenAt(24), 1);
    EXPECT_EQ(seenAt(25), 0);
    EXPECT_GT(findProbe<TurnFighter>()->turnsEnded, 0) << "the fighters took turns";
    missiongen::removeAllEntities(*world);

    // Saved at each of the five ticks between two emptyings of the cache.
    for (const std::int32_t saveAt : {21, 22, 23, 24, 25}) {
        SCOPED_TRACE(saveAt);
        startProbeMission();
        runTo(*world, client, server, saveAt);
        SaveHeader header;
        ASSERT_TRUE(world->save(String("probe.sav"), nullptr, &header, &client));
        // The entities go and the World is reset before the load, so that whatever agrees at the
        // end has come from the file and is not left over from the run that wrote it.
        missiongen::removeAllEntities(*world);
        world->reset();
        start("probe.sav");
        EXPECT_NE(world->turnMode, 0);
        runTo(*world, client, server, kEnd);
        EXPECT_EQ(stateOf(*world), straight);
        missiongen::removeAllEntities(*world);
    }
}

TEST_F(SavedGameTest, aMultiplayerGameSavedWhileTheSkyEasesContinuesUnderTheSameLight) {
    missiongen::Options options;
    options.entityClass = "Wanderer";
    options.entities = 4;
    ASSERT_TRUE(missiongen::fillWorld(*world, options));
    Entity* meter = makeProbe(LightMeter::type(), Vector3(12.0f, 0.0f, 12.0f));
    fileWithBox(*meter, Integer3(2, 8, 2));
    ASSERT_TRUE(world->save(String("sky.mis"), nullptr, nullptr, nullptr));
    missiongen::removeAllEntities(*world);

    // A multiplayer game that reaches a change of sky some 60 ticks in: the
    // colours ease toward the new sky at ticks 120 and 240.
    const auto load = [&](const std::string& path) {
        client.resetSession();
        ASSERT_EQ(loadError(path, true, &client), "");
        world->multiplayer = 1;
    };
    load("sky.mis");
    // This first load only serves to find the clock at which the sky changes; begin() then loads
    // the mission afresh for each of the two runs.
    const std::int64_t change = nextDimmingSky(*world, world->gameClock);
    ASSERT_GT(change, 0);
    const auto begin = [&] {
        load("sky.mis");
        // The clock as set, not moved on to a start hour.
        world->forceStartHour = 0;
        // Sixty ticks of 70 ms are 4200 ms, so the change of sky comes at about tick 60. The clock
        // is set after the load, which would overwrite it, and before initTimeOfDay(), which works
        // out the sky from it.
        world->gameClock = change - 60 * 70;
        world->initTimeOfDay();
    };
    // The save falls after the first easing at tick 120 and before the second at 240, so the file
    // has to carry colours that are part way between two skies. The run ends just after the second
    // easing, which must start from those colours.
    constexpr std::int32_t kSaveAt = 130;
    constexpr std::int32_t kEnd = 250;
    begin();
    const RunState atStart = stateOf(*world);
    runTo(*world, client, server, kEnd);
    const RunState straight = stateOf(*world);
    // Makes sure the test has something to show: if the light had stayed the same all through, the
    // comparisons below would hold even for a reload that lost the colours.
    ASSERT_NE(straight.colours, atStart.colours) << "the sky changed during the run";
    missiongen::removeAllEntities(*world);

    begin();
    runTo(*world, client, server, kSaveAt);
    const RunState atSave = stateOf(*world);
    SaveHeader header;
    ASSERT_TRUE(world->save(String("sky.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    world->reset();
    // A reload starts the time of day as a mission start does.
    load("sky.sav");
    world->initTimeOfDay();
    EXPECT_EQ(stateOf(*world), atSave) << "the sky, its colours and the clocks of the save";
    runTo(*world, client, server, kEnd);
    EXPECT_EQ(stateOf(*world), straight);
}

TEST_F(SavedGameTest, aLoadedGameHasTheMapPresenceOfTheSavedOne) {
    missiongen::Options options;
    options.entityClass = "Wanderer";
    options.entities = 4;
    ASSERT_TRUE(missiongen::fillWorld(*world, options));
    for (const float x : {20.0f, 24.0f, 28.0f}) makeProbe(Crate::type(), Vector3(x, 0.0f, 20.0f));
    ASSERT_TRUE(world->save(String("crates.mis"), nullptr, nullptr, nullptr));
    missiongen::removeAllEntities(*world);
    start("crates.mis");
    runTo(*world, client, server, 3);

    // The game gives the crates boxes of their own, the last crate first, and
    // moves the first with an offset of its own: none of it comes from a sprite.
    std::vector<Entity*> crates;
    for (const EntityTableSlot& slot : world->table()) {
        if (dynamic_cast<Crate*>(slot.entity) != nullptr) crates.push_back(slot.entity);
    }
    ASSERT_EQ(crates.size(), 3u);
    // Filed in the reverse of their table order, so that the order within a region cannot be had
    // back by walking the table. The three sizes all differ, which would show up a box given to
    // the wrong crate.
    fileWithBox(*crates[2], Integer3(6, 10, 6));
    fileWithBox(*crates[1], Integer3(2, 4, 2));
    fileWithBox(*crates[0], Integer3(4, 12, 8));
    crates[0]->drawingOffset = Vector3(-0.5f, 0.0f, -1.0f);
    crates[0]->updateMapCells();
    runTo(*world, client, server, 5);
    const MapPresence saved = presenceOf(*world);
    SaveHeader header;
    ASSERT_TRUE(world->save(String("crates.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    world->reset();

    // No tick is run before the comparison: the boxes, footprints and region orders must be right
    // as soon as the load ends, not after the entities' next update.
    start("crates.sav");
    const MapPresence loaded = presenceOf(*world);
    EXPECT_EQ(loaded.entities, saved.entities);
    EXPECT_EQ(loaded.regionOrders, saved.regionOrders) << "searches meet the entities in the order they did";
}

TEST_F(SavedGameTest, lightsAddUpInTheOrderTheyRegisteredAfterAReload) {
    // A dark mission: a meter measures only the lamps' red, summed in the
    // light list's order, which float sums can tell apart.
    world->forceStartHour = 1;
    world->startHour = -1;
    makeProbe(LightMeter::type(), Vector3(12.0f, 0.0f, 12.0f));
    // The cast is sound because RedLamp's class type makes a RedLamp. This third lamp is part of
    // the mission itself, so the sum has three parts and the order of adding can change its last
    // bits.
    static_cast<RedLamp*>(makeProbe(RedLamp::type(), Vector3(12.0f, 0.0f, 12.0f)))->red = 0.35f;
    ASSERT_TRUE(world->save(String("lamps.mis"), nullptr, nullptr, nullptr));
    missiongen::removeAllEntities(*world);

    const auto lamp = [&](float red) {
        auto* made = static_cast<RedLamp*>(makeProbe(RedLamp::type(), Vector3(12.0f, 0.0f, 12.0f)));
        made->red = red;
        return made;
    };
    // Two lamps lit during the game, registered in the other order than the
    // table's.
    const auto play = [&] {
        start("lamps.mis");
        fileWithBox(*findProbe<LightMeter>(), Integer3(2, 8, 2));
        RedLamp* low = lamp(0.45f);
        RedLamp* high = lamp(0.15f);
        // After the swap, high is the lamp in the later table slot, whichever was made first, and
        // it is started first. A reload that listed the lamps by walking the table would put low
        // before high and add them up in the other order.
        if (high->getHandle().index < low->getHandle().index) std::swap(low, high);
        high->start();
        low->start();
    };
    // Four ticks are measured on each side of the save, so the meter's sum contains light taken
    // both before and after the reload.
    constexpr std::int32_t kSaveAt = 4;
    constexpr std::int32_t kEnd = 8;
    play();
    runTo(*world, client, server, kEnd);
    const RunState straight = stateOf(*world);
    missiongen::removeAllEntities(*world);

    play();
    runTo(*world, client, server, kSaveAt);
    SaveHeader header;
    ASSERT_TRUE(world->save(String("lamps.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    world->reset();
    start("lamps.sav");
    runTo(*world, client, server, kEnd);
    EXPECT_EQ(stateOf(*world), straight);
}

TEST_F(SavedGameTest, theTagIndexAndTheArmedTrapsKeepTheirOrderThroughAReload) {
    missiongen::Options options;
    options.entityClass = "Wanderer";
    options.entities = 4;
    ASSERT_TRUE(missiongen::fillWorld(*world, options));
    // Only the names are set here, not the index: the mission is saved and loaded again before the
    // tag index is used.
    for (const float x : {20.0f, 24.0f}) makeProbe(Crate::type(), Vector3(x, 0.0f, 20.0f))->tagName = "group";
    for (const float x : {30.0f, 34.0f}) makeProbe(RemoteTrap::type(), Vector3(x, 0.0f, 20.0f));
    makeProbe(Detonator::type(), Vector3(40.0f, 0.0f, 20.0f));
    ASSERT_TRUE(world->save(String("tags.mis"), nullptr, nullptr, nullptr))
        << ::testing::PrintToString(warnings.lines());
    missiongen::removeAllEntities(*world);

    // The first crate leaves its group and joins again, so the index lists it
    // last; the traps are armed the later one first.
    const auto play = [&] {
        start("tags.mis");
        Entity* firstCrate = findProbe<Crate>();
        ASSERT_NE(firstCrate, nullptr);
        // Taking the tag away and giving it back moves the first crate behind the second in the
        // index, so the index no longer follows the table. A reload that rebuilt it from the
        // entities' tag names in table order would put the first crate in front again, and the
        // detonator would note another entity.
        world->removeTagName(firstCrate->tagName, firstCrate->getHandle());
        world->addTagName(firstCrate->tagName, firstCrate->getHandle());
        std::vector<EntityHandle> traps;
        for (const EntityTableSlot& slot : world->table()) {
            if (dynamic_cast<RemoteTrap*>(slot.entity) != nullptr) traps.push_back(slot.entity->getHandle());
        }
        ASSERT_EQ(traps.size(), 2u);
        // Arms the trap of the later slot first, so the blasts must be noted with the higher index
        // in front. In table order they would come out the other way round, and the text in the
        // variable would differ.
        world->addTrapHandle(traps[1]);
        world->addTrapHandle(traps[0]);
    };
    constexpr std::int32_t kEnd = Detonator::kTick + 2;
    play();
    runTo(*world, client, server, kEnd);
    const RunState straight = stateOf(*world);
    // These two checks prove that the detonator found the group and that traps went off. Without
    // them, two runs in which nothing happened would also agree.
    ASSERT_NE(findProbe<Detonator>()->firstOfGroup, 0);
    ASSERT_FALSE(world->variables.get(String("blasts")).empty());
    missiongen::removeAllEntities(*world);

    play();
    runTo(*world, client, server, Detonator::kTick - 2);
    SaveHeader header;
    ASSERT_TRUE(world->save(String("tags.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    world->reset();
    start("tags.sav");
    runTo(*world, client, server, kEnd);
    EXPECT_EQ(stateOf(*world), straight);
    EXPECT_EQ(world->variables.get(String("blasts")), straight.blasts) << "the traps went off in arming order";
}

TEST_F(SavedGameTest, theBrainExtractionTheExitGridsAndTheMinimapJamSurviveAReload) {
    missiongen::Options options;
    options.entityClass = "Wanderer";
    options.entities = 2;
    ASSERT_TRUE(missiongen::fillWorld(*world, options));
    ASSERT_TRUE(world->save(String("brain.mis"), nullptr, nullptr, nullptr));
    missiongen::removeAllEntities(*world);
    start("brain.mis");
    runTo(*world, client, server, 5);
    EntityHandle subject;
    for (const EntityTableSlot& slot : world->table()) {
        // Each hit replaces the one before, so the subject ends up as the last entity in the
        // table. Any real entity would do; the test needs its handle to have an index other than
        // 0.
        if (slot.entity != nullptr && slot.entity != world->getNullEntity()) subject = slot.entity->getHandle();
    }
    ASSERT_NE(subject.index, 0);
    world->brainExtractionSubject = subject;
    world->brainExtractionComplete = 1;
    world->exitGridsOn = 1;
    world->minimapJammed = 1;
    SaveHeader header;
    ASSERT_TRUE(world->save(String("brain.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    world->reset();
    // The reset has to clear the three flags first; otherwise the values found after the load
    // could be those still standing from before it and would prove nothing about the file.
    ASSERT_EQ(world->brainExtractionComplete, 0);
    ASSERT_EQ(world->exitGridsOn, 0);
    ASSERT_EQ(world->minimapJammed, 0);
    start("brain.sav");
    EXPECT_EQ(world->brainExtractionSubject, subject);
    EXPECT_EQ(world->brainExtractionComplete, 1);
    EXPECT_EQ(world->exitGridsOn, 1) << "the exit grids stay open";
    EXPECT_EQ(world->minimapJammed, 1) << "the map the mission jammed stays jammed";
}

TEST_F(SavedGameTest, theDebriefListSurvivesAReloadInItsOrder) {
    missiongen::Options options;
    options.entityClass = "Wanderer";
    options.entities = 1;
    ASSERT_TRUE(missiongen::fillWorld(*world, options));
    ASSERT_TRUE(world->save(String("debrief.mis"), nullptr, nullptr, nullptr));
    missiongen::removeAllEntities(*world);
    start("debrief.mis");
    runTo(*world, client, server, 5);
    // The number 5 comes twice with a 1 between, so a list that was sorted by number on the way,
    // or that kept one entry per number, would not compare equal.
    const std::vector<DebriefEntry> added{{5, String("deb_five")}, {1, String("deb_one")}, {5, String("")}};
    world->debriefList = added;
    world->exitGridsOn = 0;
    SaveHeader header;
    ASSERT_TRUE(world->save(String("debrief.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    world->reset();
    ASSERT_TRUE(world->debriefList.empty()) << "emptied with the mission";
    start("debrief.sav");
    EXPECT_EQ(world->debriefList, added);
    EXPECT_EQ(world->exitGridsOn, 0) << "switched off by a trigger, it stays off";
}

TEST_F(SavedGameTest, aTriggerForcedBeforeASaveFiresAtTheSameTickAfterTheReload) {
    missiongen::Options options;
    options.entityClass = "Wanderer";
    options.entities = 1;
    ASSERT_TRUE(missiongen::fillWorld(*world, options));
    // No conditions: it fires only when forced.
    auto* trigger = new Trigger();
    trigger->name = "forced";
    // The trigger is looked at only at intervals, so forcing it does not make it fire at once. How
    // far the interval has run has to be saved too, or the trigger would fire at another tick
    // after the reload.
    trigger->setCheckInterval(3.0f);
    auto* set = new ActionSetVariable();
    set->variable = "fired";
    set->value = "yes";
    trigger->addProperty(set);
    // Computed after the action has been added, so that it takes in the finished trigger. The
    // trigger is then handed to the World's manager and not deleted here.
    trigger->computeEventMask();
    world->triggers.add(trigger);
    ASSERT_TRUE(world->save(String("forced.mis"), nullptr, nullptr, nullptr));
    missiongen::removeAllEntities(*world);
    start("forced.mis");
    runTo(*world, client, server, 5);
    // Forced through the manager's list, because the loaded mission holds its own trigger and not
    // the one made above.
    world->triggers.getTriggers().front()->forceFire = true;
    SaveHeader header;
    ASSERT_TRUE(world->save(String("forced.sav"), nullptr, &header, &client));
    // Goes on one tick at a time, up to tick 80, and gives the tick at which the variable is first
    // seen set, or -1 if that never happens. It starts from wherever the World stands, so the same
    // helper serves the World that wrote the save and the one that was loaded from it.
    const auto firingTick = [&] {
        for (std::int32_t tick = world->tickCount + 1; tick <= 80; ++tick) {
            runTo(*world, client, server, tick);
            if (world->variables.get(String("fired")) == "yes") return world->tickCount;
        }
        return -1;
    };
    const std::int32_t straight = firingTick();
    // The answer -1 fails here as well, so the comparison at the end cannot hold between two
    // triggers that never fired.
    ASSERT_GT(straight, 5);
    missiongen::removeAllEntities(*world);
    world->reset();
    start("forced.sav");
    ASSERT_EQ(world->triggers.getTriggers().size(), 1u);
    EXPECT_TRUE(world->triggers.getTriggers().front()->forceFire);
    EXPECT_EQ(firingTick(), straight);
}

TEST_F(SavedGameTest, theTableKnowsItsActorsAfterAMissionStartAndAReload) {
    // The recovery walk visits the slots marked as actors: the marks must be
    // the entities' own answers however the table was filled.
    const auto expectMarksAgree = [&](const char* when) {
        // Counts the actors as well as comparing the marks, because marks and entities would also
        // agree in a table without a single actor. Slots that hold the null entity must be marked
        // as no actor.
        std::int32_t actors = 0;
        for (std::size_t i = 0; i < world->table().size(); ++i) {
            const EntityTableSlot& slot = world->table()[i];
            const bool isAnActor = slot.entity != world->getNullEntity() && slot.entity->isActor();
            EXPECT_EQ(slot.actorKind, isAnActor ? EntityTableSlot::kActor : EntityTableSlot::kNotActor)
                << when << ", slot " << i;
            actors += isAnActor ? 1 : 0;
        }
        EXPECT_EQ(actors, 2) << when << ": the two fighters";
    };
    makeProbeMission();
    startProbeMission();
    expectMarksAgree("started");
    runTo(*world, client, server, 10);
    SaveHeader header;
    ASSERT_TRUE(world->save(String("marks.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    world->reset();
    start("marks.sav");
    expectMarksAgree("reloaded");
    // A fighter that goes leaves a free slot; one that comes takes it again.
    Entity* fighter = findProbe<TurnFighter>();
    ASSERT_NE(fighter, nullptr);
    // The slot number is read before the deletion, as the fighter cannot be asked afterwards.
    // Queueing only notes the handle; the flush is what takes the entity out, and only then can
    // the mark of the slot be checked.
    const std::uint16_t slot = fighter->tileId;
    EntityHandle handle = fighter->getHandle();
    world->queueEntityDeletion(handle);
    world->flushDeletedEntities();
    EXPECT_EQ(world->table()[slot].actorKind, EntityTableSlot::kNotActor);
    // One entity of each kind is made, and each is checked at its own tileId, so the test holds
    // whichever of them gets the freed slot. The last full check again expects two actors: the
    // fighter that stayed and the new one.
    Entity* crate = makeProbe(Crate::type(), Vector3(20.0f, 0.0f, 20.0f));
    Entity* again = makeProbe(TurnFighter::type(), Vector3(21.0f, 0.0f, 20.0f));
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(world->table()[crate->tileId].actorKind, EntityTableSlot::kNotActor);
    EXPECT_EQ(world->table()[again->tileId].actorKind, EntityTableSlot::kActor);
    expectMarksAgree("after reuse");
    missiongen::removeAllEntities(*world);
}

// The table's copies of the positions are not saved: a load rebuilds them
// from the entities it reads, and the wanderers' steps after it keep them.
TEST_F(SavedGameTest, theTableKeepsEveryPositionThroughALoadAReloadAndTheMovesAfter) {
    // An empty text means that no slot's copy differs from its entity's position. The check is
    // made right after each load, before any update has run, and again after 40 ticks of
    // wandering, so a load that leaves the copies unset and a move that forgets them fail at
    // different places.
    start("m.mis");
    EXPECT_EQ(worldtest::staleSlotPosition(*world), "") << "loaded";
    runTo(*world, client, server, 40);
    EXPECT_EQ(worldtest::staleSlotPosition(*world), "") << "after the steps";
    SaveHeader header;
    ASSERT_TRUE(world->save(String("kept.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    world->reset();
    start("kept.sav");
    EXPECT_EQ(worldtest::staleSlotPosition(*world), "") << "reloaded";
    runTo(*world, client, server, 80);
    EXPECT_EQ(worldtest::staleSlotPosition(*world), "") << "after the steps that follow the reload";
}

TEST_F(SavedGameTest, aRunSavedAndReloadedPartWayEndsInTheStateOfARunStraightThrough) {
    constexpr std::int32_t kSaveAt = 130;
    constexpr std::int32_t kEnd = 300;
    start("m.mis");
    runTo(*world, client, server, kEnd);
    const RunState straight = stateOf(*world);
    missiongen::removeAllEntities(*world);

    start("m.mis");
    runTo(*world, client, server, kSaveAt);
    SaveHeader header;
    ASSERT_TRUE(world->save(String("game.sav"), nullptr, &header, &client));
    // The bytes are kept for the comparison below. Together with the state at the save they check
    // the reload twice over: by what the World answers, and by what it would write again.
    const std::string saved = file("game.sav");
    const RunState atSave = stateOf(*world);
    missiongen::removeAllEntities(*world);
    world->reset();

    start("game.sav");
    EXPECT_TRUE(saveGameMode);
    EXPECT_STREQ(currentMissionPath.c_str(), "m.mis") << "the saved game names its mission";
    EXPECT_EQ(stateOf(*world), atSave);
    // Saved again before a tick has run, so that nothing has moved on. A field that is written but
    // not read back, or a list that changes its order on loading, shows here even when RunState
    // does not look at it.
    ASSERT_TRUE(world->save(String("again.sav"), nullptr, &header, &client));
    EXPECT_EQ(file("again.sav"), saved) << "a re-save is byte for byte the same";
    runTo(*world, client, server, kEnd);
    EXPECT_EQ(stateOf(*world), straight);
}

TEST_F(SavedGameTest, theGameSettingsKeepALoadedGamesSeedAndStartANewGameFromZero) {
    start("m.mis");
    runTo(*world, client, server, 40);
    const RunState atSave = stateOf(*world);
    // A new game starts from seed 0, so a seed of 0 at the save could not show whether the
    // settings had kept it or cleared it.
    ASSERT_NE(atSave.random, 0u);
    SaveHeader header;
    ASSERT_TRUE(world->save(String("seed.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    world->reset();

    start("seed.sav");
    ASSERT_TRUE(world->setGameSettings(GameSettings(), false));
    EXPECT_EQ(stateOf(*world), atSave) << "the state before the first tick is the saved one";
    missiongen::removeAllEntities(*world);

    start("m.mis");
    // Any value other than 0 would do; it makes visible that the settings put the seed back for a
    // game that was not loaded from a save.
    world->random.seed = 77;
    ASSERT_TRUE(world->setGameSettings(GameSettings(), false));
    EXPECT_EQ(world->random.seed, 0u);
}

TEST_F(SavedGameTest, aSavedGameStartsWithItsHeaderAndItsBodyWithTheMissionPath) {
    start("m.mis");
    runTo(*world, client, server, 5);
    SaveHeader header;
    ASSERT_TRUE(world->save(String("g.sav"), nullptr, &header, &client));
    const std::string bytes = file("g.sav");
    // The length is given because the text has zero bytes inside and would otherwise end at the
    // first: 7 characters, a zero, the version and its zero make 10. The literal is split after \0
    // so that the digit is not read as part of the escape.
    EXPECT_EQ(bytes.substr(0, 10), std::string("<saveh>\0"
                                               "2\0",
                                               10));
    const std::size_t at = missiontest::worldAt(bytes);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at, 11), std::string("<world>\0"
                                                "70\0",
                                                11));
    const std::string body = missiontest::bodyOf(bytes);
    // The body starts with the mission path as a u32 length and 5 characters, 9 bytes in all, so
    // the state chunk's tag is expected at offset 9.
    EXPECT_EQ(body.substr(0, 4 + 5), missiontest::u32Bytes(5) + "m.mis");
    EXPECT_EQ(body.substr(9, 8), std::string("<sgd>\0"
                                             "5\0",
                                             8))
        << "the state chunk keeps its version; what came later has a block of its own";
    EXPECT_NE(body.find(std::string("<sgc>\0"
                                    "8\0",
                                    8)),
              std::string::npos);
    EXPECT_FALSE(saveGameMode) << "cleared after a save";
}

TEST_F(SavedGameTest, theServerBlockIsFoundByItsTagWhicheverWayTheGameWasSaved) {
    start("m.mis");
    runTo(*world, client, server, 20);
    // No LocalServer is built on this client, so a save made with it has no server block, while
    // the fixture's client brings one. Both saves are written from the same World at the same
    // tick, so they can be compared by their count of entities.
    Client lone;
    lone.started = true;
    SaveHeader header;
    ASSERT_TRUE(world->save(String("noserver.sav"), nullptr, &header, &lone));
    ASSERT_TRUE(world->save(String("server.sav"), nullptr, &header, &client));
    const std::int32_t entities = world->countEntities();
    missiongen::removeAllEntities(*world);

    // Written without a server, read with one: the entities follow.
    start("noserver.sav");
    EXPECT_EQ(world->countEntities(), entities);
    missiongen::removeAllEntities(*world);

    // Written with a server, read without one: a game that cannot go on is
    // refused whole, not played from its state chunk without its entities.
    EXPECT_EQ(loadError("server.sav", true, &lone), "mission_readSaveData");
}

TEST_F(SavedGameTest, aSavedGameNamingAnotherSavedGameIsRefused) {
    start("m.mis");
    SaveHeader header;
    ASSERT_TRUE(world->save(String("first.sav"), nullptr, &header, &client));
    // The path set here is what a save writes as the mission it belongs to, so second.sav now
    // names a saved game where a mission is expected.
    currentMissionPath = "first.sav";
    ASSERT_TRUE(world->save(String("second.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    EXPECT_EQ(loadError("second.sav", true, &client), "mission_readOpen");
    // The same when only its header tells it is a saved game.
    put("first.mis", file("first.sav"));
    currentMissionPath = "first.mis";
    start("m.mis");
    // Starting m.mis has set the path to that mission, so it must be set again just before the
    // save for third.sav to name first.mis.
    currentMissionPath = "first.mis";
    ASSERT_TRUE(world->save(String("third.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    EXPECT_EQ(loadError("third.sav", true, &client), "mission_readOpen");
}

TEST_F(SavedGameTest, theStateChunkOfEachVersionReadsTheFieldsItHas) {
    // Version 1: the 55 bytes of fields, nothing after them.
    testsupport::ByteBuilder v1;
    v1.cstr("<sgd>")
        .cstr("1")
        .f32(2.5f)
        .i32(40)
        .i32(41)
        .i32(7)
        .u32(0xABCDEF01u)
        .f32(2.8f)
        .u64(123456)
        .i32(0)
        .u8(1)
        .u16(2)
        .f32(0.25f)
        .f32(0.5f)
        .u64(99);
    // The tag and the version take 6 and 2 bytes with their zeros; the fields add 4, 12, 4, 4, 8,
    // 4, 1, 2, 8 and 8, which is 55.
    ASSERT_EQ(v1.size(), 8u + 55u);
    world->dataEntryTitles = {String("kept")};
    Ref<RamFile> f = makeRef<RamFile>();
    // The file reads from this vector's memory, so it must stay alive and unchanged for as long as
    // the stream over it is used.
    const std::vector<std::uint8_t> bytes = v1.data();
    f->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, f.get());
    // The answer is false because there is no client to go on with, yet the fields have been read
    // by then, as the checks that follow show. The title set beforehand stays, since a chunk of
    // version 1 has no entries to replace it.
    EXPECT_FALSE(world->readSaveData(in, nullptr)) << "no client";
    EXPECT_EQ(world->tickCount, 40);
    EXPECT_EQ(world->random.seed, 0xABCDEF01u);
    EXPECT_EQ(world->gameClock, 123456);
    EXPECT_EQ(world->dataEntryTitles.size(), 1u) << "entries come with version 5";

    // The tag is compared exactly.
    testsupport::ByteBuilder upper;
    upper.cstr("<SGD>").cstr("5");
    const std::vector<std::uint8_t> upperBytes = upper.data();
    f->openReadOnly(upperBytes.data(), static_cast<std::int32_t>(upperBytes.size()));
    BIStream again(true, f.get());
    EXPECT_FALSE(world->readSaveData(again, &client));
}

TEST_F(SavedGameTest, theContinuationFieldsReadInlineFromVersionSixAndFromTheirOwnBlockAfterVersionFive) {
    // The 55 bytes of version 1, then 25 more: a count of 0, the three floats of the map's origin,
    // a byte and two more counts of 0. The same bytes serve for both versions in this test, so
    // only what follows them differs.
    const auto fieldsOfVersionFive = [](testsupport::ByteBuilder& b) {
        b.f32(2.5f).i32(40).i32(41).i32(7).u32(0xABCDEF01u).f32(2.8f).u64(123456).i32(0).u8(1).u16(0);
        b.f32(0.25f).f32(0.5f).u64(99).u32(0).f32(1.0f).f32(2.0f).f32(3.0f).u8(0).u32(0).u32(0);
    };
    // The 42 bytes shared by the inline form and the block: wind direction and speed, the next
    // wind change, the next relaxing of relations, the end of the countdown and the sky state, in
    // the order expectContinuation() checks them.
    const auto continuation = [](testsupport::ByteBuilder& b) {
        b.f32(0.5f).f32(0.0f).f32(-0.5f).f32(1.25f).u64(17).u64(90000).u64(600000).u16(0x21);
    };
    // Hands back two results, because a chunk can be turned down with the stream still good, while
    // damage also marks the stream as failed.
    const auto read = [this](const testsupport::ByteBuilder& b, bool& failed) {
        Ref<RamFile> f = makeRef<RamFile>();
        const std::vector<std::uint8_t> bytes = b.data();
        f->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        BIStream in(true, f.get());
        const bool answer = world->readSaveData(in, &client);
        failed = in.failed();
        return answer;
    };
    const auto expectContinuation = [this]() {
        EXPECT_EQ(world->windDirection, Vector3(0.5f, 0.0f, -0.5f));
        EXPECT_EQ(world->windSpeed, 1.25f);
        EXPECT_EQ(world->nextWindChange, 17);
        EXPECT_EQ(world->nextRelationRelax, 90000);
        EXPECT_EQ(world->countdownEnd, 600000);
        EXPECT_EQ(world->skyState, 0x21);
    };
    bool failed = false;

    // The earlier build's version 6: the fields inline, no block.
    testsupport::ByteBuilder v6;
    v6.cstr("<sgd>").cstr("6");
    fieldsOfVersionFive(v6);
    continuation(v6);
    world->losCache.entries[7] = LosEntry{1, 1};
    EXPECT_TRUE(read(v6, failed));
    EXPECT_EQ(world->tickCount, 40);
    expectContinuation();
    EXPECT_TRUE(world->losCache.entries.empty()) << "a cache of another game never answers for this one";

    // Version 5 followed by the block, the cache with it.
    world->reset();
    testsupport::ByteBuilder v5;
    v5.cstr("<sgd>").cstr("5");
    fieldsOfVersionFive(v5);
    v5.cstr("<sgc>").cstr("1");
    continuation(v5);
    // Two cache entries of 6 bytes each: a u32 key, a byte for visible and a byte for
    // computedInTick. The entry planted under key 7 must be gone after the read, which leaves
    // exactly these two.
    v5.u32(2).u32(0x00010002u).u8(1).u8(1).u32(0x00020003u).u8(0).u8(1);
    world->losCache.entries[7] = LosEntry{1, 1};
    EXPECT_TRUE(read(v5, failed));
    expectContinuation();
    ASSERT_EQ(world->losCache.entries.size(), 2u);
    EXPECT_EQ(world->losCache.entries[0x00010002u].visible, 1);
    EXPECT_EQ(world->losCache.entries[0x00020003u].visible, 0);
    EXPECT_EQ(world->losCache.entries[0x00020003u].computedInTick, 1);

    // Version 5 alone (the Part's own layout): the fields keep what they had.
    testsupport::ByteBuilder plain;
    plain.cstr("<sgd>").cstr("5");
    fieldsOfVersionFive(plain);
    // The World is not reset before this read, so the values checked next are those the block
    // before has set. The chunk says nothing about them and must not clear them, while the cache
    // is emptied all the same.
    EXPECT_TRUE(read(plain, failed));
    expectContinuation();
    EXPECT_TRUE(world->losCache.entries.empty());

    // Version 2 adds the entities' map presence, kept until the entities are read.
    Entity* crate = makeProbe(Crate::type(), Vector3(1.0f, 0.0f, 1.0f));
    const std::uint16_t slot = crate->getHandle().index;
    // One entity's presence: its slot, the near corner 40, 0, 44, the far corner 46, 8, 50, the
    // drawing offset, and the footprint as x0, z0, x1, z1. The caller chooses x1, so the same
    // helper also makes the footprints that must be refused.
    const auto presence = [slot](testsupport::ByteBuilder& b, std::int32_t footprintEnd) {
        b.u32(1).u16(slot).i32(40).i32(0).i32(44).i32(46).i32(8).i32(50).f32(-0.75f).f32(0.0f).f32(-0.75f);
        b.i32(40).i32(44).i32(footprintEnd).i32(50);
    };
    testsupport::ByteBuilder v2;
    v2.cstr("<sgd>").cstr("5");
    fieldsOfVersionFive(v2);
    v2.cstr("<sgc>").cstr("2");
    continuation(v2);
    v2.u32(0);
    presence(v2, 46);
    // The lists after the presence: two lights, one tag with its entity, and one armed trap.
    // Handles 900 and 901 belong to no entity made here; the lists must still come back just as
    // they were written, in the same order.
    v2.u32(2).u16(slot).u16(crate->getHandle().serial).u16(900).u16(1);
    v2.u32(1).u32(5).raw("crate").u16(slot).u16(crate->getHandle().serial);
    v2.u32(1).u16(901).u16(2);
    EXPECT_TRUE(read(v2, failed));
    expectContinuation();
    EXPECT_TRUE(crate->footprint.isZero()) << "applied once the entities are there";
    // Reading only keeps the presence and the lists aside, because the entities come later in a
    // saved game. This second step applies them and so has to run once the entities are in the
    // table.
    world->finishContinuation();
    EXPECT_EQ(crate->position, Integer3(40, 0, 44));
    EXPECT_EQ(crate->farCorner, Integer3(46, 8, 50));
    EXPECT_EQ(crate->drawingOffset, Vector3(-0.75f, 0.0f, -0.75f));
    EXPECT_EQ(crate->footprint, (MapFootprint{40, 44, 46, 50}));
    EXPECT_EQ(world->lights, (EntityHandleList{crate->getHandle(), EntityHandle{900, 1}})) << "the light list as saved";
    EXPECT_EQ(world->armedTraps, (EntityHandleList{EntityHandle{901, 2}}));
    EntityHandleList tagged;
    world->tagIndex.findAll(String("crate"), tagged);
    EXPECT_EQ(tagged, (EntityHandleList{crate->getHandle()}));

    // A footprint wider than any box, or turned inside out, fails the stream.
    for (const std::int32_t end : {40 + 300, 39}) {
        SCOPED_TRACE(end);
        testsupport::ByteBuilder wide;
        wide.cstr("<sgd>").cstr("5");
        fieldsOfVersionFive(wide);
        wide.cstr("<sgc>").cstr("2");
        continuation(wide);
        wide.u32(0);
        presence(wide, end);
        wide.u32(0);
        EXPECT_FALSE(read(wide, failed));
        EXPECT_TRUE(failed);
    }

    // A cache count that the block cannot hold fails the stream.
    testsupport::ByteBuilder damaged;
    damaged.cstr("<sgd>").cstr("5");
    fieldsOfVersionFive(damaged);
    damaged.cstr("<sgc>").cstr("1");
    continuation(damaged);
    // The count says 1000 entries, but the 6 bytes of a single one follow. The read must end in
    // failure and not in a cache filled with whatever comes after.
    damaged.u32(1000).u32(1).u8(1).u8(1);
    EXPECT_FALSE(read(damaged, failed));
    EXPECT_TRUE(failed);
}

TEST_F(SavedGameTest, aStateChunkOfAnyVersionAboveFiveReadsAsFiveAndTheChunksThisProgramWritesStillRead) {
    const auto fieldsOfVersionFive = [](testsupport::ByteBuilder& b) {
        b.f32(2.5f).i32(40).i32(41).i32(7).u32(0xABCDEF01u).f32(2.8f).u64(123456).i32(0).u8(1).u16(0);
        b.f32(0.25f).f32(0.5f).u64(99).u32(0).f32(1.0f).f32(2.0f).f32(3.0f).u8(1);
        // One title, "Diary", then one list of lines with the single line "day1". With real
        // entries in place, a reader that lost its position in the chunk would not find this text.
        b.u32(1).u32(5).raw("Diary").u32(1).u32(1).u32(4).raw("day1");
    };
    const auto windAndClocks = [](testsupport::ByteBuilder& b) {
        b.f32(0.5f).f32(0.0f).f32(-0.5f).f32(1.25f).u64(17).u64(90000).u64(600000).u16(0x21);
    };
    const auto serverBlock = [](testsupport::ByteBuilder& b) {
        b.cstr("<SSG>").cstr("1").f32(4.0f).f32(0.1f).f32(4.1f).i32(40).i32(41);
    };
    const std::string nextChunk(
        "<entity_file>\0"
        "4\0",
        16);
    enum class Then { server, nextChunk, nothing };
    // What follows the fields of version 5: nothing, the 42 bytes inline, the same 42 bytes with a
    // start that looks like a tag, or a block with its own tag and version. The version number
    // alone cannot tell the first three apart, since 6 occurs with each, so the reader has to
    // judge by the bytes.
    enum class Continuation { none, inlineFields, inlineFieldsSpellingATag, block };
    const struct {
        const char* name;
        const char* version;
        Continuation continuation;
        Then then;
    } cases[] = {
        {"version 5", "5", Continuation::none, Then::server},
        {"version 6", "6", Continuation::none, Then::server},
        {"version 7", "7", Continuation::none, Then::server},
        {"version 99", "99", Continuation::none, Then::server},
        {"version 6 saved without a server", "6", Continuation::none, Then::nextChunk},
        {"version 6 alone", "6", Continuation::none, Then::nothing},
        {"this program's chunk: version 5, then its block", "5", Continuation::block, Then::server},
        {"this program's chunk saved without a server", "5", Continuation::block, Then::nextChunk},
        {"an earlier build's version 6 with the fields inline", "6", Continuation::inlineFields, Then::server},
        {"an earlier build's version 6 saved without a server", "6", Continuation::inlineFields, Then::nextChunk},
        {"an earlier build's version 6 whose wind reads as a tag", "6", Continuation::inlineFieldsSpellingATag,
         Then::server},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world->reset();
        // Set to a value that no chunk here carries: 9 must still be there when the case has no
        // continuation, and 1.25 must replace it when it has one. The other values set before the
        // read serve the same end.
        world->windSpeed = 9.0f;
        world->exitGridsOn = 0;
        client.nextFrameTick = 0;
        testsupport::ByteBuilder b;
        b.cstr("<sgd>").cstr(c.version);
        fieldsOfVersionFive(b);
        if (c.continuation == Continuation::inlineFields) windAndClocks(b);
        if (c.continuation == Continuation::inlineFieldsSpellingATag) {
            // The four characters take the place of the first float of the wind direction, so the
            // length stays at 42 bytes. A reader that took any opening bracket for the start of
            // the next chunk would stop here and miss the fields.
            b.raw("<ab>").f32(0.0f).f32(-0.5f).f32(1.25f).u64(17).u64(90000).u64(600000).u16(0x21);
        }
        if (c.continuation == Continuation::block) {
            // A block of version 6, with every list it has.
            b.cstr("<sgc>").cstr("6");
            windAndClocks(b);
            b.u32(1).u32(0x00010002u).u8(1).u8(0);
            // Empty lists for the map presence, lights, tags and armed traps, in the order version
            // 2 brought them. Further on, the byte 1 switches the exit grids on and the entry 3,
            // "gone" is the one that debriefList must hold.
            b.u32(0).u32(0).u32(0).u32(0);
            b.u16(0).u16(0).u8(0).u8(1);
            b.u32(1).i32(3).u32(4).raw("gone");
            b.u32(0);
        }
        if (c.then == Then::server) serverBlock(b);
        // Taken before the next chunk's tag is added: the reader may look at that tag to decide
        // where it stands, but must leave the stream in front of it.
        const std::size_t end = b.size();
        if (c.then == Then::nextChunk) b.raw(nextChunk);

        Ref<RamFile> f = makeRef<RamFile>();
        const std::vector<std::uint8_t> bytes = b.data();
        f->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        BIStream in(true, f.get());
        EXPECT_TRUE(world->readSaveData(in, &client));
        EXPECT_FALSE(in.failed());
        EXPECT_EQ(in.tell(), static_cast<std::int32_t>(end)) << "the next chunk starts where the chunk ends";
        EXPECT_EQ(world->tickCount, 40);
        EXPECT_EQ(world->map.projection().origin(), Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_TRUE(world->map.isEncounter());
        ASSERT_EQ(world->dataEntryLines.size(), 1u);
        ASSERT_EQ(world->dataEntryLines[0].size(), 1u);
        EXPECT_STREQ(world->dataEntryLines[0][0].c_str(), "day1");
        // The client's next frame tick moves to 41 in the cases where the server block follows; in
        // the others it must keep the 0 set above.
        EXPECT_EQ(client.nextFrameTick, c.then == Then::server ? 41 : 0);
        EXPECT_EQ(world->windSpeed, c.continuation == Continuation::none ? 9.0f : 1.25f);
        EXPECT_EQ(world->countdownEnd, c.continuation == Continuation::none ? 0 : 600000);
        EXPECT_EQ(world->exitGridsOn, c.continuation == Continuation::block ? 1 : 0);
        EXPECT_EQ(world->debriefList.size(), c.continuation == Continuation::block ? 1u : 0u);
    }
}

TEST_F(SavedGameTest, aStateChunkWhoseClockOrCountsNoGameReachesIsDamagedAndLeavesTheWorldAsItWas) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // One tick past the last that can be counted. The rows of the table use it to try the border
    // from both sides: the last tick itself is refused, because no tick could run from it, and the
    // one before it is accepted.
    const std::int32_t past = World::kLastTickCount + 1;
    const float pastTime = static_cast<float>(past) * 0.07f;
    // The first row holds values that fit together, and the others bend them to try one rule each.
    // The next tick time belongs to the tick at 0.07 seconds each: tick 40 gives 2.8, so 2.835,
    // half a tick on, is accepted and 2.94, two ticks on, is not. The last update may lie before
    // clock 0, as in the row with 123456 less 3600000.
    const struct {
        const char* name;
        float accumulator;
        std::int32_t tick;
        std::int32_t frame;
        float nextTick;
        std::int64_t clock;
        std::int64_t lastUpdate;
        bool reads;
    } cases[] = {
        {"a game's values", 2.5f, 40, 41, 2.8f, 123456, 99, true},
        {"the clock at the last date shown", 2.5f, 40, 41, 2.8f, GameTime::kLatestClockMs, 99, true},
        {"the clock past it", 2.5f, 40, 41, 2.8f, GameTime::kLatestClockMs + 1, 99, false},
        {"the largest clock", 2.5f, 40, 41, 2.8f, std::numeric_limits<std::int64_t>::max(), 99, false},
        {"a clock below 0", 2.5f, 40, 41, 2.8f, -1, 99, false},
        {"a tick below 0", 2.5f, -1, 41, 2.8f, 123456, 99, false},
        {"a tick past the last, its time with it", 2.5f, past, 41, pastTime, 123456, 99, false},
        {"a tick at the last, where no tick runs", 2.5f, past - 1, 41, static_cast<float>(past - 1) * 0.07f, 123456, 99,
         false},
        {"a tick just before the last", 2.5f, past - 2, 41, static_cast<float>(past - 2) * 0.07f, 123456, 99, true},
        {"a frame below 0", 2.5f, 40, std::numeric_limits<std::int32_t>::min(), 2.8f, 123456, 99, false},
        {"a frame at the int's most", 2.5f, 40, std::numeric_limits<std::int32_t>::max(), 2.8f, 123456, 99, false},
        {"no next tick time", 2.5f, 40, 41, nan, 123456, 99, false},
        {"the next tick time half a tick on", 2.5f, 40, 41, 2.835f, 123456, 99, true},
        {"the next tick time two ticks on", 2.5f, 40, 41, 2.94f, 123456, 99, false},
        {"the next tick time at the float's least", 2.5f, 40, 41, -std::numeric_limits<float>::max(), 123456, 99,
         false},
        {"an endless accumulator", infinity, 40, 41, 2.8f, 123456, 99, false},
        {"the last update a period before the clock", 2.5f, 40, 41, 2.8f, 123456, 123456 - 3600000, true},
        {"the last update at its least", 2.5f, 40, 41, 2.8f, 123456, std::numeric_limits<std::int64_t>::min(), false},
        {"the last update at its most", 2.5f, 40, 41, 2.8f, 123456, std::numeric_limits<std::int64_t>::max(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world->reset();
        const std::int64_t clockBefore = world->gameClock;
        testsupport::ByteBuilder b;
        b.cstr("<sgd>").cstr("5");
        b.f32(c.accumulator).i32(c.tick).i32(c.frame).i32(7).u32(0xABCDEF01u).f32(c.nextTick);
        // The cast keeps the bits of a negative number, so a clock of -1 goes out as eight bytes
        // of 0xFF and must be read back as -1 to be refused.
        b.u64(static_cast<std::uint64_t>(c.clock)).i32(0).u8(1).u16(0);
        b.f32(0.25f).f32(0.5f).u64(static_cast<std::uint64_t>(c.lastUpdate)).u32(0).f32(1.0f).f32(2.0f).f32(3.0f);
        b.u8(1).u32(0).u32(0);
        b.cstr("<SSG>").cstr("1").f32(4.0f).f32(0.1f).f32(4.1f).i32(40).i32(41);
        Ref<RamFile> f = makeRef<RamFile>();
        const std::vector<std::uint8_t> bytes = b.data();
        f->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        BIStream in(true, f.get());
        EXPECT_EQ(world->readSaveData(in, &client), c.reads);
        EXPECT_EQ(in.failed(), !c.reads);
        // For a refused chunk the World must look as it did after the reset. The values therefore
        // have to be checked before the first of them is stored, as a check made halfway would
        // leave a mixture of two games.
        if (c.reads) continue;
        EXPECT_EQ(world->gameClock, clockBefore) << "a refused chunk leaves nothing of itself";
        EXPECT_EQ(world->tickCount, 0);
        EXPECT_EQ(world->frameCount, 0);
    }
}

TEST_F(SavedGameTest, theClockStopsAtTheLastDateAndTheGameSavedThereReadsBack) {
    start("m.mis");
    runTo(*world, client, server, 12);
    // With 50 ms left and 70 ms to a tick, the next tick would carry the clock 20 ms past the
    // limit. It must stop at the limit and stay there for the remaining ticks up to 20.
    world->gameClock = GameTime::kLatestClockMs - 50;
    runTo(*world, client, server, 20);
    EXPECT_EQ(world->gameClock, GameTime::kLatestClockMs);
    SaveHeader header;
    ASSERT_TRUE(world->save(String("last.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    world->reset();
    // Loaded without start(), so the time of day is not set up again and the clock checked below
    // is the one the load itself has left.
    client.resetSession();
    ASSERT_EQ(loadError("last.sav", true, &client), "");
    EXPECT_EQ(world->gameClock, GameTime::kLatestClockMs);
}

TEST_F(SavedGameTest, aSavedGameWhoseStateChunkCarriesAnyVersionAboveFiveLoadsWhole) {
    start("m.mis");
    runTo(*world, client, server, 12);
    Client lone;
    lone.started = true;
    SaveHeader header;
    ASSERT_TRUE(world->save(String("server.sav"), nullptr, &header, &client));
    ASSERT_TRUE(world->save(String("alone.sav"), nullptr, &header, &lone));
    const std::int32_t entities = world->countEntities();
    const std::uint32_t seed = world->random.seed;
    // Makes sure there are entities to lose: with none in the game, the equal counts at the end
    // would say nothing.
    ASSERT_GT(entities, 0);

    // The same saved game with its state chunk laid out at another version
    // and without the continuation block, as another writer would save it.
    const auto asVersion = [this](const std::string& saved, const std::string& version) {
        const std::string file = this->file(saved);
        std::string body = missiontest::bodyOf(file);
        const std::size_t block = body.find(std::string("<sgc>\0", 6));
        // The block has no end mark of its own here, so the cut runs to whatever comes next: the
        // server block if the game was saved with one, otherwise the entities. Both searches begin
        // at the block, so an earlier match cannot be taken.
        std::size_t end = body.find(std::string("<SSG>\0", 6), block);
        if (end == std::string::npos) end = body.find(std::string("<entity_file>\0", 14), block);
        EXPECT_NE(block, std::string::npos);
        EXPECT_NE(end, std::string::npos);
        body.erase(block, end - block);
        body = missiontest::replaced(body,
                                     std::string("<sgd>\0"
                                                 "5\0",
                                                 8),
                                     std::string("<sgd>\0", 6) + version + std::string(1, '\0'));
        return missiontest::containerOf(body, 70, file.substr(0, missiontest::worldAt(file)));
    };
    const struct {
        const char* saved;
        const char* version;
    } cases[] = {
        {"server.sav", nullptr}, {"alone.sav", nullptr}, {"server.sav", "5"},  {"server.sav", "6"},
        {"alone.sav", "6"},      {"server.sav", "7"},    {"server.sav", "99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.saved) + " " + (c.version != nullptr ? c.version : "as saved"));
        missiongen::removeAllEntities(*world);
        world->reset();
        // A case without a version loads the file just as it was saved, block included; the others
        // load the rewritten copy, whose name is used again by each of them.
        const std::string name = c.version != nullptr ? "rewritten.sav" : c.saved;
        if (c.version != nullptr) put(name, asVersion(c.saved, c.version));
        client.resetSession();
        ASSERT_EQ(loadError(name, true, &client), "");
        EXPECT_EQ(world->tickCount, 12);
        EXPECT_EQ(world->random.seed, seed);
        EXPECT_EQ(world->countEntities(), entities);
    }
}

// Trigger properties: the registry by class name, the stored records, deep
// copies, and the run-time steps every action shares.

#include <gtest/gtest.h>

#include <memory>

#include "engine/file/StringFile.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityStream.h"
#include "game/world/tests/WorldFixture.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"
#include "tests/support/WarningCapture.h"

namespace {

/// An action with fields of several kinds and a scripted finish.
class CountAction : public TriggerAction {
public:
    // The base call comes first so that the run-time fields every action has, such as started,
    // nextTick and the blocking flag, travel in the same record. The defaults passed here have to
    // match the member initialisers below: a field at its default adds no record, and the
    // empty-block test relies on a fresh object having none.
    void describeFields(EntityStream& stream) override {
        TriggerAction::describeFields(stream);
        stream.transferInt("Amount", amount, 3, KindInt, 2);
        stream.transferText("Label", label, "none", 2);
        stream.transferQualifiedNumber("Check", check, QualifiedNumber{}, KindQualifiedNumber, 2);
        stream.transferPlayer("Who", who, PlayerSelection{}, KindPlayer, 2);
    }
    String getName() override { return String("Count Things"); }
    // Returns a new object at its defaults, not a copy of this one, and the caller owns it.
    // Carrying the field values over is the job of cloneTriggerProperty.
    TriggerProperty* clone() override { return new CountAction(); }
    void start() override { ++starts; }
    float pollInterval() override { return interval; }
    // The counter lets a test tell a step() that really polled from one that answered out of the
    // stored finished flag.
    bool isFinished() override {
        ++polls;
        return done;
    }

    std::int32_t amount = 3;
    String label = "none";
    QualifiedNumber check;
    PlayerSelection who;
    float interval = 0.0f;
    bool done = true;
    int starts = 0;
    int polls = 0;
};

/// An action with the values always written (quantity type, set modifier).
class ModifierAction : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override {
        TriggerAction::describeFields(stream);
        stream.transferQuantityType("What", what, QuantityType{}, 2);
        stream.transferSetModifier("By", by, StatModifier{}, 2);
    }
    String getName() override { return String("Modify"); }
    TriggerProperty* clone() override { return new ModifierAction(); }

    QuantityType what;
    StatModifier by;
};

class FlagCondition : public TriggerCondition {
public:
    // Unlike the actions above, this does not call the base version, so the record can hold
    // nothing but the flag.
    void describeFields(EntityStream& stream) override { stream.transferBool("Flag", flag, false, KindBool, 2); }
    String getName() override { return String("Flag Set"); }
    TriggerProperty* clone() override { return new FlagCondition(); }
    bool test() override { return flag; }

    bool flag = false;
};

class TriggerPropertyTest : public testing::Test {
protected:
    // The registry outlives a single test, so it is emptied before the prototypes go in and again
    // in the destructor. The prototypes are handed over here and the fixture never deletes them.
    TriggerPropertyTest() {
        clearTriggerPropertyRegistry();
        registerTriggerProperty(new CountAction());
        registerTriggerProperty(new ModifierAction());
        registerTriggerProperty(new FlagCondition());
    }
    ~TriggerPropertyTest() override { clearTriggerPropertyRegistry(); }

    /// The records written one after another, then read back in order.
    std::vector<std::unique_ptr<TriggerProperty>> roundTrip(std::vector<TriggerProperty*> written,
                                                            std::int32_t* bytes = nullptr) {
        Ref<StringFile> file = makeRef<StringFile>();
        {
            // The inner scope ends the writer before the size is taken and the file is rewound for
            // reading.
            BOStream out(true, file.get());
            for (TriggerProperty* p : written) EXPECT_TRUE(writeTriggerProperty(out, *p));
            // A reader that takes too few or too many bytes for the last record would not find
            // this value afterwards.
            out.writeUInt(0xC0FFEEu);
        }
        // The count includes the four bytes of the marker, which callers have to add to their
        // expected size.
        if (bytes != nullptr) *bytes = file->size();
        file->seek(0);
        BIStream in(true, file.get());
        std::vector<std::unique_ptr<TriggerProperty>> read;
        // A record of an unknown class yields null, which is still stored, so index i of the
        // result always belongs to written[i].
        for (std::size_t i = 0; i < written.size(); ++i) read.emplace_back(readTriggerProperty(in));
        std::uint32_t marker = 0;
        in.readUInt(marker);
        EXPECT_EQ(marker, 0xC0FFEEu) << "the next record starts in the right place";
        return read;
    }

    // As a member, the world exists before the constructor body registers anything and is
    // destroyed only after the destructor body has cleared the registry.
    worldtest::ScopedWorld world;
};

TEST_F(TriggerPropertyTest, aPropertyAtItsDefaultsIsAnEmptyBlockAndReadsBackEqual) {
    CountAction fresh;
    std::int32_t bytes = 0;
    auto read = roundTrip({&fresh}, &bytes);
    // Class name (4 + 12), a block without field records, the marker.
    Ref<StringFile> block = makeRef<StringFile>();
    BOStream out(true, block.get());
    ASSERT_TRUE(fresh.writeStream(out, false));
    Ref<StringFile> empty = makeRef<StringFile>();
    BOStream emptyOut(true, empty.get());
    // A struct that describes no fields supplies the reference bytes, so the test does not have to
    // spell out the block format.
    EntityStreamStruct fieldless;
    ASSERT_TRUE(fieldless.writeStream(emptyOut, false));
    // The lengths are passed explicitly because the block is binary: built from c_str() alone, the
    // strings would end at the first zero byte.
    EXPECT_EQ(std::string(block->text().c_str(), block->text().length()),
              std::string(empty->text().c_str(), empty->text().length()));
    EXPECT_EQ(bytes, 16 + block->size() + 4);

    auto* copy = dynamic_cast<CountAction*>(read[0].get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->amount, 3);
    EXPECT_STREQ(copy->label.c_str(), "none");
}

TEST_F(TriggerPropertyTest, editedFieldsAndAlwaysWrittenKindsReadBackEqual) {
    CountAction edited;
    edited.amount = -7;
    edited.label = "gate";
    edited.check = QualifiedNumber{2, 4, 9};
    edited.who = PlayerSelection{3, 2};
    // These two belong to the base class and read back only because CountAction::describeFields
    // calls the base version.
    edited.started = true;
    edited.nextTick = 12.5f;
    ModifierAction modifier;
    FlagCondition flag;
    flag.flag = true;
    // The modifier stays at its defaults and sits in the middle, so a misread of its
    // always-written values would also shift the flag record behind it.
    auto read = roundTrip({&edited, &modifier, &flag});
    auto* a = dynamic_cast<CountAction*>(read[0].get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->amount, -7);
    EXPECT_STREQ(a->label.c_str(), "gate");
    EXPECT_EQ(a->check, (QualifiedNumber{2, 4, 9}));
    EXPECT_EQ(a->who, (PlayerSelection{3, 2}));
    EXPECT_TRUE(a->started);
    EXPECT_FALSE(a->finished);
    EXPECT_EQ(a->nextTick, 12.5f);
    auto* m = dynamic_cast<ModifierAction*>(read[1].get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->what, QuantityType{});
    EXPECT_EQ(m->by, StatModifier{});
    auto* f = dynamic_cast<FlagCondition*>(read[2].get());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->flag);
}

TEST_F(TriggerPropertyTest, unknownClassesAreSkippedWithOneWarningEach) {
    /// A class the reader does not know, and one known only in another letter case.
    class Stranger : public CountAction {
    public:
        explicit Stranger(const char* name) : name_(name) {}
        // The record is written under whatever getName() returns, so overriding it is enough to
        // produce a class name the registry lacks.
        String getName() override { return String(name_); }

    private:
        const char* name_;
    };
    testsupport::WarningCapture warnings;
    Stranger unknown("Teleport Everyone");
    // Values off their defaults give the skipped block real field records to jump over.
    unknown.amount = 11;
    unknown.label = "far";
    Stranger otherCase("count things");
    otherCase.amount = 12;
    // A known record after the two unknown ones shows that skipping stopped at the right byte.
    FlagCondition after;
    after.flag = true;
    auto read = roundTrip({&unknown, &otherCase, &after});
    EXPECT_EQ(read[0], nullptr);
    EXPECT_EQ(read[1], nullptr);
    auto* f = dynamic_cast<FlagCondition*>(read[2].get());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->flag);
    EXPECT_EQ(warnings.lines().size(), 2u);
    EXPECT_TRUE(warnings.contains("Teleport Everyone"));
    EXPECT_TRUE(warnings.contains("count things"));
}

TEST_F(TriggerPropertyTest, anUnknownClassIsSkippedEvenWithAnEmptyRegistry) {
    FlagCondition flag;
    flag.flag = true;
    FlagCondition second;
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        writeTriggerProperty(out, flag);
        writeTriggerProperty(out, second);
    }
    // Emptied between writing and reading, so both names are unknown by the time they are looked
    // up. The first record carries a field and the second is at its defaults, which covers
    // skipping a filled and an empty block.
    clearTriggerPropertyRegistry();
    testsupport::WarningCapture warnings;
    file->seek(0);
    BIStream in(true, file.get());
    EXPECT_EQ(readTriggerProperty(in), nullptr);
    EXPECT_EQ(readTriggerProperty(in), nullptr);
    // Skipping an unknown class is not a stream error, so the caller can go on reading.
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(warnings.lines().size(), 2u);
}

TEST_F(TriggerPropertyTest, clonesAreFreshAndDeepCopiesEqualAndIndependent) {
    for (const auto& prototype : triggerPropertyRegistry()) {
        std::unique_ptr<TriggerProperty> fresh(prototype->clone());
        ASSERT_NE(fresh, nullptr);
        EXPECT_STREQ(fresh->getName().c_str(), prototype->getName().c_str());
        // typeid on the dereferenced pointers compares the dynamic types, so a subclass that
        // inherited its parent's clone() would be caught here.
        EXPECT_EQ(typeid(*fresh), typeid(*prototype));
    }
    CountAction edited;
    edited.amount = 40;
    edited.label = "copy me";
    edited.finished = true;
    edited.blocking = true;
    std::unique_ptr<TriggerProperty> copy(cloneTriggerProperty(edited));
    auto* c = dynamic_cast<CountAction*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->amount, 40);
    EXPECT_STREQ(c->label.c_str(), "copy me");
    EXPECT_TRUE(c->finished);
    EXPECT_TRUE(c->isBlocking());
    c->amount = 1;
    c->label = "changed";
    EXPECT_EQ(edited.amount, 40);
    EXPECT_STREQ(edited.label.c_str(), "copy me");
    // A property without a factory has no copy.
    TriggerProperty bare;
    // The null result tells callers that a copy may not exist, so they must check it.
    EXPECT_EQ(cloneTriggerProperty(bare), nullptr);
}

TEST_F(TriggerPropertyTest, anActionNeverFinishesInTheStepThatStartsIt) {
    CountAction action;
    world->nextTickTime = 10.0f;
    EXPECT_FALSE(action.step());
    // The clock still stands at 10.0, so this second step neither starts the action again nor
    // polls it.
    EXPECT_FALSE(action.step());
    EXPECT_EQ(action.starts, 1);
    EXPECT_EQ(action.polls, 0);
    world->nextTickTime = 10.07f;
    EXPECT_TRUE(action.step());
    EXPECT_EQ(action.polls, 1);
    // Once finished, step() keeps answering true from the stored flag, and the poll count stays at
    // 1.
    EXPECT_TRUE(action.step());
    EXPECT_EQ(action.polls, 1);

    // Polled again only once the interval has passed.
    CountAction slow;
    slow.done = false;
    slow.interval = 1.0f;
    world->nextTickTime = 20.0f;
    EXPECT_FALSE(slow.step());
    world->nextTickTime = 20.07f;
    EXPECT_FALSE(slow.step());
    EXPECT_EQ(slow.polls, 1);
    // The last poll was at 20.07 with an interval of 1.0, so 21.0 is still too early (0.93 later)
    // while 21.1 is late enough (1.03 later).
    world->nextTickTime = 21.0f;
    EXPECT_FALSE(slow.step());
    EXPECT_EQ(slow.polls, 1);
    slow.done = true;
    world->nextTickTime = 21.1f;
    EXPECT_TRUE(slow.step());
    EXPECT_EQ(slow.polls, 2);

    // reset starts it over.
    slow.reset();
    EXPECT_FALSE(slow.started);
    EXPECT_EQ(slow.nextTick, 0.0f);
    // done is still true here, yet the step returns false, because after a reset it starts the
    // action again instead of polling it.
    EXPECT_FALSE(slow.step());
    EXPECT_EQ(slow.starts, 2);
}

TEST_F(TriggerPropertyTest, blockingDecidesWhetherTheNextActionMayRun) {
    CountAction action;
    action.done = false;
    // Blocking is off by default, so an unfinished action does not hold up the next one.
    EXPECT_TRUE(action.allowsNext());
    action.setBlocking(true);
    EXPECT_TRUE(action.isBlocking());
    world->nextTickTime = 1.0f;
    action.step();
    EXPECT_FALSE(action.allowsNext());
    action.done = true;
    world->nextTickTime = 2.0f;
    EXPECT_TRUE(action.step());
    EXPECT_TRUE(action.allowsNext());
    action.reset();
    EXPECT_TRUE(action.isBlocking()) << "reset keeps the blocking flag";
    // reset cleared the finished state but not the blocking flag, so the action holds up its
    // successor again.
    EXPECT_FALSE(action.allowsNext());
}

TEST_F(TriggerPropertyTest, anActionThatLeavesTheMissionFromStartStopsThere) {
    class Leaver : public CountAction {
    public:
        // Sets the abort flag from inside start(), as leaving the mission would. step() then
        // returns false without marking the action started.
        void start() override { theWorld->triggers.aborted = true; }
    };
    Leaver action;
    world->nextTickTime = 5.0f;
    EXPECT_FALSE(action.step());
    EXPECT_FALSE(action.started);
    // Cleared again so that the fixture's world is not torn down in the aborted state.
    world->triggers.aborted = false;
}

TEST_F(TriggerPropertyTest, conditionsStepTrueAndNeverBlock) {
    FlagCondition condition;
    EXPECT_FALSE(condition.isAction());
    // step() returns true although the flag is false: the outcome of a condition comes from
    // test(), not from step().
    EXPECT_TRUE(condition.step());
    EXPECT_TRUE(condition.allowsNext());
    EXPECT_FALSE(condition.isBlocking());
    // A condition ignores the request, so callers may set blocking on any property without asking
    // its kind first.
    condition.setBlocking(true);
    EXPECT_FALSE(condition.isBlocking());
    EXPECT_FALSE(condition.test());
    condition.flag = true;
    EXPECT_TRUE(condition.test());
    TriggerProperty base;
    EXPECT_STREQ(base.getName().c_str(), "no name");
    EXPECT_STREQ(base.getDescription().c_str(), "no description");
    EXPECT_TRUE(CountAction().isAction());
}

}  // namespace

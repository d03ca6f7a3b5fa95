// The number keypads as the player uses them: typed digits, the keys, done
// and cancel, and what the ask functions make of the number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "common/tests/WidgetFixture.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/FontManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WButton.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/net/Client.h"
#include "game/net/NetCommand.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "platform/sound/Sound.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/gui/LayoutCheck.h"

namespace {

using widgettest::solidZar;

/// A stack or a mine whose answers the test sets.
class PadItem : public worldtest::TestUnit {
public:
    std::int32_t getCount() override { return count; }
    std::int32_t getNLCount() override { return nonLootable; }
    bool isTrap() override { return trap; }
    bool isTimerTrap() override { return timerMine; }
    bool isTriggerTrap() override { return triggerMine; }

    // By default this is a single ordinary item. In the tests an armed mine is one with trap set
    // and timerMine or triggerMine false, as those two mark a mine that can still be set.
    std::int32_t count = 1;
    std::int32_t nonLootable = 0;
    bool trap = false, timerMine = false, triggerMine = false;
};

// Names the three keypads for open, which builds the dialog for each kind.
enum class PadKind { Move, Timer, Frequency };

/// A file of the starter data tree, empty when it is missing.
std::string starter(const char* name) {
    // Binary mode keeps the bytes unchanged, which the font files need.
    std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives the keypads all they touch: pictures from memory, a click sound on disk, interface texts,
// a world with players and a client whose command queue can be read. Tests either open a keypad
// directly and type into it, or call an ask function, which runs its own loop while a queued step
// plays the user.
class NumberEntryTest : public dialogtest::DialogTest {
public:
    NumberEntryTest() {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        // Images are served from memory, whereas the sound further down is a real file found
        // through the search path.
        imageFormatManager().setFileOpener(files.opener());
        files.set("gui/back/multi-take.zar", solidZar(Point(320, 250), Color(30, 30, 30, 255)));
        files.set("gui/btn/roundsm_up.zar", solidZar(Point(30, 30), Color(0, 0, 90, 255)));
        files.set("gui/btn/roundsm_dn.zar", solidZar(Point(30, 30), Color(0, 0, 120, 255)));
        files.set("gui/btn/roundlg_up.zar", solidZar(Point(60, 25), Color(0, 90, 0, 255)));
        files.set("gui/btn/roundlg_dn.zar", solidZar(Point(60, 25), Color(0, 120, 0, 255)));
        // Eleven pictures, numbered 0 to 10, for the small buttons.
        for (int v = 0; v < 11; ++v)
            files.set("gui/btn/small/" + std::to_string(v) + ".zar", solidZar(Point(80, 20), Color(0, 0, 90, 255)));
        // Written under the very name the keypads play, so that lastSound can compare against that
        // constant.
        sounds.write(WNumberPad::kClickSound, testsupport::pcmWav(1, 22050, 2205));
        fileManager().setSearchPath(String(sounds.path().c_str()));
        soundCache().clear();
        platform::headlessSound().reset();
        soundManager().setStartsForTests(true);
        soundManager().init();
        Language::resetForTests();
        // Each text is its own key, so press can find a button by the key of its label.
        for (const char* key : {"misc_moveItems", "misc_setTimer", "misc_setFrequency", "calc_clear", "genericGui_all",
                                "genericGui_done", "genericGui_cancel"})
            Language::interfaceTexts.insert(String(key), String(key));
        // Players 0 to 2 exist. The actor belongs to player 1, which leaves player 2 free to own a
        // mine in the frequency test.
        worldtest::makePlayers(*world, 3);
        client.started = true;
        actor = worldtest::TestUnit::create(Vector3(10.0f, 0.0f, 10.0f));
        actor->playerIndex = 1;
    }
    // Windows still open are deleted first, while the managers they rely on are still set up.
    // Deleting a child takes it out of the list, which is what ends the loop.
    ~NumberEntryTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        Language::resetForTests();
        soundManager().uninit();
        soundManager().setStartsForTests(false);
        soundCache().clear();
        platform::headlessSound().reset();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    // Creates an item on the map beside the actor and lets the caller set its answers before any
    // dialog sees it.
    PadItem* item(std::function<void(PadItem&)> setUp) {
        auto* made = worldtest::TestUnit::create<PadItem>(Vector3(11.0f, 0.0f, 10.0f));
        made->actor = false;
        setUp(*made);
        return made;
    }
    /// A stale handle: the slot's serial moved on.
    static EntityHandle stale(Entity* entity) {
        // The cast lets the serial wrap from 65535 to 0, which still differs from the live one.
        return EntityHandle{entity->getHandle().index, static_cast<std::uint16_t>(entity->getHandle().serial + 1)};
    }
    /// The keypad open on top, if any.
    WNumberPad* pad() const { return dynamic_cast<WNumberPad*>(manager.topModal()); }
    WNumberPad* open(PadKind kind, EntityHandle handle, std::int32_t maximum = 12) {
        const Point centre(manager.width() / 2, manager.height() / 2);
        switch (kind) {
            case PadKind::Move:
                // The number is passed twice. With 12 the display starts at 00012 and the all key
                // fills in 12.
                return new WMoveStackInput(&manager, centre, handle, maximum, maximum);
            case PadKind::Timer:
                return new WQELTimer(&manager, centre, handle);
            case PadKind::Frequency:
                return new WQELFrequency(&manager, centre, handle);
        }
        return nullptr;
    }
    /// What the dialog's display reads: "1:30" for the timer, the padded number else.
    static std::string shown(WNumberPad* dialog) {
        // A keypad that is neither timer nor move is taken for the frequency one without a check,
        // so a new kind needs its own branch here.
        if (auto* timer = dynamic_cast<WQELTimer*>(dialog))
            return std::string(timer->minutes->valueText().c_str()) + ":" + timer->secondsShown->valueText().c_str();
        if (auto* move = dynamic_cast<WMoveStackInput*>(dialog)) return move->spinner->valueText().c_str();
        return static_cast<WQELFrequency*>(dialog)->spinner->valueText().c_str();
    }
    /// Types the characters on the keyboard of the top keypad: digits and ".",
    /// 'b' for back, 'A' for the all key.
    void type(const std::string& keys) {
        // Other characters go out as their own code, so "\n" is code 10, the return key, and
        // "\x0b" is code 11, escape. That is how a string can also close the dialog.
        for (char c : keys) {
            if (c == 'b')
                key(WNumberPad::kBackKey);
            else if (c == 'A')
                key(WNumberPad::kAllKey, 'a');
            else
                key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
        }
    }
    /// Clicks the top keypad's buttons by their labels.
    void press(std::initializer_list<const char*> labels) {
        // Each label is looked up in the keypad open at that moment, so one that closes it must
        // come last.
        for (const char* label : labels) {
            WWindow* found = nullptr;
            for (WWindow* child = pad()->firstChild(); child != nullptr; child = child->next()) {
                // The keypads mix two button classes: one keeps its label in a caption, which may
                // be null, the other in the button itself.
                if (auto* qel = dynamic_cast<WQELButton*>(child)) {
                    if (qel->caption() != nullptr && qel->caption()->text() == label) found = child;
                } else if (auto* button = dynamic_cast<WButton*>(child);
                           button != nullptr && button->label() == label) {
                    found = child;
                }
            }
            ASSERT_NE(found, nullptr) << label;
            click(found);
        }
    }
    // Gives the file name of the voice it finds, or an empty string when there is none, so silence
    // compares unequal to the click.
    std::string lastSound() const {
        const Voice* voice = soundManager().findVoice(-1);
        return voice != nullptr ? std::string(voice->fileName.c_str()) : std::string();
    }
    /// The commands queued since the last look.
    std::vector<NetCommand> queuedSince() {
        // Copies what lies behind the mark in seen, then moves the mark to the end: after one
        // command seen is 1, and the next call starts at index 1. This relies on the queue growing
        // and not being emptied between calls.
        const std::vector<NetCommand>& all = client.commandQueue();
        std::vector<NetCommand> out(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        return out;
    }
    // Reduces the commands to their codes, so that count, order and kind are compared in a single
    // check.
    static std::vector<std::uint8_t> opcodes(const std::vector<NetCommand>& commands) {
        std::vector<std::uint8_t> out;
        for (const NetCommand& command : commands) out.push_back(command.opcode);
        return out;
    }
    /// The starter data's font file as the font of the key, its interface
    /// texts in place of the test's own.
    Font* starterFontAndTexts(const char* key, const char* file) {
        files.set(file, starter(file));
        // Fonts already loaded are dropped first, so that the key gets the font of this file. The
        // caller later unsets the style's pointer and clears the manager again.
        fontManager().clear();
        Language::interfaceTexts = Dictionary();
        EXPECT_TRUE(Language::interfaceTexts.parse(starter("locale/gui/gui_text.txt").c_str(), String("gui_text.txt")));
        return fontManager().getFont(String(key), 0, String(file));
    }
    std::size_t seen = 0;

    testsupport::MemoryFiles files;
    testsupport::TempDir sounds;
    worldtest::ScopedWorld world;
    Client client;
    worldtest::TestUnit* actor = nullptr;
};

// A new digit pushes the earlier ones left and the display keeps as many as it has places. The
// timer has one place for minutes and two for seconds, so 1, 2, 3, 4 reads 2:34, and as seconds
// may pass 59, 9, 9 reads 0:99.
TEST_F(NumberEntryTest, typedDigitsReplaceThePresetAndEachKeypadKeepsItsLastDigits) {
    struct Case {
        const char* label;
        PadKind kind;
        const char* keys;
        const char* shows;
    } const cases[] = {
        {"move: the preset", PadKind::Move, "", "00012"},
        {"move: the first digit replaces the preset", PadKind::Move, "75", "00075"},
        {"move: a sixth digit keeps the last five", PadKind::Move, "123456", "23456"},
        {"move: back drops the last digit", PadKind::Move, "123b", "00012"},
        {"move: A fills the movable count", PadKind::Move, "5A", "00012"},
        {"move: '.' clears, digits then append", PadKind::Move, ".7", "00007"},
        {"timer: one minute at first", PadKind::Timer, "", "1:00"},
        {"timer: 1, 3, 0", PadKind::Timer, "130", "1:30"},
        {"timer: 9, 9", PadKind::Timer, "99", "0:99"},
        {"timer: a fourth digit keeps the last three", PadKind::Timer, "1234", "2:34"},
        {"timer: back does nothing", PadKind::Timer, "13b", "0:13"},
        {"timer: A does nothing", PadKind::Timer, "1A", "0:01"},
        {"timer: '.' clears", PadKind::Timer, ".", "0:00"},
        {"frequency: a fourth digit keeps the last three", PadKind::Frequency, "1234", "234"},
        {"frequency: back drops the last digit", PadKind::Frequency, "12b", "001"},
        {"frequency: '.' clears", PadKind::Frequency, "5.", "000"},
    };
    PadItem* stack = item([](PadItem& i) { i.count = 12; });
    for (const Case& c : cases) {
        WNumberPad* dialog = open(c.kind, stack->getHandle());
        type(c.keys);
        EXPECT_EQ(shown(dialog), c.shows) << c.label;
        // The dialog is still a child of the manager, so none of the keys closed it.
        EXPECT_EQ(dialog->parent(), &manager) << c.label << ": no key but the closing ones closes";
        delete dialog;
    }
}

// Runs each key in a real modal loop and looks at two things: whether the click sound played and
// how the dialog ended.
TEST_F(NumberEntryTest, closingKeysCloseWithoutTheClickAndEveryOtherKeyClicksOrIsSwallowed) {
    struct Case {
        const char* label;
        PadKind kind;
        std::uint8_t code;
        std::uint8_t character;
        bool clicks;
        std::int32_t closesWith;  ///< 0: stays open
    } const cases[] = {
        {"return", PadKind::Move, WNumberPad::kReturnKey, 0, false, WNumberPad::kOk},
        {"keypad enter", PadKind::Timer, WNumberPad::kKeypadEnterKey, 0, false, WNumberPad::kOk},
        {"escape", PadKind::Frequency, WNumberPad::kEscapeKey, 0, false, WNumberPad::kCancel},
        {"a digit", PadKind::Move, '4', '4', true, 0},
        {"'.'", PadKind::Timer, '.', '.', true, 0},
        {"back in the move keypad", PadKind::Move, WNumberPad::kBackKey, 0, true, 0},
        {"back in the frequency keypad", PadKind::Frequency, WNumberPad::kBackKey, 0, true, 0},
        {"back in the timer does nothing", PadKind::Timer, WNumberPad::kBackKey, 0, false, 0},
        {"A in the move keypad", PadKind::Move, WNumberPad::kAllKey, 'a', true, 0},
        {"A elsewhere does nothing", PadKind::Frequency, WNumberPad::kAllKey, 'a', false, 0},
        {"a letter does nothing", PadKind::Move, 'Q', 'q', false, 0},
    };
    PadItem* stack = item([](PadItem& i) { i.count = 12; });
    for (const Case& c : cases) {
        WNumberPad* dialog = open(c.kind, stack->getHandle());
        // Taken before the loop runs, because the result is read after the dialog has closed.
        const auto outcome = dialog->outcome();
        // Frees the voices of the case before, so that a click found later belongs to this key.
        soundManager().freeVoice(-1);
        then([&] { key(c.code, c.character); });
        then([&] {
            // A dialog still open after the key is closed with a value no key produces, which
            // tells staying open from a cancel. If the key did close it, pad no longer returns it
            // and the step does nothing.
            if (dialog == pad()) dialog->tryClose(WNumberPad::kCancel + 1);
        });
        dialog->execute();
        EXPECT_EQ(lastSound() == WNumberPad::kClickSound, c.clicks) << c.label;
        EXPECT_EQ(outcome->result, c.closesWith != 0 ? c.closesWith : WNumberPad::kCancel + 1) << c.label;
        // A step may be left over and would otherwise run in the next case's loop.
        loop.script.clear();
        manager.flushDeletes();
    }
}

// The movable count is what is held less what is not lootable, and not below zero: 12 less 2 gives
// 10, 2 less 5 gives 0. Unforced, the question comes for more than one, and the answer is held
// between 1 and that count. Forced, it is asked even for one item and the typed number stands, 0
// or 75 of 12 included.
TEST_F(NumberEntryTest, theMoveCountIsAskedOnlyForMoreThanOneAndCappedUnlessForced) {
    struct Case {
        const char* label;
        std::int32_t count;
        std::int32_t nonLootable;
        bool forced;
        std::function<void(NumberEntryTest&)> player;  ///< null: no dialog may open
        std::int32_t answer;
    } const cases[] = {
        {"one item: no question", 1, 0, false, nullptr, 1},
        {"no item: no question", 0, 0, false, nullptr, 0},
        {"three, two not lootable: no question", 3, 2, false, nullptr, 1},
        {"more not lootable than held: none", 2, 5, false, nullptr, 0},
        {"7, 5 of 100", 100, 0, false, [](NumberEntryTest& t) { t.type("75\n"); }, 75},
        {"7, 5 of 12: capped", 12, 0, false, [](NumberEntryTest& t) { t.type("75\n"); }, 12},
        {"done at once: the preset", 12, 0, false, [](NumberEntryTest& t) { t.type("\n"); }, 12},
        {"cleared: at least one", 12, 0, false, [](NumberEntryTest& t) { t.type(".\n"); }, 1},
        {"cleared and forced: 0", 12, 0, true, [](NumberEntryTest& t) { t.type(".\n"); }, 0},
        {"forced: above the count as typed", 12, 0, true, [](NumberEntryTest& t) { t.type("75\n"); }, 75},
        {"forced for one item: asks", 1, 0, true, [](NumberEntryTest& t) { t.type("\n"); }, 1},
        {"A: the movable count", 12, 2, false, [](NumberEntryTest& t) { t.type("3A\n"); }, 10},
        {"cancelled", 12, 0, false, [](NumberEntryTest& t) { t.key(WNumberPad::kEscapeKey); }, 0},
        {"digits, clear and done by clicks", 100, 0, false,
         [](NumberEntryTest& t) {
             // The 9 is cleared before 7 and 5 are pressed, so the answer is 75 and not 975.
             t.press({"9", "calc_clear", "7", "5", "genericGui_done"});
         },
         75},
        {"all by a click", 100, 0, false,
         [](NumberEntryTest& t) {
             t.press({"genericGui_all", "genericGui_done"});
         },
         100},
        {"the cancel button", 12, 0, false,
         [](NumberEntryTest& t) {
             // Cancelling answers 0 whatever was typed before.
             t.press({"5", "genericGui_cancel"});
         },
         0},
    };
    for (const Case& c : cases) {
        PadItem* stack = item([&](PadItem& i) {
            i.count = c.count;
            i.nonLootable = c.nonLootable;
        });
        bool asked = false;
        // This step runs only if the ask function starts a loop. Without a dialog it stays in the
        // script, which the check on the script's size uses as proof that nobody was asked.
        then([&] {
            asked = pad() != nullptr;
            if (asked && c.player) c.player(*this);
        });
        EXPECT_EQ(askMoveCount(&manager, stack->getHandle(), c.forced), c.answer) << c.label;
        if (!c.player) {
            EXPECT_EQ(loop.script.size(), 1u) << c.label << ": no dialog ran";
            loop.script.clear();
        } else {
            EXPECT_TRUE(asked) << c.label;
        }
        manager.flushDeletes();
    }
    PadItem* gone = item([](PadItem& i) { i.count = 5; });
    EXPECT_EQ(askMoveCount(&manager, stale(gone), false), 0) << "a stale item has nothing to move";
}

// What is typed goes out as one number of seconds: 1:30 becomes 90 and 0:99 stays 99. Zero and a
// cancel queue nothing.
TEST_F(NumberEntryTest, theTimerKeypadSetsAnUnarmedTimerMinesSecondsAndZeroQueuesNothing) {
    struct Case {
        const char* label;
        const char* keys;  ///< null: the dialog may not open
        bool armed;
        std::vector<std::uint8_t> expected;
        std::uint32_t seconds;
    } const cases[] = {
        {"done at once: one minute", "\n", false, {NetCommand::SetTrapTimer}, 60},
        {"1, 3, 0: a minute and a half", "130\n", false, {NetCommand::SetTrapTimer}, 90},
        {"9, 9: seconds past sixty count", "99\n", false, {NetCommand::SetTrapTimer}, 99},
        {"0:00 queues nothing", ".\n", false, {}, 0},
        {"cancelled", "13\x0b", false, {}, 0},
        {"an armed mine asks nothing", nullptr, true, {}, 0},
    };
    for (const Case& c : cases) {
        PadItem* mine = item([&](PadItem& i) {
            i.trap = true;
            // An armed mine is still a trap but no longer answers as a timer mine that can be set.
            i.timerMine = !c.armed;
        });
        bool asked = false;
        then([&] {
            asked = dynamic_cast<WQELTimer*>(pad()) != nullptr;
            if (asked) {
                EXPECT_EQ(pad()->itemCell->item, mine->getHandle()) << c.label << ": the cell shows the mine";
                type(c.keys);
            }
        });
        askTrapTimer(&manager, client, actor->getHandle(), mine->getHandle());
        EXPECT_EQ(asked, c.keys != nullptr) << c.label;
        // Taken in every case, also when nothing is expected, so that the mark in seen keeps up
        // with the queue.
        const std::vector<NetCommand> queued = queuedSince();
        EXPECT_EQ(opcodes(queued), c.expected) << c.label;
        if (!c.expected.empty()) {
            const NetCommand& command = queued[0];
            EXPECT_EQ(command.value(), c.seconds) << c.label;
            EXPECT_EQ(command.secondary, mine->getHandle()) << c.label;
            // The command names the actor by index alone, while the mine is given as a full
            // handle.
            EXPECT_EQ(command.actor, actor->getHandle().index) << c.label;
        }
        loop.script.clear();
        manager.flushDeletes();
    }
    PadItem* gone = item([](PadItem& i) { i.trap = i.timerMine = true; });
    // No step is queued to close a dialog, so the call has to return by itself.
    askTrapTimer(&manager, client, actor->getHandle(), stale(gone));
    EXPECT_EQ(pad(), nullptr) << "a stale mine opens nothing";
}

// A timer set on a mine in hand runs there: the keypad says so before the
// player sets it; a mine on the ground needs no word.
TEST_F(NumberEntryTest, theTimerKeypadSaysAMineInHandGoesOffInHand) {
    // The fixture's texts lack this key, so the test adds it before any timer keypad is built.
    Language::interfaceTexts.insert(String("misc_timerInHand"), String("It goes off in hand"));
    struct Case {
        const char* label;
        bool onTheGround;
    } const cases[] = {{"in hand", false}, {"on the ground", true}};
    for (const Case& c : cases) {
        // The last argument decides whether the item is put on the map. One left off it counts as
        // held in hand.
        auto* mine =
            worldtest::TestUnit::create<PadItem>(Vector3(11.0f, 0.0f, 10.0f), Integer3(1, 1, 1), c.onTheGround);
        mine->actor = false;
        mine->trap = mine->timerMine = true;
        auto* timer = static_cast<WQELTimer*>(open(PadKind::Timer, mine->getHandle()));
        ASSERT_EQ(mine->isOnMap(), c.onTheGround) << c.label;
        // On the ground the note is not created at all, so the pointer itself is the answer.
        EXPECT_EQ(timer->inHandNote != nullptr, !c.onTheGround) << c.label;
        if (timer->inHandNote != nullptr) {
            EXPECT_STREQ(timer->inHandNote->text().c_str(), "It goes off in hand") << c.label;
        }
        delete timer;
    }
}

// The note in the starter data's words and font, longer than the mine's
// cell is wide, wraps onto the lines its box holds and runs past no edge.
TEST_F(NumberEntryTest, theInHandNoteReadsWholeInTheStarterFont) {
    // The font must be in the style before the keypad opens, since the note is laid out with it.
    style->font_console = starterFontAndTexts("font_console", "gui/font/small.zar");
    ASSERT_NE(style->font_console, nullptr);
    auto* mine = worldtest::TestUnit::create<PadItem>(Vector3(11.0f, 0.0f, 10.0f), Integer3(1, 1, 1), false);
    mine->actor = false;
    mine->trap = mine->timerMine = true;
    auto* timer = static_cast<WQELTimer*>(open(PadKind::Timer, mine->getHandle()));
    ASSERT_NE(timer->inHandNote, nullptr);
    // Makes sure the text is too wide for one line. A shorter one would pass without testing the
    // wrapping.
    ASSERT_GT(style->font_console->textSize(timer->inHandNote->text()).x, timer->inHandNote->width())
        << "the note is longer than one line of its box";
    // The layout check covers every window under the manager, so faults are picked out by path:
    // those that begin with the note's path concern the note or something inside it.
    const std::string note = guicheck::windowPath(*timer->inHandNote);
    for (const guicheck::LayoutFault& fault : guicheck::checkLayout(manager))
        EXPECT_EQ(fault.path.rfind(note, 0), std::string::npos) << fault.path << ": " << fault.rule;
    delete timer;
    // The style lets go of the font before the manager drops it, so that it is not left pointing
    // at a font that is gone.
    style->font_console = nullptr;
    fontManager().clear();
}

TEST_F(NumberEntryTest, everyKeypadsTitleReadsWholeInTheStarterFont) {
    style->font_large = starterFontAndTexts("font_large", "gui/font/large.zar");
    ASSERT_NE(style->font_large, nullptr);
    for (const PadKind kind : {PadKind::Move, PadKind::Timer, PadKind::Frequency}) {
        // One item with all three flags set suits each of the three keypads.
        PadItem* mine = item([](PadItem& i) { i.trap = i.timerMine = i.triggerMine = true; });
        WNumberPad* dialog = open(kind, mine->getHandle());
        WQELLargeText* title = nullptr;
        // The title is the child with the large text class. If there were several, the last would
        // be taken.
        for (WWindow* child = dialog->firstChild(); child != nullptr; child = child->next())
            if (auto* large = dynamic_cast<WQELLargeText*>(child)) title = large;
        ASSERT_NE(title, nullptr);
        SCOPED_TRACE(title->text().c_str());
        EXPECT_FALSE(title->text().empty());
        EXPECT_LE(style->font_large->textSize(title->text()).x, title->width()) << "no letter is cut at either side";
        delete dialog;
    }
    style->font_large = nullptr;
    fontManager().clear();
}

// The keypad starts from a player's frequency and queues the new one. For a mine a second command
// follows that uses it, while the remote trigger is only tuned.
TEST_F(NumberEntryTest, theFrequencyStartsFromTheActorsPlayerAndSetsTheMineAfterwards) {
    // The two players get different numbers, so a start at 042 shows that the actor's player was
    // asked and a 007 would point to the mine's owner.
    world->players[1].frequency = 42;
    world->players[2].frequency = 7;
    struct Case {
        const char* label;
        bool trap;  ///< false: the remote trigger, no trap
        bool armed;
        const char* keys;
        const char* startsAt;  ///< null: the dialog may not open
        std::vector<std::uint8_t> expected;
        std::uint32_t frequency;
    } const cases[] = {
        {"the actor's player's frequency, not the mine owner's",
         true,
         false,
         "\n",
         "042",
         {NetCommand::SetTrapCounter, NetCommand::UseItemOn},
         42},
        {"a typed frequency", true, false, "513\n", "042", {NetCommand::SetTrapCounter, NetCommand::UseItemOn}, 513},
        {"the remote trigger only tunes", false, false, "9\n", "042", {NetCommand::SetTrapCounter}, 9},
        {"cancelled", true, false, "9\x0b", "042", {}, 0},
        {"an armed mine asks nothing", true, true, "", nullptr, {}, 0},
    };
    for (const Case& c : cases) {
        PadItem* mine = item([&](PadItem& i) {
            i.trap = c.trap;
            i.triggerMine = !c.armed;
            i.playerIndex = 2;
        });
        // Stays empty when no frequency keypad opens, which is what the armed case compares with.
        std::string startsAt;
        then([&] {
            if (dynamic_cast<WQELFrequency*>(pad()) == nullptr) return;
            startsAt = shown(pad());
            type(c.keys);
        });
        askTrapFrequency(&manager, client, actor->getHandle(), mine->getHandle());
        EXPECT_EQ(startsAt, c.startsAt != nullptr ? c.startsAt : "") << c.label;
        const std::vector<NetCommand> queued = queuedSince();
        EXPECT_EQ(opcodes(queued), c.expected) << c.label;
        if (!c.expected.empty()) {
            EXPECT_EQ(queued[0].value(), c.frequency) << c.label;
            EXPECT_EQ(queued[0].secondary, mine->getHandle()) << c.label;
        }
        // The tuning comes first and the use second, so the mine has its frequency by the time it
        // is used. The use command carries the mine as its secondary and the actor as its target.
        if (c.expected.size() == 2) {
            const NetCommand& use = queued[1];
            EXPECT_EQ(use.opcode, 4) << c.label;
            EXPECT_EQ(use.secondary, mine->getHandle()) << c.label;
            EXPECT_EQ(use.target, actor->getHandle()) << c.label;
        }
        loop.script.clear();
        manager.flushDeletes();
    }
    // An actor without a valid player starts from 0.
    actor->playerIndex = 99;
    PadItem* mine = item([](PadItem& i) { i.trap = i.triggerMine = true; });
    std::string startsAt;
    then([&] {
        startsAt = shown(pad());
        // Escape ends the loop; the start value was read just before it.
        key(WNumberPad::kEscapeKey);
    });
    askTrapFrequency(&manager, client, actor->getHandle(), mine->getHandle());
    EXPECT_EQ(startsAt, "000");
}

}  // namespace

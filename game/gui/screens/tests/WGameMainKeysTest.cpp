// Keys as the player meets them: the binding vocabulary, the starter
// keys.cfg, the keys the game window takes before the bindings, and what the
// bound actions do to the window ids, the view and the command queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/CommandLine.h"
#include "common/Options.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/window/KeyState.h"
#include "game/gui/screens/KeyBindings.h"
#include "game/gui/screens/WActorProfile.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/viewer/WKavdex.h"

namespace {

using gamemaintest::GameMainTest;

// These codes are the ones keyCodeFromName() gives for the key names, so a press with a code and a
// binding with a name meet: "up" is 26, "right" is 25, "grave" is 96. Letters have the code of
// their capital, so A is 65 with or without Shift.
constexpr std::uint8_t kUpKey = 26;
constexpr std::uint8_t kRightKey = 25;
constexpr std::uint8_t kReturn = 10;
constexpr std::uint8_t kEscape = 11;
constexpr std::uint8_t kGrave = 96;
constexpr std::uint8_t kLetterAKey = 65;
constexpr std::uint8_t kLetterEKey = 69;
constexpr std::uint8_t kLetterFKey = 70;
// Just the general bits. The separate side bits, such as kLeftShift, play no part in building a
// key string, as the cases below show.
constexpr std::uint16_t kAllThree = keymod::kAlt | keymod::kControl | keymod::kShift;

TEST(KeyBindingsTest, keyNamesAndKeyStrings) {
    struct NameCase {
        const char* name;
        int code;
    };
    // Zero is the answer for "null", for an unknown name and for an empty one, so a caller cannot
    // tell a mistyped name from the null key by the result.
    for (const NameCase& c : std::vector<NameCase>{{"npenter", 155},
                                                   {"null", 0},
                                                   {"A", 65},
                                                   {"F1", 129},
                                                   {"grave", 96},
                                                   {"add", 159},
                                                   {"nosuchkey", 0},
                                                   {"", 0}})
        EXPECT_EQ(keyCodeFromName(String(c.name)), c.code) << c.name;
    // Every named code is found again from its name: the table has no twins.
    for (int code = 0; code < key::kNameCount; ++code) {
        const char* name = keyCodeName(static_cast<std::uint8_t>(code));
        // Codes without a name give an empty string, which would look up as 0 and fail for no
        // reason.
        if (name[0] == '\0') continue;
        EXPECT_EQ(keyCodeFromName(String(name)), code) << name;
    }

    struct StringCase {
        std::uint8_t key;
        std::uint16_t modifiers;
        const char* text;
    };
    // The prefixes come out in the order alt, ctrl, shift, whatever the bits. A key without a name
    // gives an empty string and not a bare "<ctrl>", so it can never match a binding.
    for (const StringCase& c :
         std::vector<StringCase>{{kLetterAKey, keymod::kControl, "<ctrl>A"},
                                 {kUpKey, kAllThree, "<alt><ctrl><shift>up"},
                                 {kUpKey, keymod::kShift | keymod::kLeftShift, "<shift>up"},
                                 {kUpKey, keymod::kLeftControl, "up"},  // a side bit alone is no modifier here
                                 {34, 0, ""},                           // no name
                                 {200, keymod::kControl, ""}})
        EXPECT_STREQ(bindingKeyString(c.key, c.modifiers).c_str(), c.text) << c.text;
}

TEST(KeyBindingsTest, scrollKeysComeFromTheSortedKeysTheLaterWinning) {
    // The four expected codes stand for up, down, left and right; 0 means that no key scrolls that
    // way.
    struct ScrollCase {
        const char* text;
        ScrollKeys expected;
    };
    // In the third case both keys scroll up. "home" sorts before "up", so "up" is seen last and
    // its code 26 wins. In the fourth, the key with a prefix does not count as a scroll key, and a
    // key bound to some other action gives nothing.
    for (const ScrollCase& c : std::vector<ScrollCase>{
             {"", {0, 0, 0, 0}},
             {"up = scrollUp\ndown = scrollDown\nleft = scrollLeft\nright = scrollRight", {26, 27, 24, 25}},
             {"home = scrollUp\nup = scrollUp", {26, 0, 0, 0}},
             {"\"<ctrl>right\" = scrollRight\nup = select1", {0, 0, 0, 0}},
             {"numpad8 = scrollUp\nnumpad2 = scrollDown\nnumpad4 = scrollLeft\nnumpad6 = scrollRight",
              {152, 146, 148, 150}}}) {
        Dictionary bindings;
        bindings.parse(c.text, String("keys.cfg"));
        EXPECT_EQ(findScrollKeys(bindings), c.expected) << c.text;
    }
}

TEST(KeyBindingsTest, theStarterBindingsNameOnlyActionsAndKeyStringsTheGameBuilds) {
    std::ifstream in(QEL_STARTER_DATA "/keys.cfg", std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Dictionary bindings;
    ASSERT_TRUE(bindings.parse(text.c_str(), String("keys.cfg")));
    std::vector<String> keys;
    bindings.keys(keys);
    // A file that could not be opened gives an empty text, so the number of keys is checked before
    // the loop, which would otherwise pass without looking at anything.
    ASSERT_GT(keys.size(), 50u);
    const auto& actions = keyActionNames();
    std::vector<std::string> bound;
    for (const String& keyText : keys) {
        const String action = bindings.lookup(keyText);
        // The action names are C strings, so their contents are compared and not their pointers.
        const bool known = std::any_of(actions.begin(), actions.end(),
                                       [&](const char* name) { return std::strcmp(name, action.c_str()) == 0; });
        EXPECT_TRUE(known) << keyText.c_str() << " = " << action.c_str();
        bound.emplace_back(action.c_str());
        // Strip the prefixes in their one order; what is left must be a key name.
        std::string rest = keyText.c_str();
        std::uint16_t modifiers = 0;
        // Each prefix is tried once, from the front, in the order bindingKeyString() writes them.
        // "<ctrl>A" leaves "A" with the control bit. "<shift><alt>up" leaves "<alt>up", because
        // alt was tried before shift was removed, and that is no key name.
        for (const auto& [prefix, bit] : {std::pair<const char*, std::uint16_t>{"<alt>", keymod::kAlt},
                                          {"<ctrl>", keymod::kControl},
                                          {"<shift>", keymod::kShift}}) {
            // rfind with position 0 can match only at the very start, so this asks whether the
            // text begins with the prefix.
            if (rest.rfind(prefix, 0) != 0) continue;
            rest.erase(0, std::strlen(prefix));
            modifiers |= bit;
        }
        const std::uint8_t code = keyCodeFromName(String(rest.c_str()));
        // Building the string again from its parts catches a misspelt key name, prefixes in the
        // wrong order and another spelling of the same key. The game looks a press up by this
        // exact text, so such a binding would never be found.
        EXPECT_STREQ(bindingKeyString(code, modifiers).c_str(), keyText.c_str()) << "not a key string";
    }
    // Every action that opens a screen has a key.
    for (const char* screen : {"talvorn", "character", "kavdex", "kavdexMap", "options", "menu", "scores", "help",
                               "quit", "inventory", "pause", "save", "load"})
        EXPECT_NE(std::find(bound.begin(), bound.end(), screen), bound.end()) << screen;
}

TEST(KeyBindingsTest, theActionNamesAreSeventySixDistinctNames) {
    std::vector<std::string> names(keyActionNames().begin(), keyActionNames().end());
    // std::unique compares neighbours only, so the names must be sorted for it to find every
    // repeat.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    // std::unique does not shorten the vector, so the size is still the number of names before it
    // ran. An action added or removed needs this number changed as well.
    EXPECT_EQ(names.size(), 76u);
}

// Drives the window through its real key handlers with developer mode switched on. press() and
// release() also expect the window to report the key as handled, and that holds for keys it
// ignores or swallows, so a test must look at the effect to know what a key did.
class GameMainKeysTest : public GameMainTest {
protected:
    GameMainKeysTest() { startState().cheatsEnabled = true; }
    // The click modes and the start state are reached through functions and outlive the window, so
    // a mode left armed or cheats left off would leak into the next test.
    ~GameMainKeysTest() override {
        developerClickModes() = DeveloperClickModes();
        startState().cheatsEnabled = true;
    }
    // Adds to the bindings the window already has. A test that must rule those out clears them
    // first.
    void bind(const char* keyText, const char* action) { main->keyBindings.insert(String(keyText), String(action)); }
    void press(std::uint8_t code, std::uint16_t modifiers = 0) { EXPECT_TRUE(main->onKeyPress(code, 0, modifiers)); }
    void release(std::uint8_t code, std::uint16_t modifiers = 0) {
        EXPECT_TRUE(main->onKeyRelease(code, 0, modifiers));
    }
};

TEST_F(GameMainKeysTest, aBindingWithAllThreePrefixesIsFoundOnlyWithAllThreeHeldInTheirOneOrder) {
    // Only the first of these is spelt the way the game builds a key string. The other two name a
    // different action, so a match that ignored the order could open the menu and not the options.
    bind("<alt><ctrl><shift>up", "options");
    bind("<shift><ctrl><alt>up", "menu");
    bind("<ctrl><alt><shift>up", "menu");
    // Two held modifiers build "<alt><ctrl>up", which is none of the three texts; a binding is not
    // found by a part of its prefixes.
    press(kUpKey, keymod::kAlt | keymod::kControl);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    press(kUpKey, kAllThree);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kOptions);
}

TEST_F(GameMainKeysTest, aHeldKeysRepeatsAreIgnoredAndTheReleaseStopsTheScroll) {
    // The window still reports the repeat as handled; it just starts nothing. Direction 3 is the
    // right, the last of the four scroll keys.
    press(kRightKey, keymod::kAutoRepeat);
    EXPECT_FALSE(main->worldView->keyScrolling(3)) << "a repeat is no press";
    press(kRightKey);
    EXPECT_TRUE(main->worldView->keyScrolling(3));
    // The key is still down while it repeats, so a release marked as a repeat must not end the
    // scroll.
    release(kRightKey, keymod::kAutoRepeat);
    EXPECT_TRUE(main->worldView->keyScrolling(3)) << "a repeat's release is none either";
    release(kRightKey);
    EXPECT_FALSE(main->worldView->keyScrolling(3));

    bind("apostrophe", "toggleFormation");
    // Code 39 is the apostrophe. This action works while held: the press sets the flag to 1 and
    // the release clears it.
    press(39);
    EXPECT_EQ(main->worldView->formationKeyHeld, 1);
    release(39);
    EXPECT_EQ(main->worldView->formationKeyHeld, 0);
}

TEST_F(GameMainKeysTest, theFixedKeysComeBeforeTheBindings) {
    struct FixedCase {
        const char* label;
        std::uint8_t key;
        std::uint16_t modifiers;
        const char* binding;
        bool multiplayer;
        std::int32_t windowAfter;  // options (9) when the binding ran
        bool possessAfter;
    };
    // Every case binds its key to "options", so the options window afterwards means that the
    // binding ran, and the game view means that a fixed key took the press first.
    for (const FixedCase& c : std::vector<FixedCase>{
             {"E writes its listing and runs its binding", kLetterEKey, 0, "E", false, InGameWindow::kOptions, false},
             {"grave never reaches the bindings", kGrave, 0, "grave", false, InGameWindow::kGameView, false},
             {"F alone goes to the bindings", kLetterFKey, 0, "F", false, InGameWindow::kOptions, false},
             {"Control+A possesses in single player", kLetterAKey, keymod::kControl, "<ctrl>A", false,
              InGameWindow::kGameView, true},
             {"Control+A runs its binding in multiplayer", kLetterAKey, keymod::kControl, "<ctrl>A", true,
              InGameWindow::kOptions, false}}) {
        SCOPED_TRACE(c.label);
        // Options is a toggle, so a window left open by the case before would be closed by the
        // binding and the result would be turned round.
        main->openWindow(InGameWindow::kGameView);
        developerClickModes() = DeveloperClickModes();
        world->multiplayer = c.multiplayer ? 1 : 0;
        // Clears what the case before bound, along with the starter bindings, so the one binding
        // under test is the only one that can answer.
        main->keyBindings.clear();
        bind(c.binding, "options");
        press(c.key, c.modifiers);
        EXPECT_EQ(main->currentWindowId(), c.windowAfter);
        EXPECT_EQ(developerClickModes().possessPending != 0, c.possessAfter);
    }
    world->multiplayer = 0;
    // Without developer mode Control+A is a key like any other.
    startState().cheatsEnabled = false;
    main->openWindow(InGameWindow::kGameView);
    press(kLetterAKey, keymod::kControl);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kOptions);
    EXPECT_EQ(developerClickModes().possessPending, 0);
}

TEST_F(GameMainKeysTest, returnAndEscapeCloseScreensAndRunTheirBindingsOverTheGame) {
    // The starter bindings may use these two keys as well, so they are removed before the test
    // sets its own.
    main->keyBindings.clear();
    bind("return", "options");
    bind("escape", "quit");
    press(kReturn);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kOptions) << "Return at the game view runs its binding";
    // The window is opened directly, not by a key, so the Return that follows meets a screen and
    // not the game view.
    main->openWindow(InGameWindow::kGameMenu);
    press(kReturn);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "Return closes the game menu";

    main->openWindow(InGameWindow::kSkillChooser);
    press(kEscape);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "Escape closes a screen";
    // The "quit" action asks a question, which the fixture counts. Zero here means that the Escape
    // was used up by closing the screen and did not reach its binding too.
    EXPECT_EQ(questions, 0);
    // The same key again, now with the game view showing, falls through to the binding and the
    // count goes to 1.
    press(kEscape);
    EXPECT_EQ(questions, 1) << "Escape over the game runs its binding";
}

TEST_F(GameMainKeysTest, whileInputIsBlockedEveryPressIsSwallowed) {
    // The three presses stand for three paths through the handler: a scroll binding, Escape and a
    // developer key. Each is reported as handled, yet none may leave a trace.
    main->inputBlocked = true;
    press(kRightKey);
    press(kEscape);
    press(kLetterAKey, keymod::kControl);
    EXPECT_FALSE(main->worldView->keyScrolling(3));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(developerClickModes().possessPending, 0);
    main->inputBlocked = false;
}

TEST_F(GameMainKeysTest, theDeveloperKeysArmTheClickModesAndSayWhat) {
    press(87, keymod::kControl);  // W
    EXPECT_EQ(developerClickModes().warpPending, 1);
    press(kLetterAKey, keymod::kControl);
    EXPECT_EQ(developerClickModes().possessPending, 1);
    const std::vector<std::string> lines = gamemaintest::barEntries(*main);
    ASSERT_GE(lines.size(), 2u);
    // find() compares whole entries, so two messages run together in one line would not be found.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "** Warp Selected Actors **"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "** Possess Actor **"), lines.end()) << "each on its own line";
}

TEST_F(GameMainKeysTest, theScreenActionsOpenTheirWindowsAndToggleThemShut) {
    select(true);
    struct ScreenCase {
        const char* action;
        std::int32_t id;
        std::int32_t page;  // the wrist computer's, -1 when none
    };
    // Both kavdex actions open the same window id and differ only in the page, 2 or 3, so the id
    // alone would not tell them apart.
    for (const ScreenCase& c : std::vector<ScreenCase>{{"talvorn", InGameWindow::kSkillChooser, -1},
                                                       {"character", InGameWindow::kCharacter, -1},
                                                       {"kavdex", InGameWindow::kWristComputer, 2},
                                                       {"kavdexMap", InGameWindow::kWristComputer, 3},
                                                       {"options", InGameWindow::kOptions, -1},
                                                       {"menu", InGameWindow::kGameMenu, -1},
                                                       {"pause", InGameWindow::kPause, -1}}) {
        SCOPED_TRACE(c.action);
        // Each case starts from the game view, since an action given while its own window is open
        // closes it.
        main->openWindow(InGameWindow::kGameView);
        main->runKeyAction(String(c.action));
        EXPECT_EQ(main->currentWindowId(), c.id);
        if (c.page >= 0) {
            EXPECT_EQ(WKavdex::remembered().page, c.page);
        }
        main->runKeyAction(String(c.action));
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "a second press closes it";
    }
    // The pause action is refused here although the same call worked in the table above; the
    // multiplayer flag is all that changed.
    world->multiplayer = 1;
    main->runKeyAction(String("pause"));
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "no pause in multiplayer";
    // An unknown action name is ignored and leaves the window as it was.
    main->runKeyAction(String("noSuchAction"));
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    world->multiplayer = 0;
}

TEST_F(GameMainKeysTest, theSelectionAndStanceActionsActOnTheSquad) {
    // The stance orders below go to the selected units, so this step must come first; without a
    // selection there would be nobody to queue them for.
    main->runKeyAction(String("select1"));
    EXPECT_NE(unit->mapFlags & MapObject::kMarked, 0) << "select1 selects the first member";
    struct StanceCase {
        const char* action;
        std::uint8_t opcode;
    };
    std::size_t queued = client.commandQueue().size();
    for (const StanceCase& c : std::vector<StanceCase>{{"stand", 10}, {"crouch", 9}, {"prone", 8}, {"stop", 1}}) {
        main->runKeyAction(String(c.action));
        // One selected unit gives exactly one command for each action. The length is checked
        // before back() is read, or an action that queued nothing would be judged by the command
        // of the one before.
        ASSERT_EQ(client.commandQueue().size(), queued + 1) << c.action;
        EXPECT_EQ(client.commandQueue().back().opcode, c.opcode) << c.action;
        EXPECT_EQ(client.commandQueue().back().actor, unit->getHandle().index) << c.action;
        queued = client.commandQueue().size();
    }
}

}  // namespace

namespace {

// Adds a bookmark into the command queue. forget() moves it to the end and opcodes() reads from
// there on, so a test can check one step without emptying the queue. This works as long as nothing
// removes commands in between, because the bookmark is a plain index.
class GameMainTurnKeysTest : public GameMainKeysTest {
protected:
    /// The opcodes queued since the last forget().
    std::vector<std::uint8_t> opcodes() const {
        std::vector<std::uint8_t> found;
        for (std::size_t i = seen_; i < client.commandQueue().size(); ++i)
            found.push_back(client.commandQueue()[i].opcode);
        return found;
    }
    void forget() { seen_ = client.commandQueue().size(); }
    std::size_t seen_ = 0;
};

TEST_F(GameMainTurnKeysTest, theTurnKeysActOnlyOnTheLocalPlayersTurn) {
    select(true);
    auto* enemy = worldtest::TestUnit::create(Vector3(30.0f, 0.0f, 30.0f));
    worldtest::give(*world, enemy, 2);
    world->turnMode = 1;
    world->turnGroups.emplace_back(enemy->getHandle(), enemy->getHandle());
    world->turnGroups.emplace_back(unit->getHandle(), unit->getHandle());
    // Group 0 holds player 2's unit, so the three keys must queue nothing. Moving to group 1, the
    // viewer's, makes the same three calls queue one command each.
    world->currentTurnGroup = 0;
    main->runKeyAction(String("squadEndTurn"));
    main->runKeyAction(String("characterEndTurn/stop"));
    main->runKeyAction(String("shout/toggleTurnBased"));
    EXPECT_TRUE(opcodes().empty()) << "another player's turn";

    world->currentTurnGroup = 1;
    main->runKeyAction(String("squadEndTurn"));
    main->runKeyAction(String("characterEndTurn/stop"));
    main->runKeyAction(String("shout/toggleTurnBased"));
    // The commands stand in the order of the calls: 34 for the squad's end of turn, 13 for the
    // character's, 30 for the turn-based switch.
    EXPECT_EQ(opcodes(), (std::vector<std::uint8_t>{34, 13, 30}));
    EntityHandle turnEntity;
    // Indexing an empty queue would be undefined, so this must stop the test before the next line.
    ASSERT_FALSE(client.commandQueue().empty());
    EXPECT_EQ(client.commandQueue()[0].actor, world->currentTurnEntity(turnEntity).index);

    forget();
    world->turnMode = 0;
    world->turnGroups.clear();
    main->runKeyAction(String("shout/toggleTurnBased"));
    main->runKeyAction(String("characterEndTurn/stop"));
    // Outside turn mode the two double-named keys take their other meaning. The turn-based key
    // queues 31 where it queued 30 before, and the character key queues 1, the same opcode as the
    // "stop" action.
    EXPECT_EQ(opcodes(), (std::vector<std::uint8_t>{31, 1})) << "real time: start turn-based, stop";
    forget();
    world->multiplayer = 1;
    main->runKeyAction(String("shout/toggleTurnBased"));
    EXPECT_TRUE(opcodes().empty()) << "no turn-based switch in multiplayer";
    world->multiplayer = 0;
}

}  // namespace

namespace {

TEST_F(GameMainTurnKeysTest, cycleMembersSkipsVehiclesAndWraps) {
    // The squad order is the order in which units were given to the player: the fixture's unit,
    // the vehicle, then the third. The vehicle sits between the two others, so stepping by one
    // would land on it.
    auto* vehicle = worldtest::TestUnit::create(Vector3(20.0f, 0.0f, 10.0f));
    vehicle->vehicleKind = true;
    worldtest::give(*world, vehicle, 1);
    auto* third = worldtest::TestUnit::create(Vector3(30.0f, 0.0f, 10.0f));
    worldtest::give(*world, third, 1);
    const auto selected = [](Entity* member) { return (member->mapFlags & MapObject::kMarked) != 0; };

    main->runKeyAction(String("cycleMembers"));
    EXPECT_TRUE(selected(unit)) << "none selected: the first member";
    main->runKeyAction(String("cycleMembers"));
    EXPECT_FALSE(selected(vehicle)) << "the vehicle is skipped";
    EXPECT_TRUE(selected(third));
    EXPECT_FALSE(selected(unit)) << "selected alone";
    main->runKeyAction(String("cycleMembers"));
    EXPECT_TRUE(selected(unit)) << "it wraps";
    EXPECT_FALSE(selected(third));

    // The first unit is selected at this point. If the action still ran, it would move on to the
    // third member, so an unchanged selection shows that it did nothing.
    world->turnMode = 1;
    main->runKeyAction(String("cycleMembers"));
    EXPECT_TRUE(selected(unit)) << "not in turn mode 1";
    world->turnMode = 0;
}

TEST_F(GameMainKeysTest, godModeSwitchesBothFlagsSaysWhichAndEndsTheRecording) {
    // This is a copy, not a reference, so it keeps the old flags while the key changes the live
    // ones.
    const StartState before = startState();
    press(71, keymod::kControl);  // G
    EXPECT_NE(startState().protectHumanUnits, before.protectHumanUnits);
    EXPECT_NE(startState().oneHitKills, before.oneHitKills);
    EXPECT_TRUE(client.recordingStopped) << "a replay would play other damage rules";
    EXPECT_NE(world->recordingStopped, 0);
    // The second press is part of the test and also puts both flags back, so later tests do not
    // inherit them.
    press(71, keymod::kControl);
    EXPECT_EQ(startState().protectHumanUnits, before.protectHumanUnits);
    EXPECT_EQ(startState().oneHitKills, before.oneHitKills);
    const std::vector<std::string> lines = gamemaintest::barEntries(*main);
    ASSERT_GE(lines.size(), 2u);
    // The two newest entries are the two presses, the older one first. The prefix test lets
    // further text follow the message.
    EXPECT_EQ(lines[lines.size() - 2].rfind("** God Mode Enabled **", 0), 0u);
    EXPECT_EQ(lines.back().rfind("** God Mode Disabled **", 0), 0u);

    world->multiplayer = 1;
    press(71, keymod::kControl);
    EXPECT_EQ(startState().protectHumanUnits, before.protectHumanUnits) << "no developer keys in multiplayer";
    world->multiplayer = 0;
}

}  // namespace

namespace {

TEST_F(GameMainKeysTest, inventoryTwiceWhileDrivingOpensAndClosesTheVehiclesLootScreen) {
    select(true);
    main->runKeyAction(String("inventory"));
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kSquadEquip) << "on foot: the equipment";
    main->runKeyAction(String("inventory"));
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);

    auto* vehicle = worldtest::TestUnit::create(Vector3(20.0f, 0.0f, 10.0f));
    vehicle->vehicleKind = true;
    // A valid vehicle handle is what makes the unit count as driving; the same action then opens
    // the loot screen with the vehicle as its target and not the equipment.
    unit->vehicle = vehicle->getHandle();
    main->runKeyAction(String("inventory"));
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kLoot);
    EXPECT_EQ(main->lootTarget(), vehicle->getHandle());
    main->runKeyAction(String("inventory"));
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);

    // With nobody selected the key is the first member's, who drives.
    select(false);
    main->runKeyAction(String("inventory"));
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kLoot) << "the first member's, as if selected";
    // The action has also selected that member, though select(false) had cleared the selection.
    EXPECT_EQ(main->worldView->firstSelectedUnit(), unit->getHandle());
}

}  // namespace

namespace {

TEST_F(GameMainKeysTest, printDateShowsTheGameClocksDateInTheBarsMessages) {
    world->gameClock = 0;
    // Returns an empty string when there are no lines yet, because back() on an empty list is
    // undefined.
    const auto lastBarLine = [this] {
        const auto& lines = main->gameBar->messageList()->markup().lines();
        return lines.empty() ? std::string() : std::string(lines.back().text.c_str());
    };
    // Makes sure that the year is not on the last line already, or the search after the action
    // would prove nothing.
    ASSERT_EQ(lastBarLine().find("2197"), std::string::npos);
    main->runKeyAction(String("printDate"));
    const std::string text = lastBarLine();
    EXPECT_NE(text.find("2197"), std::string::npos) << text;
    EXPECT_NE(text.find("06:29"), std::string::npos) << "the clock's epoch: " << text;

    // Importance 0: shown even with the message flow at its lowest.
    Options::instance().messageFlow = 0;
    // One day in milliseconds: 24 * 60 * 60 * 1000 = 86400000. The line must differ from the first
    // one; had the message been dropped, the old line would still be last and the check would
    // fail.
    world->gameClock += 86400000;
    main->runKeyAction(String("printDate"));
    EXPECT_NE(lastBarLine(), text) << "the next day's date";
    // A freshly made Options supplies the default value, so nothing had to be saved beforehand.
    Options::instance().messageFlow = Options().messageFlow;
}

}  // namespace

namespace {

TEST_F(GameMainKeysTest, scoresHeldShowThePlayerListOnlyInMultiplayer) {
    main->runKeyAction(String("scores"));
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "single player: nothing";
    EXPECT_EQ(main->playerList, nullptr);

    world->multiplayer = 1;
    // Goes through the key and not through runKeyAction(), because the list stays open while the
    // key is held and needs the matching release to close.
    press(136);  // F8, bound to "scores" in the starter keys.cfg
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kPlayerList);
    ASSERT_NE(main->playerList, nullptr);
    release(136);
    // Closing the list only marks it for deletion. The pointer is checked after the deletion has
    // been carried out.
    manager.flushDeletes();
    EXPECT_EQ(main->playerList, nullptr) << "the release closes it";
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    // Selecting a unit after the list has closed shows that the view takes commands again.
    main->worldView->selectUnit(unit->getHandle(), true);
    EXPECT_NE(unit->mapFlags & MapObject::kMarked, 0) << "the squad answers again";
    world->multiplayer = 0;
}

}  // namespace

namespace {

TEST_F(GameMainKeysTest, controlFTogglesTheFramesBoxBeforeAnyBinding) {
    // With this binding in place, the options window would open if the fixed key did not take the
    // press first.
    bind("<ctrl>F", "options");
    press(kLetterFKey, keymod::kControl);
    ASSERT_NE(main->framesBox, nullptr);
    EXPECT_TRUE(main->framesBox->isVisible());
    press(kLetterFKey, keymod::kControl);
    EXPECT_FALSE(main->framesBox->isVisible());
    // The third press leaves the box visible, so the positions below are measured on a box that is
    // shown.
    press(kLetterFKey, keymod::kControl);
    EXPECT_TRUE(main->framesBox->isVisible());
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "the binding never runs";

    // At the bottom of the window, clear of the bar's menu button, also after a resize.
    for (const Point& size : {Point(800, 600), Point(1024, 768)}) {
        SCOPED_TRACE(size.x);
        // The origins are read after the resize, since both the box and the bar move with the size
        // of the window.
        main->onParentResized(size);
        const Point box = main->framesBox->screenOrigin();
        const Point menu = main->gameBar->menuButton->screenOrigin();
        const Rect boxRect(box.x, box.y, box.x + main->framesBox->width(), box.y + main->framesBox->height());
        const Rect menuRect(menu.x, menu.y, menu.x + main->gameBar->menuButton->width(),
                            menu.y + main->gameBar->menuButton->height());
        EXPECT_EQ(boxRect.bottom, size.y);
        // Two rectangles are apart when one lies wholly to the left, right, above or below the
        // other. Edges that touch count as apart, which is why the comparisons include equality.
        EXPECT_TRUE(boxRect.right <= menuRect.left || boxRect.left >= menuRect.right ||
                    boxRect.bottom <= menuRect.top || boxRect.top >= menuRect.bottom)
            << "the box covers the menu button";
    }
}

TEST_F(GameMainKeysTest, theChatKeysPlaceABarOverTheGameBarOnlyInMultiplayer) {
    main->runKeyAction(String("teamChat"));
    EXPECT_TRUE(main->placements.empty()) << "no chat in single player";
    world->multiplayer = 1;
    client.ownPlayer.team = 1;
    struct ChatCase {
        const char* action;
        bool team;
        bool whisper;
    };
    // The third action has two meanings. In multiplayer it opens a chat that is neither for the
    // team nor a whisper, so both flags must be false.
    for (const ChatCase& c : std::vector<ChatCase>{
             {"teamChat", true, false}, {"whisper", false, true}, {"shout/toggleTurnBased", false, false}}) {
        SCOPED_TRACE(c.action);
        main->runKeyAction(String(c.action));
        ASSERT_FALSE(main->placements.empty());
        // Bars from earlier cases may still be in the list, so the newest placement is the one to
        // look at.
        const WindowPlacement& bar = main->placements.back();
        auto* chat = dynamic_cast<WChat*>(bar.window);
        ASSERT_NE(chat, nullptr);
        EXPECT_EQ(chat->team, c.team);
        EXPECT_EQ(chat->whisper, c.whisper);
        EXPECT_EQ(bar.dx, 0);
        EXPECT_EQ(bar.dy, -128);
        EXPECT_EQ(bar.hAnchor, 2);
        EXPECT_EQ(bar.vAnchor, 1);
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "the window id stays";
    }
    world->multiplayer = 0;
}

}  // namespace

namespace {

/// A squad member and its weapon whose answers the hand keys ask are fields.
class KeyHandUnit : public worldtest::TestUnit {
public:
    // Only hand 0 can hold something; any other hand gives an empty handle.
    EntityHandle getHandItem(std::int32_t hand) override { return hand == 0 ? firstHand : EntityHandle(); }
    std::int32_t getCurrentHand() override { return currentHand; }
    bool isWeapon() override { return weapon; }
    bool isTargetedMode() override { return aimedMode; }
    bool isTargetedShot(EntityHandle) override { return aimedArmed; }

    // The one class plays both parts. As a member it uses firstHand and currentHand; as the weapon
    // it uses the three flags. The defaults describe a unit with empty hands that is no weapon
    // itself.
    EntityHandle firstHand;
    std::int32_t currentHand = 0;
    bool weapon = false;
    bool aimedMode = false;
    bool aimedArmed = false;
};

TEST_F(GameMainTurnKeysTest, theHandKeysQueueTheirOrdersForEachSelectedArmedUnit) {
    auto* member = worldtest::TestUnit::create<KeyHandUnit>(Vector3(14.0f, 0.0f, 10.0f));
    worldtest::give(*world, member, 1);
    auto* rifle = worldtest::TestUnit::create<KeyHandUnit>(Vector3(14.0f, 0.0f, 10.0f));
    rifle->weapon = true;
    rifle->aimedMode = true;
    member->firstHand = rifle->getHandle();
    member->mapFlags |= MapObject::kMarked;
    select(true);  // the fixture's unit holds nothing

    forget();
    main->runKeyAction(String("swapHands"));
    // Two units are selected and one of them holds nothing, so two commands mean that swapping
    // does not ask for a weapon.
    ASSERT_EQ(opcodes().size(), 2u) << "every selected unit swaps";
    forget();
    main->runKeyAction(String("reload"));
    main->runKeyAction(String("cycleWeaponModes"));
    main->runKeyAction(String("toggleTargettedShot"));
    ASSERT_EQ(opcodes().size(), 3u) << "only the armed unit: reload, mode, aimed shot";
    const auto& queue = client.commandQueue();
    // The last three commands all name the member as actor and the rifle as the second entity, so
    // the empty-handed unit was passed over and not given an order without a weapon.
    for (std::size_t i = queue.size() - 3; i < queue.size(); ++i) {
        EXPECT_EQ(queue[i].actor, member->getHandle().index);
        EXPECT_EQ(queue[i].secondary, rifle->getHandle());
    }
    EXPECT_EQ(queue.back().value(), 1u) << "not armed: arm it";
    // The key sends the opposite of the present state: the value was 1 while the rifle was not
    // armed for an aimed shot and is 0 once it is.
    rifle->aimedArmed = true;
    main->runKeyAction(String("toggleTargettedShot"));
    EXPECT_EQ(client.commandQueue().back().value(), 0u) << "armed: disarm it";
    forget();
    // aimedArmed is still true here, so the refusal comes from the mode alone.
    rifle->aimedMode = false;
    main->runKeyAction(String("toggleTargettedShot"));
    EXPECT_TRUE(opcodes().empty()) << "a mode without aimed shots";
}

TEST_F(GameMainTurnKeysTest, weaponModesCycleBackwardsWhileEitherShiftKeyIsDown) {
    auto* rifle = worldtest::TestUnit::create<KeyHandUnit>(Vector3(14.0f, 0.0f, 10.0f));
    rifle->weapon = true;
    auto* member = worldtest::TestUnit::create<KeyHandUnit>(Vector3(14.0f, 0.0f, 10.0f));
    worldtest::give(*world, member, 1);
    member->firstHand = rifle->getHandle();
    member->mapFlags |= MapObject::kMarked;
    struct ShiftCase {
        const char* label;
        int heldKey;  // -1: none
        bool backwards;
    };
    for (const ShiftCase& c : std::vector<ShiftCase>{
             {"no Shift", -1, false}, {"left Shift", key::kLeftShift, true}, {"right Shift", key::kRightShift, true}}) {
        SCOPED_TRACE(c.label);
        // The key state is shared by the whole process. Without the reset, the left Shift of the
        // second case would still be down in the third, and right Shift would pass without being
        // tested.
        resetKeyStateForTests();
        std::uint16_t modifiers = 0;
        // Marks the key as held. runKeyAction() is given no modifiers, so the direction has to
        // come from this recorded state.
        if (c.heldKey >= 0) updateKeyState(c.heldKey, 1, modifiers);
        forget();
        main->runKeyAction(String("cycleWeaponModes"));
        ASSERT_EQ(opcodes(), std::vector<std::uint8_t>{NetCommand::CycleWeaponMode});
        EXPECT_EQ(client.commandQueue().back().flag(0), c.backwards);
    }
    resetKeyStateForTests();
}

}  // namespace

namespace {

TEST_F(GameMainKeysTest, controlQFillsTheQuartermastersStock) {
    Campaign campaign;
    Campaign* previous = theCampaign;
    // The global is pointed at a local object, so it must be put back before the function ends, or
    // it would point at a destroyed campaign.
    theCampaign = &campaign;
    campaign.quarterMasterRows.push_back(QuarterMasterRow{String("rifle"), String("items/rifle"), 2});
    campaign.quarterMasterRows.push_back(QuarterMasterRow{String("medkit"), String("items/medkit"), 5});
    press(81, keymod::kControl);
    EXPECT_EQ(campaign.stockTags.size(), 2u);
    // Each count is 9999, not the 2 and 5 given in the rows, so the key ignores the amounts listed
    // there.
    for (std::int32_t count : campaign.stockCounts) EXPECT_EQ(count, 9999);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    theCampaign = previous;
}

}  // namespace

namespace {

TEST_F(GameMainKeysTest, altAOpensTheActorProfileAndNotTheBinding) {
    bind("<alt>A", "options");
    press(kLetterAKey, keymod::kAlt);
    // The profile is added as a child of the main window and is the newest one. The window id
    // stays at the game view, which also shows that the binding to options did not run.
    auto* profile = dynamic_cast<WActorProfile*>(main->lastChild());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
}

}  // namespace

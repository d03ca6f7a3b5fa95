// The speech, sound and text actions: titles and voices of world texts,
// waiting on the pop-up where the game waits for it, Play Wav's targets and
// length, and the speech nodes given to tagged units.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Options.h"
#include "common/TriggerActionState.h"
#include "engine/filemanager/FileManager.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "engine/time/Clock.h"
#include "platform/os/Os.h"
#include "platform/sound/Sound.h"
#include "script/SpeechActions.h"
#include "script/tests/ActionFixture.h"
#include "script/tests/ScriptedGameWindow.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDrive.h"

namespace {

using actiontest::ActionTest;
using actiontest::Figure;
using actiontest::ScriptedGameWindow;

/// A unit that keeps the speech nodes it is given.
class Talker : public Figure {
public:
    static Talker* create(const char* tag) {
        // The cast is unchecked, so it relies on setUpNewEntity handing back the very object
        // passed to it.
        auto* talker = static_cast<Talker*>(Entity::setUpNewEntity(new Talker(), Entity::classType(), true));
        talker->setTagName(String(tag));
        return talker;
    }
    // Both overrides keep just the latest node, so a second call overwrites the first.
    void setClickSpeech(const String& node) override { click = node; }
    void setRandomSpeech(const String& node) override { idle = node; }
    String click;
    String idle;
};

// The trigger action state, the file manager and the options outlive a single test, so they are
// put back at the end, and the first two at the start as well. The drive is a member: it exists
// before the constructor body asks for its path, and its folder goes only after the destructor
// body has reset the file manager.
class SpeechActionsTest : public ActionTest {
protected:
    SpeechActionsTest() {
        resetTriggerActionState();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        // These two titles are the shared fallbacks, used for a key that has no "title_" entry of
        // its own.
        world->speechTexts.insert(String("title_success"), String("Success"));
        world->speechTexts.insert(String("title_failure"), String("Failure"));
    }
    ~SpeechActionsTest() override {
        fileManager().resetForTests();
        resetTriggerActionState();
        Options::instance().languageFilter = false;
    }

    testsupport::TempDrive drive;
    // The window is not the world's handler until a test sets it, so a test that doesn't set it
    // runs without this one.
    ScriptedGameWindow window;
};

struct TitleCase {
    const char* key;
    const char* title;
};

TEST_F(SpeechActionsTest, aWorldTextTakesItsOwnTitleElseOneForSuccessOrFailure) {
    world->speechTexts.insert(String("title_intro"), String("Welcome"));
    // The match ignores case and needs no more than a part of the key: "mission_FAILED" finds the
    // failure title. Success is preferred when a key names both, as "failed_success" shows, so the
    // order of the two checks matters.
    const std::vector<TitleCase> cases{
        {"intro", "Welcome"}, {"mission_FAILED", "Failure"}, {"bigSuccess", "Success"}, {"failed_success", "Success"},
        {"plain", ""},
    };
    for (const TitleCase& c : cases) EXPECT_STREQ(worldTextTitle(String(c.key)).c_str(), c.title) << c.key;
}

TEST_F(SpeechActionsTest, displayWorldTextShowsTheTextAndWaitsForThePopupInALiveGameOnly) {
    world->handler = &window;
    world->speechTexts.insert(String("intro"), String("Find the well."));
    ActionDisplayWorldText show;
    show.textKey = "intro";
    show.start();
    ASSERT_EQ(window.popups.size(), 1u);
    EXPECT_STREQ(window.popups[0].text.c_str(), "Find the well.");
    // The start has marked the pop-up as open, and the action stays unfinished until something
    // sets the flag back, which the test does by hand.
    EXPECT_FALSE(textPopupClosed());
    EXPECT_FALSE(show.isFinished());
    textPopupClosed() = true;
    EXPECT_TRUE(show.isFinished());
    // A missing key shows an empty text under its derived title.
    show.textKey = "gameFailure";
    // The same action starts again and the window's list goes on growing, so this pop-up stands at
    // index 1.
    show.start();
    EXPECT_STREQ(window.popups[1].title.c_str(), "Failure");
    EXPECT_STREQ(window.popups[1].text.c_str(), "");
    // No pop-up opened (the headless window), a replay or a multiplayer game: nobody waits.
    for (int which = 0; which < 3; ++which) {
        // Each round changes one condition alone: 0 opens no pop-up, 1 is a replay, 2 is a
        // multiplayer game. No line here marks the previous pop-up as closed, so the finished
        // answer has to come from the new start.
        window.opensPopups = which != 0;
        world->replaying = which == 1;
        world->multiplayer = which == 2 ? 1 : 0;
        show.start();
        EXPECT_TRUE(show.isFinished()) << which;
    }
}

TEST_F(SpeechActionsTest, aShownTextBecomesAReadableEntryWithOrWithoutAWindowExceptTheBareText) {
    struct EntryCase {
        const char* title;
        bool window;
        bool filed;
    };
    // The title decides whether the text is filed, and the window makes no difference: "Gate" is
    // filed with and without one, "***" in neither case.
    for (const EntryCase& c : std::vector<EntryCase>{{"***", true, false},
                                                     {"", true, true},
                                                     {"Gate", true, true},
                                                     {"Gate", false, true},
                                                     {"***", false, false}}) {
        SCOPED_TRACE(std::string(c.title) + (c.window ? " with a window" : " without one"));
        // Entries add up in the world, so they are cleared each round to let the count of one mean
        // this round's text.
        world->dataEntryTitles.clear();
        world->dataEntryLines.clear();
        world->handler = c.window ? &window : nullptr;
        openTextPopup(String(c.title), String("The gate is open."));
        ASSERT_EQ(world->dataEntryTitles.size(), c.filed ? 1u : 0u);
        if (!c.filed) continue;
        EXPECT_STREQ(world->dataEntryTitles[0].c_str(), c.title);
        ASSERT_EQ(world->dataEntryLines[0].size(), 1u);
        EXPECT_STREQ(world->dataEntryLines[0][0].c_str(), "The gate is open.");
    }
    // The closed flag is shared state, so no pop-up is left standing open for whatever runs next.
    world->handler = nullptr;
    textPopupClosed() = true;
}

// The music rests while a live game waits on the pop-up and comes back when
// it closes; where nothing waits on a pop-up (none opened, a replay, a
// multiplayer game) the music never stops, as nothing would bring it back.
TEST_F(SpeechActionsTest, aWorldTextSilencesTheMusicOnlyWhileTheGameWaitsOnItsPopup) {
    std::uint32_t now = 1000;
    // The tick source holds a reference to the local variable, so it has to be replaced before
    // this test returns.
    platform::setTickSource([&now] { return now; });
    resetClockForTests();
    soundCache().clear();
    platform::headlessSound().reset();
    soundManager().setStartsForTests(true);
    ASSERT_TRUE(soundManager().init());
    drive.write("music/theme.mp3", testsupport::silentMp3(400, false));
    // One call is 60 steps of 16 ms, so 960 ms on the fake clock, with the sound events handled at
    // each step. That gives a change of level time to settle before the level is read.
    const auto frames = [&now] {
        for (int i = 0; i < 60; ++i) {
            now += 16;
            soundManager().processEvents();
        }
    };
    world->handler = &window;
    world->speechTexts.insert(String("intro"), String("Find the well."));
    const struct {
        const char* what;
        bool opens;
        bool replaying;
        std::uint8_t multiplayer;
        bool silenced;
    } cases[] = {
        {"a live game", true, false, 0, true},
        {"no pop-up", false, false, 0, false},
        {"a replay", true, true, 0, false},
        {"a multiplayer game", true, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.opensPopups = c.opens;
        world->replaying = c.replaying;
        world->multiplayer = c.multiplayer;
        // The music starts afresh for each case and is stopped at the end of it, so a level left
        // by one case cannot pass for the result of the next.
        soundManager().playMusic(String("theme.mp3"), 0, 0);
        frames();
        ASSERT_TRUE(soundManager().isMusicPlaying());
        ActionDisplayWorldText show;
        show.textKey = "intro";
        show.start();
        // Waiting and silence go together: the action is unfinished in exactly the case where the
        // music is silenced.
        EXPECT_EQ(show.isFinished(), !c.silenced);
        frames();
        EXPECT_EQ(soundManager().musicLevel(), c.silenced ? 0 : 100);
        textPopupClosed() = true;
        EXPECT_TRUE(show.isFinished());
        frames();
        // The silence is a level of 0, not a stop: the music is playing at 100 again without a
        // second playMusic.
        EXPECT_TRUE(soundManager().isMusicPlaying());
        EXPECT_EQ(soundManager().musicLevel(), 100) << "the music is back";
        soundManager().stopMusic(false);
    }
    // The sound manager shuts down while the fake clock still stands; the real tick source and a
    // reset clock come last.
    soundManager().uninit();
    soundManager().setStartsForTests(false);
    soundCache().clear();
    platform::headlessSound().reset();
    platform::setTickSource(nullptr);
    resetClockForTests();
}

TEST_F(SpeechActionsTest, theVoiceLiesBesideTheSpeechFileAndTheCleanOneNeedsTheFilterAndTheFile) {
    // The voice takes the folder of this path and the text's key: "missions/town/speech.txt" and
    // "intro" give "missions/town/intro.mp3". The clean one puts "clean" before the extension.
    world->mplayerHeader.speechFilePath = "missions/town/speech.txt";
    EXPECT_STREQ(worldTextVoice(String("intro")).c_str(), "missions/town/intro.mp3");
    Options::instance().languageFilter = true;
    EXPECT_STREQ(worldTextVoice(String("intro")).c_str(), "missions/town/intro.mp3") << "no clean file";
    // The filter has been on since before this file existed, so the file alone changes the answer.
    drive.write("missions/town/introclean.mp3", testsupport::lowRateMp3(2));
    EXPECT_STREQ(worldTextVoice(String("intro")).c_str(), "missions/town/introclean.mp3");
    Options::instance().languageFilter = false;
    EXPECT_STREQ(worldTextVoice(String("intro")).c_str(), "missions/town/intro.mp3");
    // Mission data cannot point the voice out of the data tree.
    EXPECT_STREQ(worldTextVoice(String("../../etc/passwd")).c_str(), "");
    // The folder comes from mission data just as the key does, so a drive path here is held to the
    // same rule as a key that climbs with "..".
    world->mplayerHeader.speechFilePath = "/c:/elsewhere/speech.txt";
    EXPECT_STREQ(worldTextVoice(String("intro")).c_str(), "");
    world->mplayerHeader.speechFilePath = "";
    EXPECT_STREQ(worldTextVoice(String("intro")).c_str(), "");
}

TEST_F(SpeechActionsTest, aSoundsLengthComesFromItsHeader) {
    // 33075 samples at 22050 a second make 1500 ms; the first argument, 2, does not stretch the
    // length.
    drive.write("pcm.wav", testsupport::pcmWav(2, 22050, 22050 * 3 / 2));
    drive.write("adpcm.wav", testsupport::imaAdpcmWav(11025, 40));
    drive.write("bare.mp3", testsupport::silentMp3(10, true));
    EXPECT_EQ(soundFileMilliseconds(String("pcm.wav")), 1500);
    // 40 blocks of 256 bytes at the format chunk's average byte rate.
    const std::int64_t adpcm = soundFileMilliseconds(String("adpcm.wav"));
    // 40 blocks of 256 bytes are 10240 bytes, so these bounds accept a byte rate between about
    // 5390 and 6020 a second.
    EXPECT_GT(adpcm, 1700);
    EXPECT_LT(adpcm, 1900);
    EXPECT_EQ(soundFileMilliseconds(String("bare.mp3")), 0) << "a bare mp3 has no rate";
    // A missing file and a file without a rate both give 0, so a caller cannot tell them apart by
    // the value.
    EXPECT_EQ(soundFileMilliseconds(String("missing.wav")), 0);
}

TEST_F(SpeechActionsTest, playWavWithoutUnitsWaitsTheSoundsLengthAndWithUnitsFinishesAtOnce) {
    // 16000 samples at 8000 a second last two seconds.
    drive.write("bell.wav", testsupport::pcmWav(1, 8000, 8000 * 2));
    ActionPlayWav bell;
    bell.file = "bell.wav";
    // Two seconds on the World's clock, in tenths after the start.
    const int tenths = secondsToFinish(bell);
    // The helper counts in tenths, so two seconds are 20, with one more allowed for the poll that
    // notices the end.
    EXPECT_GE(tenths, 20);
    EXPECT_LE(tenths, 21);
    Talker::create("bells");
    Talker::create("bells");
    ActionPlayWav tagged;
    tagged.file = "bell.wav";
    tagged.unit = "bells";
    EXPECT_EQ(secondsToFinish(tagged), 1) << "at its first poll";
    // The wait survives the stored form of a running action.
    ActionPlayWav running;
    running.file = "bell.wav";
    // This step starts the action and sets its expiry. The copy has to carry that value, or a
    // loaded game would not end the wait at the same time.
    running.step();
    ActionPlayWav copy = copyOf(running);
    EXPECT_FLOAT_EQ(copy.expiry, running.expiry);
}

TEST_F(SpeechActionsTest, playWavOfAPathOutOfTheDataTreePlaysNothingAndFinishesAtOnce) {
    // The search path's folder is the drive's "data"; the sound lies beside it, on the drive.
    drive.write("data/in.wav", testsupport::pcmWav(1, 8000, 8000 * 2));
    drive.write("bell.wav", testsupport::pcmWav(1, 8000, 8000 * 2));
    // The search path moves from the drive's root down to its "data" folder, which puts bell.wav
    // outside the tree although it exists on the drive.
    fileManager().setSearchPath(String((drive.path() / "data").string().c_str()));
    // This is the control: a sound inside the tree is found and timed, so the quick finish below
    // comes from the path and not from the setup.
    ActionPlayWav inside;
    inside.file = "in.wav";
    EXPECT_GE(secondsToFinish(inside), 20) << "a sound of the tree plays its length";
    // The three shapes are a climb out of the folder, a rooted drive path and a drive letter
    // without a slash.
    for (const char* path : {"../bell.wav", "/c:/bell.wav", "c:bell.wav"}) {
        // Clearing here makes the count below one warning for each path, not a running total.
        warnings.clear();
        ActionPlayWav outside;
        outside.file = path;
        EXPECT_EQ(secondsToFinish(outside), 1) << path;
        EXPECT_EQ(warnings.lines().size(), 1u) << path;
    }
}

TEST_F(SpeechActionsTest, speechNodesGoToEveryTaggedUnitAndNoUnitWarns) {
    Talker* a = Talker::create("crowd");
    Talker* b = Talker::create("crowd");
    ActionSetClickSpeech click;
    click.unit = "crowd";
    // "None" reaches the units as it stands, like any other node name.
    click.node = "None";
    click.start();
    EXPECT_STREQ(a->click.c_str(), "None");
    EXPECT_STREQ(b->click.c_str(), "None");
    ActionSetRandomSpeech idle;
    idle.unit = "crowd";
    idle.node = "chatter";
    idle.start();
    EXPECT_STREQ(b->idle.c_str(), "chatter");
    EXPECT_TRUE(warnings.lines().empty());
    idle.unit = "nobody";
    idle.start();
    click.unit = "";
    click.start();
    ASSERT_EQ(warnings.lines().size(), 2u);
    // The first warning belongs to the random speech for "nobody". A tag that matches no unit thus
    // gets the same words as a unit that was never given.
    EXPECT_NE(warnings.lines()[0].find("script did not specify a unit - aborting"), std::string::npos);
}

}  // namespace

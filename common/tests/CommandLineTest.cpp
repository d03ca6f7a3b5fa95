/*
 * Checks how parseCommandLine turns a list of words into a StartState, which options refuse to go
 * on, and what is written to the log. Most tests parse into a local StartState, so they do not
 * depend on each other; the last one uses the process-wide state and resets it. Tests that expect
 * a fatal report replace the reporter, and tests that read messages attach a StringFile as the log
 * stream. The usage text is tested against the parser itself, so the two cannot drift apart
 * unnoticed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/CommandLine.h"
#include "engine/file/LogStream.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "tests/support/FatalThrows.h"

namespace {

/// The argument list as the entry function builds it.
std::vector<String> argumentList(std::initializer_list<const char*> words) {
    // The list begins with the program's name and ends with an empty string, so a value option
    // given last still has an element to take.
    std::vector<String> list{String("exeName")};
    for (const char* word : words) list.emplace_back(word);
    list.emplace_back();
    return list;
}

StartState parsed(std::initializer_list<const char*> words) {
    StartState state;
    parseCommandLine(argumentList(words), state);
    return state;
}

TEST(CommandLineTest, withoutOptionsStartsFullScreenOnDirectX7WithSoundMusicAndNoCheats) {
    const StartState s = parsed({});
    // Compares the whole state with a default one; the single expectations after it then pin what
    // those defaults are.
    EXPECT_EQ(s, StartState());
    EXPECT_TRUE(s.fullScreen);
    EXPECT_TRUE(s.useDirectX7);
    EXPECT_FALSE(s.useHardware);
    EXPECT_FALSE(s.useDirectX3);
    EXPECT_FALSE(s.useGdi);
    EXPECT_TRUE(s.soundEnabled);
    EXPECT_TRUE(s.musicEnabled);
    EXPECT_FALSE(s.cheatsEnabled) << "the developer switch is the hidden option's alone";
    EXPECT_FALSE(s.profilingEnabled);
    EXPECT_EQ(s.aiLevelOffset, 0);
}

// One command line and the change it makes to a default state. Fields the function leaves alone
// are expected to keep their defaults.
struct OptionCase {
    std::vector<const char*> words;
    std::function<void(StartState&)> expectedChange;
};

TEST(CommandLineTest, optionsSetExactlyTheirFields) {
    // Order and repetition matter in many rows. "-gdi" then "-dx7" ends at the defaults, while the
    // reverse order leaves useGdi set. Profiling is toggled: "-profile", "-pp" and "-p" make four
    // toggles and end at off. "-mission" takes the next word even if it looks like an option, so
    // "-window" becomes the path and the game stays full screen. An "-ailevel" that is no number,
    // or too large for 32 bits, leaves the earlier value.
    const std::vector<OptionCase> cases = {
        {{"-path", "a", "-path", "b"}, [](StartState& s) { s.searchPathOption = "a;b"; }},
        {{"-path", "my mods"}, [](StartState& s) { s.searchPathOption = "my mods"; }},
        {{"-p", "-profile"}, [](StartState&) {}},
        {{"-p"}, [](StartState& s) { s.profilingEnabled = true; }},
        {{"-profile", "-pp", "-p"}, [](StartState& s) { s.profilingEnabled = false; }},
        {{"-dx7", "-gdi"}, [](StartState& s) { s.useGdi = true; }},
        {{"-gdi", "-dx7"}, [](StartState&) {}},
        {{"-dx3", "-g"},
         [](StartState& s) {
             // useDirectX7 is not cleared here, so it is expected to stay at its default of true
             // next to the other two.
             s.useDirectX3 = true;
             s.useGdi = true;
         }},
        {{"-3", "-gh"}, [](StartState& s) { s.useHardware = true; }},
        // Asked for, the usage is the whole answer: nothing after it is taken.
        {{"-h", "-w"}, [](StartState& s) { s.usageAsked = true; }},
        {{"-help"}, [](StartState& s) { s.usageAsked = true; }},
        {{"-m", "--help", "-w"},
         [](StartState& s) {
             s.musicEnabled = false;
             s.usageAsked = true;
         }},
        {{"-?"}, [](StartState& s) { s.usageAsked = true; }},
        {{"-gdi", "-hardware"}, [](StartState& s) { s.useHardware = true; }},
        {{"-37"}, [](StartState&) {}},
        {{"-nomission", "-nosave"}, [](StartState&) {}},
        {{"-n"}, [](StartState& s) { s.turnOffAI = true; }},
        {{"-ex"},
         [](StartState& s) {
             // Compare the "-ee" row below: there worldWarnings ends off but noExperience stays
             // on, so repeating the letter does not simply undo it.
             s.worldWarnings = true;
             s.noExperience = true;
         }},
        {{"-ee"}, [](StartState& s) { s.noExperience = true; }},
        {{"-x"}, [](StartState& s) { s.noExperience = true; }},
        {{"-fw"}, [](StartState& s) { s.fullScreen = false; }},
        {{"-wf"}, [](StartState&) {}},
        {{"-window", "-fullscreen"}, [](StartState&) {}},
        {{"-f -w"}, [](StartState& s) { s.fullScreen = false; }},
        {{"-nomusic", "-nosound"},
         [](StartState& s) {
             s.musicEnabled = false;
             s.soundEnabled = false;
         }},
        {{"-ms"},
         [](StartState& s) {
             s.musicEnabled = false;
             s.soundEnabled = false;
         }},
        {{"-mission", "-window"}, [](StartState& s) { s.startMissionPath = "-window"; }},
        {{"-mission"}, [](StartState&) {}},
        {{"-ticks", "40"},
         [](StartState& s) {
             s.headlessTicks = 40;
             s.headlessTicksGiven = true;
         }},
        {{"-ticks", "many"},
         [](StartState& s) {
             // A value that is not a number still counts as the option being given, with 300
             // ticks.
             s.headlessTicks = 300;
             s.headlessTicksGiven = true;
         }},
        {{"-save", "q.sav", "-playInput", "in.rec", "-recordInput", "-noendgame"},
         [](StartState& s) {
             // "-save" and "-playInput" each take the word after them, but "-recordInput" takes
             // none; otherwise it would swallow "-noendgame" and noEndGame would stay unset.
             s.startSavePath = "q.sav";
             s.playInputPath = "in.rec";
             s.recordInput = true;
             s.noEndGame = true;
         }},
        {{"-netcheckFull"},
         [](StartState& s) {
             // The full check switches on the plain one as well, so code testing netCheck alone
             // sees both.
             s.netCheck = true;
             s.netCheckFull = true;
         }},
        {{"-netcheck"}, [](StartState& s) { s.netCheck = true; }},
        {{"-host", "-mission", "m.mis"},
         [](StartState& s) {
             s.hostNetworkGame = true;
             s.startMissionPath = "m.mis";
         }},
        {{"-join", "10.0.0.5:27814"}, [](StartState& s) { s.joinAddress = "10.0.0.5:27814"; }},
        {{"-ailevel", "3"}, [](StartState& s) { s.aiLevelOffset = 3; }},
        {{"-ailevel", "-5"}, [](StartState& s) { s.aiLevelOffset = -5; }},
        {{"-ailevel", "2", "-ailevel", "abc"}, [](StartState& s) { s.aiLevelOffset = 2; }},
        {{"-ailevel", "99999999999"}, [](StartState&) {}},
        {{"-ailevel"}, [](StartState&) {}},
        {{"-width", "1024", "-height", "x", "-bpp", "16"},
         [](StartState& s) {
             s.requestedWidth = 1024;
             // The unusable height gives 600 and must not keep the "-bpp" after it from being
             // read.
             s.requestedHeight = 600;
             s.requestedBpp = 16;
         }},
        {{"-ad"},
         [](StartState& s) {
             // Just two letters set all five of these fields.
             s.noActionPointCost = true;
             s.noAmmoCost = true;
             s.protectHumanUnits = true;
             s.oneHitKills = true;
             s.revealAll = true;
         }},
        {{"-iuzq"},
         [](StartState& s) {
             s.soundWarnings = true;
             s.unrestrictedMissionPaths = true;
             s.autoloadDefaultMission = true;
             s.autoloadQuickSave = true;
         }},
        {{"-ovioynmbbic"}, [](StartState& s) { s.cheatsEnabled = true; }},
    };
    for (const OptionCase& c : cases) {
        std::string name;
        for (const char* word : c.words) name += std::string(word) + " ";
        SCOPED_TRACE(name);
        // Starting from a default state and applying only the expected change makes the comparison
        // fail on any other field an option touches.
        StartState expected;
        c.expectedChange(expected);
        StartState state;
        // Built by hand because argumentList takes an initializer list, which cannot be made from
        // a vector; the shape must stay the same as there.
        std::vector<String> list{String("exeName")};
        for (const char* word : c.words) list.emplace_back(word);
        list.emplace_back();
        parseCommandLine(list, state);
        EXPECT_EQ(state, expected);
    }
}

TEST(CommandLineTest, cheatOptionTurnsCheatsOn) {
    StartState state;
    parseCommandLine(argumentList({"-ovioynmbbic"}), state);
    EXPECT_TRUE(state.cheatsEnabled);
}

TEST(CommandLineTest, valueOptionAsTheLastElementOfAListWithoutTerminatorGetsAnEmptyValue) {
    StartState state;
    // Here the list really ends with the option, so the parser has to check the size before it
    // reads a value.
    parseCommandLine({String("exeName"), String("-mission")}, state);
    EXPECT_EQ(state.startMissionPath, "");
}

TEST(CommandLineTest, unknownLetterReportsTheUsageTextAsFatal) {
    // Turns a fatal report into an exception, which ends the parse and carries the message to the
    // handler below.
    testsupport::FatalThrows fatal;
    // Also a bare word (a forgotten -mission), a lone dash and a long option misspelt.
    for (const char* word :
         {"-NOSOUND", "-mN", "--", "-path2", "missions/outpost.mis", "stray", "-", "-windw", "-nosuond", "-mision"}) {
        SCOPED_TRACE(word);
        StartState state;
        const Ref<StringFile> log = makeRef<StringFile>();
        setLogStream(log.get());
        try {
            // The "-w" behind the bad word is the probe: if it were still read, fullScreen would
            // be false at the end.
            parseCommandLine(argumentList({word, "-w"}), state);
            FAIL() << "no fatal report";
        } catch (const testsupport::FatalError& e) {
            // The report is compared as a whole, so the number in "main(337)" is part of what must
            // match.
            EXPECT_EQ(e.line(), std::string("main(337): **fatal error**: \"") + word +
                                    "\" is not an option (the options are listed above)\n");
        }
        // Detached before the log object of this round goes out of scope, so that the stream does
        // not point at a dead file.
        setLogStream(nullptr);
        // Testing for equality and not for containment also catches a usage printed twice.
        EXPECT_EQ(std::string(log->text().c_str()), std::string(usageText().c_str())) << "the usage, once";
        EXPECT_TRUE(state.fullScreen);
    }
}

// A fatal reporter that returns instead of throwing, so the parser has to stop by its own
// decision.
int answerFatal(const char*) { return 0; }

TEST(CommandLineTest, nothingAfterAnUnknownLetterIsProcessed) {
    const auto previous = ErrorReporter::fatalReporter().setCallback(&answerFatal);
    StartState state;
    // "m" comes before the unknown "Q" and takes effect; the "s" in the same word and both later
    // words do not.
    parseCommandLine(argumentList({"-mQs", "-nosound", "-window"}), state);
    // The reporter is shared by the process, so the former callback is put back before the
    // expectations.
    ErrorReporter::fatalReporter().setCallback(previous);
    EXPECT_FALSE(state.musicEnabled);
    EXPECT_TRUE(state.soundEnabled);
    EXPECT_TRUE(state.fullScreen);
}

/// The usage's option lines: each up to its colon, and the text after it.
std::vector<std::pair<std::string, std::string>> usageLines() {
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(usageText().c_str());
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("-", 0) != 0) continue;
        const std::size_t colon = line.find(':');
        // Adding 2 steps over the colon and the space behind it.
        lines.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return lines;
}

TEST(CommandLineTest, usageTextListsTheOptionsInOrderWithTheirHelpInOneColumn) {
    const std::string text = usageText().c_str();
    EXPECT_EQ(text.rfind("\n\n", 0), 0u);
    EXPECT_NE(text.find("\nCommand Line Options\n\n-3 -dx3 "), std::string::npos);
    EXPECT_NE(text.find("\n\n FOR INTERNAL USE ONLY\n\n-e "), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos) << "tabs line up only at some widths";
    const auto lines = usageLines();
    // Must be an assertion: front, back and size() - 2 below are only valid on a list that has
    // enough lines.
    ASSERT_GE(lines.size(), 35u);
    EXPECT_EQ(lines.front().first.rfind("-3 -dx3 ", 0), 0u);
    EXPECT_EQ(lines[lines.size() - 2].first.rfind("-ovioynmbbic ", 0), 0u);
    EXPECT_EQ(lines.back().first.rfind("-h, -help, --help, -? ", 0), 0u);
    for (const auto& [words, help] : lines) {
        // Each option part is cut at its colon, so equal lengths mean that the help texts start in
        // the same column.
        EXPECT_EQ(words.size(), lines.front().first.size()) << words << ": its help stands in another column";
        EXPECT_FALSE(help.empty()) << words;
    }
    // The display paths of another system say what they are here.
    for (const char* windowsOnly : {"-3 -dx3", "-7 -dx7", "-g -gdi", "-hardware"}) {
        const auto line =
            std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first.rfind(windowsOnly, 0) == 0; });
        // Stops the test before the iterator is dereferenced when no line matched.
        ASSERT_NE(line, lines.end()) << windowsOnly;
        EXPECT_NE(line->second.find("emulated here"), std::string::npos) << windowsOnly;
    }
}

// A letter group that changes the game's rules says, on one line, every flag
// it set and where it acts: "-dam" typed for a word shows the no-damage flags
// acting only with cheats, the view's reveal-all, no costs and no music.
TEST(CommandLineTest, aLetterGroupChangingTheRulesNamesEveryFlagItSetOnOneLine) {
    struct Case {
        const char* group;
        const char* said;
    };
    // An empty text means that nothing may be logged. Turning the music off is mentioned for
    // "-dam", where other letters change the rules, but "-wm" alone stays silent.
    const Case cases[] = {
        {"-dam",
         "-dam sets: protectHumanUnits, oneHitKills (single player with cheats on only), revealAll (this machine's "
         "view only); noActionPointCost, noAmmoCost (single player); Music off\n"},
        {"-n", "-n sets: turnOffAI (single player)\n"},
        {"-xu", "-xu sets: noExperience (single player); unrestrictedMissionPaths\n"},
        {"-wm", ""},
        {"-zq", ""},
        {"-p", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const Ref<StringFile> log = makeRef<StringFile>();
        setLogStream(log.get());
        StartState state;
        parseCommandLine(argumentList({c.group, "-nosound"}), state);
        setLogStream(nullptr);
        EXPECT_EQ(std::string(log->text().c_str()), c.said);
        EXPECT_FALSE(state.soundEnabled) << "the words after the group are still taken";
    }
}

// The usage names every option the guides use, and every option it names is taken.
TEST(CommandLineTest, theUsageNamesEveryOptionAndEveryOptionItNamesIsTaken) {
    const std::string text = usageText().c_str();
    for (const char* option : {"-host", "-join", "-ticks", "-recordInput", "-playInput", "-noendgame", "-netcheck",
                               "-path", "-mission", "-save", "-window", "-nosound"}) {
        // The option must stand at a line's start or after a space and be followed by a space, so
        // "-netcheckFull" does not pass for "-netcheck".
        const bool named = text.find("\n" + std::string(option) + " ") != std::string::npos ||
                           text.find(" " + std::string(option) + " ") != std::string::npos;
        EXPECT_TRUE(named) << option;
    }
    testsupport::FatalThrows fatal;
    std::size_t named = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("-", 0) != 0) continue;
        if (line.find("--help") != std::string::npos) continue;
        std::istringstream words(line.substr(0, line.find(':')));
        // A bracket after a space marks an option that takes a value. It is then given "1", which
        // serves as a number as well as a path.
        const bool takesValue = line.find(" [") != std::string::npos;
        // Reads the spellings of one line, such as "-3 -dx3", and stops at the first word without
        // a dash, for instance the value's description.
        for (std::string word; words >> word && word[0] == '-';) {
            ++named;
            StartState state;
            EXPECT_NO_THROW(
                parseCommandLine(takesValue ? argumentList({word.c_str(), "1"}) : argumentList({word.c_str()}), state))
                << line;
        }
    }
    // Guards against a changed usage layout that would let the loop pass without trying anything.
    EXPECT_GE(named, 40u);
}

TEST(CommandLineTest, processStateIsResettable) {
    // Without a state argument the parser fills the process-wide state that startState returns.
    parseCommandLine(argumentList({"-w", "-path", "x"}));
    EXPECT_FALSE(startState().fullScreen);
    EXPECT_EQ(startState().searchPathOption, "x");
    resetStartStateForTests();
    EXPECT_EQ(startState(), StartState());
}

}  // namespace

#pragma once
// Command-line options. Parsing only records what was asked for in the start
// state; the start-up sequence and the subsystems concerned (World, display,
// sound, game client, title menu) read it later, and a few of them change it
// afterwards (sound failing at start-up, the god-mode key, the autoload keys).

#include <cstdint>
#include <vector>

#include "engine/string/String.h"

/// The start-state record: one process-wide instance, startState().
struct StartState {
    /// ';'-separated folders added by -path, in the order given.
    String searchPathOption;
    bool useDirectX7 = true;
    bool useDirectX3 = false;
    bool useGdi = false;
    bool useHardware = false;
    bool fullScreen = true;
    bool musicEnabled = true;
    bool soundEnabled = true;
    String startMissionPath;
    String startSavePath;
    /// Ticks the front-end stand-in runs a -mission or -save headless (-ticks).
    std::int32_t headlessTicks = 300;
    /// -ticks was given: a mission played in a window then ends after those
    /// ticks too; otherwise it runs until the player ends it.
    bool headlessTicksGiven = false;
    bool noEndGame = false;
    bool netCheck = false;
    bool netCheckFull = false;
    bool recordInput = false;
    String playInputPath;
    bool profilingEnabled = false;
    bool cheatsEnabled = false;
    std::int32_t aiLevelOffset = 0;
    bool worldWarnings = false;
    bool noExperience = false;
    bool noActionPointCost = false;
    bool noAmmoCost = false;
    bool protectHumanUnits = false;
    bool oneHitKills = false;
    bool revealAll = false;
    bool turnOffAI = false;
    bool unrestrictedMissionPaths = false;
    bool soundWarnings = false;
    bool autoloadDefaultMission = false;
    bool autoloadQuickSave = false;
    /// A game between machines: -host hosts one, -join <host[:port]> joins one.
    bool hostNetworkGame = false;
    /// -h, -help, --help or -?: the usage is printed and the program ends there.
    bool usageAsked = false;
    String joinAddress;

    // -width, -height and -bpp: this run's screen mode in place of the
    // settings' (display.width, display.height, display.bpp), which keep
    // theirs. 0: not given.
    std::int32_t requestedWidth = 0;
    std::int32_t requestedHeight = 0;
    std::int32_t requestedBpp = 0;

    friend bool operator==(const StartState&, const StartState&) = default;
    /// The process's exit code: a headless run that failed (a lost host) sets it non-zero.
    int exitCode = 0;
};

/// The process-wide start state.
StartState& startState();
/// Puts every field back to its initial value (tests).
void resetStartStateForTests();

/// Walks the argument list ("exeName", the words, one trailing empty String).
/// An option that takes a value consumes the next element whatever it is.
/// A word asking for the usage sets usageAsked and ends the walk.
void parseCommandLine(const std::vector<String>& arguments, StartState& state = startState());
/// Handles an argument that is not a long option: groups of letters after '-'.
/// An unknown letter reports the usage text as a fatal error.
void parseShortOptions(const String& text, StartState& state = startState());
/// The usage text, reported for an unknown letter and printed on asking.
String usageText();

#include "common/CommandLine.h"

#include <limits>

#include "engine/report/ErrorReporter.h"

namespace {

bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// A decimal number at the start of the text (after white space), as sscanf's
/// %d reads it; false when there is none or it does not fit 32 bits.
bool readDecimal(const String& text, std::int32_t& out) {
    const char* p = text.c_str();
    while (isWhite(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

std::int32_t decimalOr(const String& text, std::int32_t fallback) {
    std::int32_t value = fallback;
    return readDecimal(text, value) ? value : fallback;
}

void useDirectX7(StartState& s) {
    s.useDirectX7 = true;
    s.useDirectX3 = false;
    s.useGdi = false;
}

void useHardware(StartState& s) {
    useDirectX7(s);
    s.useHardware = true;
}

struct LongOption {
    const char* name;
    bool takesValue;
    void (*apply)(StartState& state, const String& value);
};

// Compared in this order, exactly and case-sensitively.
const LongOption kLongOptions[] = {
    {"-path", true,
     [](StartState& s, const String& v) {
         if (s.searchPathOption.empty()) {
             s.searchPathOption = v;
         } else {
             s.searchPathOption += ';';
             s.searchPathOption += v;
         }
     }},
    {"-dx3", false, [](StartState& s, const String&) { s.useDirectX3 = true; }},
    {"-dx7", false, [](StartState& s, const String&) { useDirectX7(s); }},
    {"-gdi", false, [](StartState& s, const String&) { s.useGdi = true; }},
    {"-nomusic", false, [](StartState& s, const String&) { s.musicEnabled = false; }},
    {"-nosound", false, [](StartState& s, const String&) { s.soundEnabled = false; }},
    {"-window", false, [](StartState& s, const String&) { s.fullScreen = false; }},
    {"-fullscreen", false, [](StartState& s, const String&) { s.fullScreen = true; }},
    {"-height", true, [](StartState& s, const String& v) { s.requestedHeight = decimalOr(v, 600); }},
    {"-width", true, [](StartState& s, const String& v) { s.requestedWidth = decimalOr(v, 800); }},
    {"-bpp", true, [](StartState& s, const String& v) { s.requestedBpp = decimalOr(v, 32); }},
    {"-hardware", false, [](StartState& s, const String&) { useHardware(s); }},
    {"-mission", true, [](StartState& s, const String& v) { s.startMissionPath = v; }},
    {"-save", true, [](StartState& s, const String& v) { s.startSavePath = v; }},
    {"-ticks", true,
     [](StartState& s, const String& v) {
         s.headlessTicks = decimalOr(v, 300);
         s.headlessTicksGiven = true;
     }},
    {"-netcheckFull", false,
     [](StartState& s, const String&) {
         s.netCheck = true;
         s.netCheckFull = true;
     }},
    {"-netcheck", false, [](StartState& s, const String&) { s.netCheck = true; }},
    {"-host", false, [](StartState& s, const String&) { s.hostNetworkGame = true; }},
    {"-join", true, [](StartState& s, const String& v) { s.joinAddress = v; }},
    {"-nomission", false, [](StartState&, const String&) {}},
    {"-nosave", false, [](StartState&, const String&) {}},
    {"-noendgame", false, [](StartState& s, const String&) { s.noEndGame = true; }},
    {"-recordInput", false, [](StartState& s, const String&) { s.recordInput = true; }},
    {"-playInput", true, [](StartState& s, const String& v) { s.playInputPath = v; }},
    {"-profile", false, [](StartState& s, const String&) { s.profilingEnabled = !s.profilingEnabled; }},
    {"-ovioynmbbic", false, [](StartState& s, const String&) { s.cheatsEnabled = true; }},
    {"-ailevel", true, [](StartState& s, const String& v) { readDecimal(v, s.aiLevelOffset); }},
};

/// Sets the letter's flags; false for a letter that is not an option.
bool applyLetter(char letter, StartState& s) {
    switch (letter) {
        case '3':
            s.useDirectX3 = true;
            return true;
        case '7':
            useDirectX7(s);
            return true;
        case 'a':
            s.noActionPointCost = true;
            s.noAmmoCost = true;
            return true;
        case 'd':
            s.protectHumanUnits = true;
            s.oneHitKills = true;
            s.revealAll = true;
            return true;
        case 'e':
            s.worldWarnings = !s.worldWarnings;
            s.noExperience = true;
            return true;
        case 'x':
            s.noExperience = true;
            return true;
        case 'f':
            s.fullScreen = true;
            return true;
        case 'g':
            s.useGdi = true;
            return true;
        case 'h':
            useHardware(s);
            return true;
        case 'i':
            s.soundWarnings = true;
            return true;
        case 'm':
            s.musicEnabled = false;
            return true;
        case 'n':
            s.turnOffAI = true;
            return true;
        case 'p':
            s.profilingEnabled = !s.profilingEnabled;
            return true;
        case 'q':
            s.autoloadQuickSave = true;
            return true;
        case 's':
            s.soundEnabled = false;
            return true;
        case 'u':
            s.unrestrictedMissionPaths = true;
            return true;
        case 'w':
            s.fullScreen = false;
            return true;
        case 'z':
            s.autoloadDefaultMission = true;
            return true;
        default:
            return false;
    }
}

/// False when an unknown letter was reported (and the reporter returned).
bool parseLetters(const String& text, StartState& state) {
    const char* p = text.c_str();
    while (*p == '-') {
        ++p;
        for (; *p != '\0' && !isWhite(*p); ++p) {
            if (!applyLetter(*p, state)) {
                reportFatal("main", 337, "%s", usageText().c_str());
                return false;
            }
        }
        while (isWhite(*p)) ++p;
    }
    return true;
}

}  // namespace

StartState& startState() {
    static StartState state;
    return state;
}

void resetStartStateForTests() { startState() = StartState(); }

void parseShortOptions(const String& text, StartState& state) { parseLetters(text, state); }

void parseCommandLine(const std::vector<String>& arguments, StartState& state) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const String& argument = arguments[i];
        const LongOption* match = nullptr;
        for (const LongOption& option : kLongOptions) {
            if (argument == option.name) {
                match = &option;
                break;
            }
        }
        if (match == nullptr) {
            if (!parseLetters(argument, state)) return;
            continue;
        }
        if (!match->takesValue) {
            match->apply(state, String());
            continue;
        }
        // The trailing empty element makes sure a value is there; a list without it gets an empty one.
        ++i;
        match->apply(state, i < arguments.size() ? arguments[i] : String());
    }
}

String usageText() {
    static const char* const kLines[] = {
        "\n\n",
        "QEL\n",
        "Command Line Options\n\n",
        "-3 -dx3\t\t: Use DirectX 3\n",
        "-7 -dx7\t\t: Use DirectX 7\n",
        "-f -fullscreen\t: Fullscreen mode\n",
        "-g -gdi\t\t: Use Windows GDI\n",
        "-m -nomusic\t: Music off\n",
        "-s -nosound\t: Sound off\n",
        "-w -window\t: Windowed mode\n",
        "-path [path]\t: Path to game/mod files\n",
        "-height [N]\t: Specify screen height N\n",
        "-width [N]\t\t: Specify screen width N\n",
        "-bpp [N]\t\t: Specify screen bits per pixel N\n",
        "-mission [mission]\t: Start and run this mission\n",
        "-save [savegame]\t: Start and run this savegame\n",
        "-h -hardware\t: Use hardware acceleration through Direct3D\n",
        "-p -profile\t\t: Turn profiling on\n",
        "\n\n FOR INTERNAL USE ONLY\n\n",
        "-e: Show World Warnings\n",
        "-a: No Action Point or Ammo cost\n",
        "-n: Turn off AI\n",
        "-d: No Damage. Actors are always alive\n",
        "-u: Unrestricted Mission Paths\n",
        "-i: Enable sound warnings(for Obrenvale)\n",
        "-z: Autoload default mission\n",
        "-q: Autoload quick save\n",
        "-ovioynmbbic: Enable cheating\n",
    };
    String text;
    for (const char* line : kLines) text += String(line);
    return text;
}

#include "common/CommandLine.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/file/LogStream.h"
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

void appendSearchPath(StartState& s, const String& v) {
    if (s.searchPathOption.empty()) {
        s.searchPathOption = v;
    } else {
        s.searchPathOption += ';';
        s.searchPathOption += v;
    }
}

void setTicks(StartState& s, const String& v) {
    s.headlessTicks = decimalOr(v, 300);
    s.headlessTicksGiven = true;
}

void netCheckFull(StartState& s) {
    s.netCheck = true;
    s.netCheckFull = true;
}

/// One option: its long name, its letter, or both (the same effect); the
/// placeholder of its value when it takes one; the usage line's help.
/// The usage is drawn from this table, in its order.
struct Option {
    const char* name;
    char letter;
    const char* value;
    const char* help;
    void (*apply)(StartState& state, const String& value);
    bool internal = false;
    /// Changes the game's rules: a letter group setting it says so, so a typo is seen.
    bool changesRules = false;
    /// The flags it sets and where they act, as a letter group's line names
    /// them; the help text when none is given.
    const char* sets = nullptr;
};

const Option kOptions[] = {
    {"-dx3", '3', nullptr, "Use DirectX 3 (a Windows display path, emulated here)",
     [](StartState& s, const String&) { s.useDirectX3 = true; }},
    {"-dx7", '7', nullptr, "Use DirectX 7 (a Windows display path, emulated here)",
     [](StartState& s, const String&) { useDirectX7(s); }},
    {"-fullscreen", 'f', nullptr, "Fullscreen mode", [](StartState& s, const String&) { s.fullScreen = true; }},
    {"-gdi", 'g', nullptr, "Use Windows GDI (a Windows display path, emulated here)",
     [](StartState& s, const String&) { s.useGdi = true; }},
    {"-nomusic", 'm', nullptr, "Music off", [](StartState& s, const String&) { s.musicEnabled = false; }},
    {"-nosound", 's', nullptr, "Sound off", [](StartState& s, const String&) { s.soundEnabled = false; }},
    {"-window", 'w', nullptr, "Windowed mode", [](StartState& s, const String&) { s.fullScreen = false; }},
    {"-path", 0, "path", "Path to game/mod files", appendSearchPath},
    {"-height", 0, "N", "Specify screen height N",
     [](StartState& s, const String& v) { s.requestedHeight = decimalOr(v, 600); }},
    {"-width", 0, "N", "Specify screen width N",
     [](StartState& s, const String& v) { s.requestedWidth = decimalOr(v, 800); }},
    {"-bpp", 0, "N", "Specify screen bits per pixel N",
     [](StartState& s, const String& v) { s.requestedBpp = decimalOr(v, 32); }},
    {"-mission", 0, "mission", "Start and run this mission",
     [](StartState& s, const String& v) { s.startMissionPath = v; }},
    {"-save", 0, "savegame", "Start and run this savegame",
     [](StartState& s, const String& v) { s.startSavePath = v; }},
    {"-ticks", 0, "N", "Headless: play N ticks of the mission or savegame, then end", setTicks},
    {"-host", 0, nullptr, "Host a network game of the mission",
     [](StartState& s, const String&) { s.hostNetworkGame = true; }},
    {"-join", 0, "address", "Join the network game at the address (host[:port])",
     [](StartState& s, const String& v) { s.joinAddress = v; }},
    {"-noendgame", 0, nullptr, "No countdown ends a timed game",
     [](StartState& s, const String&) { s.noEndGame = true; }},
    {"-netcheck", 0, nullptr, "Report a checksum mismatch between machines in detail",
     [](StartState& s, const String&) { s.netCheck = true; }},
    {"-netcheckFull", 0, nullptr, "As -netcheck, the checksums covering each entity's whole state",
     [](StartState& s, const String&) { netCheckFull(s); }},
    {"-recordInput", 0, nullptr, "Record the input to replays/last.inp",
     [](StartState& s, const String&) { s.recordInput = true; }},
    {"-playInput", 0, "file", "Play recorded input back", [](StartState& s, const String& v) { s.playInputPath = v; }},
    {"-ailevel", 0, "N", "Add N to the computer players' level",
     [](StartState& s, const String& v) { readDecimal(v, s.aiLevelOffset); }},
    {"-nomission", 0, nullptr, "Accepted; no effect", [](StartState&, const String&) {}},
    {"-nosave", 0, nullptr, "Accepted; no effect", [](StartState&, const String&) {}},
    {"-hardware", 'h', nullptr, "Use hardware acceleration through Direct3D (emulated here; h in a letter group)",
     [](StartState& s, const String&) { useHardware(s); }},
    {"-profile", 'p', nullptr, "Turn profiling on",
     [](StartState& s, const String&) { s.profilingEnabled = !s.profilingEnabled; }},
    {nullptr, 'e', nullptr, "Show World Warnings",
     [](StartState& s, const String&) {
         s.worldWarnings = !s.worldWarnings;
         s.noExperience = true;
     },
     true, true, "worldWarnings, noExperience (single player)"},
    {nullptr, 'a', nullptr, "No Action Point or Ammo cost",
     [](StartState& s, const String&) {
         s.noActionPointCost = true;
         s.noAmmoCost = true;
     },
     true, true, "noActionPointCost, noAmmoCost (single player)"},
    {nullptr, 'n', nullptr, "Turn off AI", [](StartState& s, const String&) { s.turnOffAI = true; }, true, true,
     "turnOffAI (single player)"},
    {nullptr, 'd', nullptr, "With cheats on, no damage: actors are always alive; the view shows all",
     [](StartState& s, const String&) {
         s.protectHumanUnits = true;
         s.oneHitKills = true;
         s.revealAll = true;
     },
     true, true,
     "protectHumanUnits, oneHitKills (single player with cheats on only), revealAll (this machine's view only)"},
    {nullptr, 'u', nullptr, "Unrestricted Mission Paths",
     [](StartState& s, const String&) { s.unrestrictedMissionPaths = true; }, true, true, "unrestrictedMissionPaths"},
    {nullptr, 'i', nullptr, "Enable sound warnings(for Obrenvale)",
     [](StartState& s, const String&) { s.soundWarnings = true; }, true},
    {nullptr, 'z', nullptr, "Autoload default mission",
     [](StartState& s, const String&) { s.autoloadDefaultMission = true; }, true},
    {nullptr, 'q', nullptr, "Autoload quick save", [](StartState& s, const String&) { s.autoloadQuickSave = true; },
     true},
    {nullptr, 'x', nullptr, "No experience", [](StartState& s, const String&) { s.noExperience = true; }, true, true,
     "noExperience (single player)"},
    {"-ovioynmbbic", 0, nullptr, "Enable cheating", [](StartState& s, const String&) { s.cheatsEnabled = true; }, true},
};

/// The words that ask for the usage: it is printed and the program ends.
bool asksForUsage(const String& argument) {
    // A lone -h asks for help; in a letter group h keeps its hardware meaning.
    for (const char* word : {"-help", "--help", "-?", "-h"}) {
        if (argument == word) return true;
    }
    return false;
}

const Option* longOption(const String& argument) {
    for (const Option& option : kOptions) {
        if (option.name != nullptr && argument == option.name) return &option;
    }
    return nullptr;
}

const Option* letterOption(char letter) {
    for (const Option& option : kOptions) {
        if (option.letter != 0 && option.letter == letter) return &option;
    }
    return nullptr;
}

/// Letters apart, the edits that turn one text into the other.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

/// A group of four or more letters within two edits of a long option's name
/// ("-windw") was not meant letter by letter.
bool misspeltLongOption(const std::string& group) {
    if (group.size() < 4) return false;
    for (const Option& option : kOptions) {
        if (option.name != nullptr && editDistance("-" + group, option.name) <= 2) return true;
    }
    return false;
}

/// The usage goes to the log once, whole (it is longer than a report takes),
/// and the fatal report names the word refused.
void reportUsage(const String& word) {
    const String usage = usageText();
    getLogStream()->write(usage.c_str(), static_cast<std::int32_t>(usage.length()));
    getLogStream()->flush();
    reportFatal("main", 337, "\"%s\" is not an option (the options are listed above)", word.c_str());
}

/// A group that changes the game's rules names, on one line, every flag it
/// set: "-dam" meant as a word must not pass unseen.
void announceRuleChanges(const std::string& group, const std::vector<const Option*>& applied) {
    if (std::none_of(applied.begin(), applied.end(), [](const Option* o) { return o->changesRules; })) return;
    String line;
    line.format("-%s sets:", group.c_str());
    for (std::size_t i = 0; i < applied.size(); ++i) {
        line += String(i == 0 ? " " : "; ");
        line += String(applied[i]->sets != nullptr ? applied[i]->sets : applied[i]->help);
    }
    line += '\n';
    getLogStream()->write(line.c_str(), static_cast<std::int32_t>(line.length()));
    getLogStream()->flush();
}

/// False when the usage was reported (and the reporter returned): a word
/// that is no option, an unknown letter or a misspelt long option.
bool parseLetters(const String& text, StartState& state) {
    const char* p = text.c_str();
    if (*p != '-') {
        reportUsage(text);
        return false;
    }
    while (*p == '-') {
        ++p;
        const char* end = p;
        while (*end != '\0' && !isWhite(*end)) ++end;
        const std::string group(p, end);
        if (group.empty() || misspeltLongOption(group)) {
            reportUsage(text);
            return false;
        }
        std::vector<const Option*> applied;
        for (; p != end; ++p) {
            const Option* option = letterOption(*p);
            if (option == nullptr) {
                reportUsage(text);
                return false;
            }
            option->apply(state, String());
            applied.push_back(option);
        }
        announceRuleChanges(group, applied);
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
    // The program's name comes first and the list ends with one empty element: neither is an option.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const String& argument = arguments[i];
        if (argument.empty() && i + 1 == arguments.size()) break;
        if (asksForUsage(argument)) {
            state.usageAsked = true;
            return;
        }
        const Option* match = longOption(argument);
        if (match == nullptr) {
            if (!parseLetters(argument, state)) return;
            continue;
        }
        if (match->value == nullptr) {
            match->apply(state, String());
            continue;
        }
        // The trailing empty element makes sure a value is there; a list without it gets an empty one.
        ++i;
        match->apply(state, i < arguments.size() ? arguments[i] : String());
    }
}

/// An option's words as the usage shows them: "-3 -dx3", "-path [path]".
std::string optionWords(const Option& option) {
    std::string words;
    // A lone -h asks for this text: h stands for hardware only within a group.
    if (option.letter != 0 && option.letter != 'h') {
        words += '-';
        words += option.letter;
        if (option.name != nullptr) words += ' ';
    }
    if (option.name != nullptr) words += option.name;
    if (option.value != nullptr) words += std::string(" [") + option.value + "]";
    return words;
}

String usageText() {
    static const std::string kHelpWords = "-h, -help, --help, -?";
    // One column for the help texts, past the longest option's words.
    std::size_t column = kHelpWords.size();
    for (const Option& option : kOptions) column = std::max(column, optionWords(option).size());
    column += 2;
    const auto line = [column](std::string words, const char* help) {
        words.resize(column, ' ');
        return String((words + ": " + help + "\n").c_str());
    };
    String text("\n\nQEL\nCommand Line Options\n\n");
    bool internal = false;
    for (const Option& option : kOptions) {
        if (option.internal && !internal) text += String("\n\n FOR INTERNAL USE ONLY\n\n");
        internal = option.internal;
        text += line(optionWords(option), option.help);
    }
    text += String("\n");
    text += line(kHelpWords, "Show this text and end");
    return text;
}

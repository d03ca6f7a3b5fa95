#pragma once
// The localized text tables. Every text the program shows is looked up by key
// in one of these tables, each read from a file under the locale folder at
// start-up. Most tables can be given a substitution table (the language
// filter) that replaces listed words in every text looked up.

#include <cstdint>

#include "engine/dictionary/Dictionary.h"
#include "engine/string/String.h"

class Exception;

class Language {
public:
    /// The entity fields a display name and description are made from.
    struct EntityKeys {
        /// The name a level designer gave the entity; empty when none.
        String ownName;
        /// The key of the entity's kind.
        String typeKey;
        bool isActor = false;
    };

    /// The value of "sentinel" that every checked table must hold.
    static constexpr const char* kSentinelKey = "sentinel";
    static constexpr const char* kSentinelValue = "!";

    /// The tables loaded with the sentinel check, under the locale folder, in
    /// loading order.
    /// Where the fatal report of a table without its sentinel comes from.
    static constexpr const char* kReportSource = "common/language";
    static constexpr long kSentinelReportLine = 120;
    static constexpr const char* kCheckedTableFiles[] = {
        "gui/gui_text.txt",   "gui/help_text.txt", "game/reason.txt", "game/combat.txt", "game/characters.txt",
        "game/items.txt",     "game/ammo.txt",     "game/weapon.txt", "game/taunts.txt",
    };
    /// The parts of the merged game table, in loading order; any may be missing.
    static constexpr const char* kGameTextFiles[] = {
        "game/stat.txt", "game/skill.txt", "game/race.txt",     "game/trait.txt",
        "game/perk.txt", "game/chems.txt", "game/category.txt", "game/misc.txt",
    };
    /// The language filter's word list; may be missing.
    static constexpr const char* kBadWordsFile = "game/badwords.txt";
    /// The error texts, read on every errorText call; any may be missing.
    static constexpr const char* kErrorFiles[] = {"errors/generic.txt", "errors/network.txt", "errors/game.txt"};
    /// The texts every mission shares (the World's mission text table and the
    /// campaign's mission names); may be missing.
    static constexpr const char* kMissionTextFile = "game/generic_mission.txt";

    static Dictionary interfaceTexts;
    static Dictionary reasonTexts;
    static Dictionary combatTexts;
    /// Stats, skills, races, traits, perks, chems, categories and the rest, in one table.
    static Dictionary gameTexts;
    static Dictionary ammoTexts;
    static Dictionary weaponTexts;
    static Dictionary itemTexts;
    /// The language filter's substitution table.
    static Dictionary badWords;
    static Dictionary helpTexts;
    static Dictionary tauntTexts;
    /// The folder the tables were loaded from.
    static String localeFolder;
    static Dictionary characterTexts;

    /// Clears the tables and loads them all from the folder; a checked table
    /// that is missing or lacks its sentinel is fatal.
    static void load(const String& folder);
    /// The path under the locale folder: "" stays "", "/x" and "x" both become
    /// folder/x. A path that would leave the locale folder (a ".." climbing
    /// out of it, or a drive colon) answers "".
    static String localizePath(const String& relative);
    /// Loads the localized file into the table and checks its sentinel; a
    /// failed check is reported as fatal and answers false.
    static bool loadTable(Dictionary& table, const String& relative);

    /// Sets (or with null removes) the substitution table of every filtered
    /// table: all but the ammo, weapon, help and bad-word tables. The mission
    /// text table, when one is registered, is filtered too.
    static void setFilter(const Dictionary* substitution);
    /// The substitution table setFilter last set, or null.
    static const Dictionary* filter() { return filter_; }

    /// The World's mission text table while a World exists (null otherwise);
    /// the World registers it. The current filter is not applied here.
    static void setMissionTexts(Dictionary* table) { missionTexts_ = table; }
    static Dictionary* missionTexts() { return missionTexts_; }

    /// The text of an error key from the error files (read again on every
    /// call), or the key itself when they have no text for it.
    static String errorText(const String& key);
    /// errorText of the exception's message.
    static String exceptionText(const Exception& exception);

    /// The entity's display name: its own name, else the tables' "name_" entry
    /// for its kind; an actor without one is named by its type key.
    static String entityName(const EntityKeys& entity);
    /// The tables' "desc_" entry for the entity's kind; "" for a named entity.
    static String entityDescription(const EntityKeys& entity);

    /// Writes "gui/kav/<id>.txt" holding the "name_<id>" text, "\r\n" and the
    /// "desc_<id>" text for every "name_" key of the table. An id that is not
    /// a plain file name is skipped with a warning.
    static void exportHelpPages(const Dictionary& table);

    /// Empty tables, no folder, no filter, no mission texts (tests).
    static void resetForTests();

private:
    static const Dictionary* filter_;
    static Dictionary* missionTexts_;
};

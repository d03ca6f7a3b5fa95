// The starter data's reason and combat tables hold a text for every key the
// reason and combat messages build; its taunts are keyed by racial taunt names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "game/core/GameData.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/combat/Reason.h"

namespace {

// Parses a fresh copy of one table from the starter data's game texts. The check is an EXPECT
// because the ASSERT macros return without a value and so cannot be used in a function that
// returns a Dictionary.
Dictionary starterTable(const char* name) {
    // Binary mode passes the bytes to the parser unchanged, without translating line ends. A file
    // that cannot be opened yields empty text here rather than an error.
    std::ifstream in(std::string(QEL_STARTER_DATA) + "/locale/game/" + name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Dictionary table;
    EXPECT_TRUE(table.parse(text.c_str(), String(name))) << name;
    return table;
}

// Does the same from the locale directory itself, so the caller's path names the subdirectory, as
// in "gui/gui_text.txt".
Dictionary localeTable(const std::string& relative) {
    std::ifstream in(std::string(QEL_STARTER_DATA) + "/locale/" + relative, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Dictionary table;
    EXPECT_TRUE(table.parse(text.c_str(), String(relative.c_str()))) << relative;
    return table;
}

// A key that is present with an empty text fails like one without a text, since a player would see
// nothing either way. EXPECT lets the loop go on, so one run names every key that lacks a text.
void expectKeys(const Dictionary& table, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) EXPECT_FALSE(table.Find(String(key.c_str())).empty()) << key;
}

TEST(StarterTextsTest, theReasonTableHasEveryReasonKey) {
    const Dictionary reasons = starterTable("reason.txt");
    // These keys are spelled out because they do not come from a reason code or from the list of
    // attack failures, the two sources added below.
    std::vector<std::string> keys = {"log_userGainExperience", "log_gainExperience", "log_outOfTime",
                                     "ent_statChanged",        "log_statChanged",    "log_statRaised",
                                     "log_statLowered"};
    // Bits 2 to 8 are the codes 4, 8 and so on up to 256. keyOfCode gives the bare reason name, so
    // the "log_" prefix is added here; code 4 gives "log_badItem".
    for (int bit = 2; bit <= 8; ++bit) keys.push_back("log_" + std::string(ReasonMessage::keyOfCode(1 << bit).c_str()));
    // The failure keys are looked up as they stand, without a prefix.
    for (const char* key : CombatResultMessage::failureKeys) keys.emplace_back(key);
    expectKeys(reasons, keys);
}

TEST(StarterTextsTest, theCombatTableHasEveryBuiltKey) {
    const Dictionary combat = starterTable("combat.txt");
    std::vector<std::string> keys;
    // Four outcomes and three forms give twelve keys, from "CombatHit" to
    // "CombatCriticalMissSelf". The two hit outcomes add a Location key for each form, which makes
    // eighteen.
    for (const char* kind : {"Hit", "CriticalHit", "Miss", "CriticalMiss"}) {
        for (const char* who : {"", "Target", "Self"}) {
            const std::string key = std::string("Combat") + kind + who;
            // The ordinary hit on a target is the one key checked through a numbered variant,
            // "CombatHitTarget_4"; the comparison is with the whole key, so
            // "CombatCriticalHitTarget" keeps its plain name.
            keys.push_back(key == "CombatHitTarget" ? key + "_4" : key);
            // Tests the outcome rather than the finished key, and finds "Hit" in "CriticalHit"
            // too. The Location key is built from the key without "_4", giving
            // "CombatHitTargetLocation".
            if (std::string(kind).find("Hit") != std::string::npos) keys.push_back(key + "Location");
        }
    }
    for (const char* a : {"NoDamage", "SingleDamage", "MultipleDamage"})
        keys.push_back(std::string("CombatAmount") + a);
    // Each of the three sexes needs all six forms, eighteen keys in all, such as "CombatSexMaleHe"
    // and "CombatSexThingOther2".
    for (const char* sex : {"Male", "Female", "Thing"}) {
        for (const char* form : {"He", "Him", "Himself", "His", "Other1", "Other2"}) {
            keys.push_back(std::string("CombatSex") + sex + form);
        }
    }
    // The 0 is part of the fixed text, so the numbers run from "01" to "08". A two-digit number
    // would need the padding changed, as 10 would come out as "010".
    for (int l = 1; l <= 8; ++l) keys.push_back("CombatLocationHumanoid0" + std::to_string(l));
    for (const char* m :
         {"Fumble", "LoseAmmo", "DropAmmo", "LoseAP", "DropWeapon", "HitSelf", "WeaponDamage", "CriticalSelf"}) {
        // These keys start with "CriticalMiss" and have no "Combat" in front, unlike the
        // "CombatCriticalMiss" lines above, so the two groups do not overlap.
        keys.push_back(std::string("CriticalMiss") + m);
    }
    for (const char* h : {"Multiple", "BypassArmour", "DoubleDamage", "KnockOver", "DropWeapon", "Knockout",
                          "WeaponDamage", "MegaDamage"}) {
        // DropWeapon and WeaponDamage stand in both the miss and the hit list; the prefix makes
        // them separate keys, and each needs its own text.
        keys.push_back(std::string("CriticalHit") + h);
    }
    for (const char* p : {"dropWeapon", "knockOut", "stunned", "weaponDamage", "injuryTorso", "injuryRightLeg"}) {
        keys.push_back(std::string("POPUP_") + p);
    }
    keys.push_back("ExtraHumanoid10");
    keys.push_back("ExtraHumanoidDeath");
    // The death line's key ends in the dead one's action: a wrecked vehicle's is "Death".
    keys.push_back("ExtraVehicleDeathDeath");
    expectKeys(combat, keys);
}

// Works the other way round from the tests above: it starts from the keys in the table and asks
// whether the game could build each one. A misspelt race or situation would otherwise sit in the
// table without ever being found.
TEST(StarterTextsTest, everyTauntKeyIsARacialTauntNameAndASituation) {
    const Dictionary taunts = starterTable("taunts.txt");
    std::vector<String> keys;
    taunts.keys(keys);
    // The underscore belongs to the situation, so joining it to a racial taunt name gives the
    // whole key, as in "Human" and "_Attack" making "Human_Attack".
    const char* const situations[] = {"_Advance", "_Attack", "_Missed", "_Flee",  "_Damage", "_Torso",
                                      "_Head",    "_Eyes",   "_Arm",    "_Groin", "_Leg"};
    int found = 0;
    for (const String& key : keys) {
        // This entry is in the table but is not a taunt, so it is neither matched nor counted.
        if (key == "sentinel") continue;
        bool known = false;
        for (const GameData::RaceRow& race : GameData::raceTable) {
            // "None" marks a race without taunts. Without this skip a key such as "None_Attack"
            // would pass as known.
            if (std::string(race.taunt) == "None") continue;
            // known stays true once a pair has matched, whatever the later races and situations
            // give.
            for (const char* situation : situations) known = known || key == String(race.taunt) + situation;
        }
        EXPECT_TRUE(known) << key.c_str();
        ++found;
    }
    // An empty table, or one with nothing but the sentinel, would pass the loop without a single
    // check; this makes it fail.
    EXPECT_GT(found, 0);
    // The playable humans answer every situation.
    for (const char* situation : situations) expectKeys(taunts, {std::string("Human") + situation});
}

// One row of lookups that share a table and a prefix. A table may appear in several rows when its
// keys carry different prefixes, as "game/stat.txt" does with "name_", "short_" and "damage_".
struct LookedUpTexts {
    // The path below the locale directory, in the form localeTable takes.
    const char* table;
    /// Put before each key: a reason is shown through its "log_" line.
    const char* prefix;
    // The keys without the row's prefix. Listing one twice does no harm, since it is merely looked
    // up again.
    std::vector<std::string> keys;
};

TEST(StarterTextsTest, everyFixedKeyTheGameLooksUpHasAText) {
    // A row's prefix and key are joined as they are, with no separator added: "stat_rate" and "1"
    // make "stat_rate1", and "short_" and "Armor Piercing" make a key with a space in it. When
    // code starts looking up a new fixed key, it belongs in the row for its table here.
    const LookedUpTexts cases[] = {
        {"gui/gui_text.txt",
         "",
         {"out_of_sync",
          "my_out_of_sync",
          "chatWindow_team",
          "net_playerLeft",
          "log_gameSaved",
          "worldMap_menu",
          "mainMenu_menu",
          "gameMenu_saveGame",
          "gameMenu_loadGame",
          "gameMenu_options",
          "gameMenu_exit",
          "gameMenu_done",
          "gameMenu_keysHelp",
          "talvorn",
          "chatWindow_chat",
          "chatWindow_whisper",
          "menu_load",
          "toughguyError",
          "log_printScreen",
          "misc_victory",
          "misc_failure",
          "title",
          "copyright",
          "genericGui_yes",
          "genericGui_no",
          "genericGui_ok",
          "genericGui_accept",
          "genericGui_cancel",
          "genericGui_close",
          "genericGui_retry",
          "genericGui_apply",
          "genericGui_ignore",
          "genericGui_abort",
          "genericGui_open",
          "genericGui_save",
          "genericGui_done",
          "genericGui_exit",
          "custom_chars",
          "squad_outOfTime",
          "name_points",
          "gameSetupChatTitle",
          "objective_complete",
          "menu_quit",
          "misc_observer",
          "connectList_connect",
          "connectList_players",
          "connectList_status",
          "connectList_lobby",
          "connectList_select",
          "connectList_wait",
          "connectList_spawn",
          "connectList_ready",
          "connectList_kick",
          "scoreList_score",
          "scoreList_teams",
          "scoreList_frags",
          "scoreList_alive",
          "scoreList_lobbyTeam",
          "scoreList_numGamesWon",
          "score_title",
          "optionsNet_pointsLimit_default",
          "optionsNet_pointsLimit_ctf",
          "optionsNet_pointsLimit_scavenger",
          "misc_moveItems",
          "misc_setTimer",
          "misc_setFrequency",
          "calc_clear",
          "genericGui_all",
          "genericGui_done",
          "genericGui_cancel",
          "equipMenu_armor",
          "equipMenu_HP",
          "equipMenu_Dmg",
          "equipMenu_Rng",
          "equipMenu_AC",
          "equipMenu_Ammo",
          "paused",
          "pressAnyKey",
          "kavdex_briefings",
          "kavdex_dialogue",
          "kavdex_map",
          "kavdex_archives",
          "kavdex_off",
          "kavdex_startMission",
          "kavdex_back"}},
        // The status icons' tool tips and the labels the condition lines do not give.
        {"game/misc.txt",
         "desc_",
         {"poisoned", "radiated", "unconcious", "blind", "immobile", "concussed", "stunned", "encumbered", "winded",
          "crippled", "addicted", "overdosed", "withdrawl", "bandaged", "levelup", "sneak", "objectiveComplete"}},
        {"game/misc.txt", "name_", {"crippled", "levelup", "objectiveComplete"}},
        {"game/generic_mission.txt", "", {"mission_complete"}},
        {"game/misc.txt",
         "",
         {"default_Player_Name",   "mission_Brief",    "mission_noQuickSave", "name_mm_normal",
          "desc_mm_normal",        "name_mm_skirmish", "desc_mm_skirmish",    "name_mm_assault",
          "desc_mm_assault",       "name_mm_ctf",      "desc_mm_ctf",         "name_mm_scavengerHunt",
          "desc_mm_scavengerHunt", "name_NoItem",      "itemReqStr",          "itemAmmo",
          "itemDmgMult",           "itemPenMult",      "itemWeight",          "ammo_average"}},
        {"game/stat.txt",
         "name_",
         {"strength", "perception", "endurance", "charisma", "intelligence", "agility", "luck"}},
        // The character window's statistics column and record tabs.
        {"game/stat.txt",
         "short_",
         {"strength", "perception", "endurance", "charisma", "intelligence", "agility", "luck", "armorClass",
          "meleeDamage", "bonusDamage", "normalResist", "poisonResist", "radiationResist", "maxActionPoints",
          "maxCarryWeight", "healRate", "criticalChance", "skillPerLevel", "levelsPerPerk"}},
        {"game/stat.txt", "stat_rate", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"game/stat.txt", "name_", {"charPoints", "level",      "experience",  "nextLevel", "maxHitPoints", "poisoned",
                                    "radiated",   "unconcious", "blind",       "immobile",  "concussed",    "stunned",
                                    "encumbered", "winded",     "cripRArm",    "cripLArm",  "cripRLeg",     "cripLLeg",
                                    "addicted",   "overdosed",  "withdrawl",   "bandaged",  "status",       "kills",
                                    "sttraits",   "stperks",    "staddict",    "rank",      "reputation",   "Recruit",
                                    "Paragon",    "rep_legend", "rep_neutral", "rep_fiend"}},
        {"game/chems.txt",
         "name_",
         {"stimAddiction", "boostAddiction", "calmAddiction", "rushAddiction", "focusAddiction", "shieldAddiction",
          "dreamAddiction", "fuelAddiction"}},
        {"game/stat.txt", "damage_", {"normal", "fire", "gas", "explode", "energy", "electric"}},
        {"game/items.txt", "", {"desc_null"}},
        {"game/ammo.txt",
         "short_",
         {"None", "Armor Piercing", "Hollow Point", "Jacketed", "Frangible", "Tungsten", "Rubber", "Incendiary",
          "Subsonic", "Overcharged", "Depleted", "Blank"}},
        // The reasons the doors, containers, switches, items and characters give.
        {"game/reason.txt",
         "log_",
         {"noBarter",
          "isLocked",
          "nowLocked",
          "nowUnlocked",
          "doorBlocked",
          "lockpickUnlocked",
          "lockpickLocked",
          "lockpickFail",
          "lockpickImpossible",
          "tooHeavy",
          "badCount",
          "needsScience",
          "thingNeedsScience",
          "brokenScience",
          "failedScience",
          "usedScience",
          "scienceFailed",
          "powerNodeDisabled",
          "betaSoftwareFail",
          "skillOutOfReach",
          "stealCaught",
          "sneakRevealed",
          "brokenItem",
          "healLocation",
          "healDoesntNeed",
          "healBandaged",
          "healRequiresFirstAid",
          "healRequiresDoctor",
          "healCriticalFail",
          "healFail",
          "healAllCripples",
          "tookDamage",
          "repair",
          "repairDoesntNeed",
          "repairFail",
          "repairRequiresItem",
          "badLocation",
          "alreadyDone",
          "poisonDamage",
          "trapFound",
          "trapDisarm",
          "trapFailDisarm",
          "trapFailWarning",
          "trapCritical",
          "trapAlreadyDisarm",
          "trapScience",
          "trapFailScience",
          "trapCannot",
          "trapCannotLay",
          "overwatchEnabled",
          "overwatchRequiresAP",
          "ambusher",
          "radAdded1",
          "radAdded2",
          "feelBetter1",
          "geigerClick1",
          "geigerClick2",
          "radDamage0",
          "radDamage1",
          "radDamage2",
          "radDamage3",
          "radDamage4",
          "radDamage5",
          "radiationDeath",
          "genericHealDeath",
          "poison",
          "poisonCured",
          "poisonDeath",
          "overdose",
          "overdoseDamage",
          "overdoseDeath",
          "encumbered",
          "encumberedNot",
          "gainExperience",
          "goodFruit",
          "badFruit"}},
        // The skill chooser's buttons and their tool tips.
        {"game/skill.txt", "name_", {"sneak", "lockpick", "steal", "traps", "firstAid", "doctor", "science", "repair"}},
        {"gui/help_text.txt", "", {"useskill"}},
    };
    for (const LookedUpTexts& c : cases) {
        // expectKeys reports the key alone, so the trace adds the table in which it was missing.
        SCOPED_TRACE(c.table);
        std::vector<std::string> keys;
        // An empty prefix leaves the key unchanged, which is how rows with full key names work.
        for (const std::string& key : c.keys) keys.push_back(c.prefix + key);
        // The table is read and parsed again for each row, so rows do not depend on one another or
        // on their order.
        expectKeys(localeTable(c.table), keys);
    }
}

TEST(StarterTextsTest, theLoadQuestionFitsAMissionOutsideACampaign) {
    // The game menu asks it in every mission, a skirmish's too.
    const std::string question = localeTable("gui/gui_text.txt").Find(String("menu_load")).c_str();
    // An empty text would also contain no "campaign", so without this check a missing question
    // would pass the next one.
    EXPECT_FALSE(question.empty());
    EXPECT_EQ(question.find("campaign"), std::string::npos) << question;
}

}  // namespace

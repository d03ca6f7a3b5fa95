// The starter data's reason and combat tables hold a text for every key the
// reason and combat messages build; its taunts are keyed by racial taunt names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "game/core/GameData.h"
#include "game/core/Messages.h"
#include "game/core/Reason.h"

namespace {

Dictionary starterTable(const char* name) {
    std::ifstream in(std::string(QEL_STARTER_DATA) + "/locale/game/" + name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Dictionary table;
    EXPECT_TRUE(table.parse(text.c_str(), String(name))) << name;
    return table;
}

void expectKeys(const Dictionary& table, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) EXPECT_FALSE(table.Find(String(key.c_str())).empty()) << key;
}

TEST(StarterTextsTest, theReasonTableHasEveryReasonKey) {
    const Dictionary reasons = starterTable("reason.txt");
    std::vector<std::string> keys = {"log_userGainExperience", "log_gainExperience", "log_outOfTime",
                                     "ent_statChanged",        "log_statChanged",    "log_statRaised",
                                     "log_statLowered"};
    for (int bit = 2; bit <= 8; ++bit) keys.push_back("log_" + std::string(ReasonMessage::keyOfCode(1 << bit).c_str()));
    for (const char* key : CombatResultMessage::failureKeys) keys.emplace_back(key);
    expectKeys(reasons, keys);
}

TEST(StarterTextsTest, theCombatTableHasEveryBuiltKey) {
    const Dictionary combat = starterTable("combat.txt");
    std::vector<std::string> keys;
    for (const char* kind : {"Hit", "CriticalHit", "Miss", "CriticalMiss"}) {
        for (const char* who : {"", "Target", "Self"}) {
            const std::string key = std::string("Combat") + kind + who;
            keys.push_back(key == "CombatHitTarget" ? key + "_4" : key);
            if (std::string(kind).find("Hit") != std::string::npos) keys.push_back(key + "Location");
        }
    }
    for (const char* a : {"NoDamage", "SingleDamage", "MultipleDamage"})
        keys.push_back(std::string("CombatAmount") + a);
    for (const char* sex : {"Male", "Female", "Thing"}) {
        for (const char* form : {"He", "Him", "Himself", "His", "Other1", "Other2"}) {
            keys.push_back(std::string("CombatSex") + sex + form);
        }
    }
    for (int l = 1; l <= 8; ++l) keys.push_back("CombatLocationHumanoid0" + std::to_string(l));
    for (const char* m :
         {"Fumble", "LoseAmmo", "DropAmmo", "LoseAP", "DropWeapon", "HitSelf", "WeaponDamage", "CriticalSelf"}) {
        keys.push_back(std::string("CriticalMiss") + m);
    }
    for (const char* h : {"Multiple", "BypassArmour", "DoubleDamage", "KnockOver", "DropWeapon", "Knockout",
                          "WeaponDamage", "MegaDamage"}) {
        keys.push_back(std::string("CriticalHit") + h);
    }
    for (const char* p : {"dropWeapon", "knockOut", "stunned", "weaponDamage", "injuryTorso", "injuryRightLeg"}) {
        keys.push_back(std::string("POPUP_") + p);
    }
    keys.push_back("ExtraHumanoid10");
    keys.push_back("ExtraHumanoidDeath");
    expectKeys(combat, keys);
}

TEST(StarterTextsTest, everyTauntKeyIsARacialTauntNameAndASituation) {
    const Dictionary taunts = starterTable("taunts.txt");
    std::vector<String> keys;
    taunts.keys(keys);
    const char* const situations[] = {"_Advance", "_Attack", "_Missed", "_Flee",  "_Damage", "_Torso",
                                      "_Head",    "_Eyes",   "_Arm",    "_Groin", "_Leg"};
    int found = 0;
    for (const String& key : keys) {
        if (key == "sentinel") continue;
        bool known = false;
        for (const GameData::RaceRow& race : GameData::raceTable) {
            if (std::string(race.taunt) == "None") continue;
            for (const char* situation : situations) known = known || key == String(race.taunt) + situation;
        }
        EXPECT_TRUE(known) << key.c_str();
        ++found;
    }
    EXPECT_GT(found, 0);
    // The playable humans answer every situation.
    for (const char* situation : situations) expectKeys(taunts, {std::string("Human") + situation});
}

}  // namespace

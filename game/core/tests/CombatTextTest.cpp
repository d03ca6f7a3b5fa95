/*
 * Checks how a combat result becomes text. A message picks a key from what happened, looks up one
 * of its variants, fills in names, amounts and pronouns, and posts the line either to the entities
 * or to the World's message list; critical results can add extra lines and pop-ups. The fixture
 * fills the global text table with short made-up entries, and a recording handler keeps what was
 * posted. Keys a test leaves out are reported as warnings, which are captured and checked too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Language.h"
#include "game/core/tests/RulesFixture.h"
#include "game/entity/combat/CombatText.h"
#include "game/entity/combat/Messages.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using rulestest::Character;
using testsupport::WarningCapture;

/// A character whose sex and life the test sets.
class Person : public Character {
public:
    // Needs theWorld to be set. If the world refuses the entity, it is still owned here, so it is
    // deleted and null is returned; a registered one is not deleted by the tests.
    static Person* make(int player, const char* name, const char* sex) {
        auto* p = new Person();
        p->initDefaults();
        if (!theWorld->registerEntity(p)) {
            delete p;
            return nullptr;
        }
        p->playerIndex = player;
        p->displayName = name;
        p->sex = sex;
        return p;
    }
    // Exact comparison, so any other text, such as "Thing", is neither male nor female.
    bool isMale() override { return sex == "Male"; }
    bool isFemale() override { return sex == "Female"; }
    bool isAlive() override { return alive; }
    bool isActor() override { return true; }
    std::string sex;
    bool alive = true;
};

class CombatTextTest : public testing::Test {
protected:
    CombatTextTest() {
        worldtest::makePlayers(*world, 3, {1});
        world->handler = &handler;
        // The table is global and outlives the fixture. It is emptied here and again in the
        // destructor, so that no key from one test can hide a missing key in another.
        Language::combatTexts.clear();
        resetCombatTextForTests(11);
        for (const char* sex : {"Male", "Female", "Thing"}) {
            const std::string s(sex);
            const char* his = s == "Male" ? "his" : s == "Female" ? "her" : "its";
            text("CombatSex" + s + "He", s == "Male" ? "he" : s == "Female" ? "she" : "it");
            text("CombatSex" + s + "His", his);
            // These forms get marker texts such as "MaleHim", which name the sex and form that
            // were looked up.
            for (const char* form : {"Him", "Himself", "Other1", "Other2"}) text("CombatSex" + s + form, s + form);
        }
    }
    ~CombatTextTest() override { Language::combatTexts.clear(); }
    static void text(const std::string& key, const std::string& value) {
        Language::combatTexts.insert(String(key.c_str()), String(value.c_str()));
    }
    // The fraction f chooses the variant, and a negative one asks for a random variant.
    static std::string lookup(const char* key, float f) {
        String k(key);
        return std::string(lookupCombatString(Language::combatTexts, k, f).c_str());
    }

    // Declared before the world, so it is built first and destroyed last, and is in place while
    // the world is set up and torn down.
    WarningCapture warnings;
    worldtest::ScopedWorld world;
    worldtest::RecordingHandler handler;
};

TEST_F(CombatTextTest, variantsFollowTheFraction) {
    // The _Size entry holds the number of variants, which are numbered from 1.
    text("CombatHitTarget_Size", "4");
    for (int i = 1; i <= 4; ++i) text("CombatHitTarget_" + std::to_string(i), "v" + std::to_string(i));
    // The factor 0.0125 turns damage into a share of 80. The expected variants match 1 plus the
    // share times 3, rounded: 13 gives 0.4875 and so v1, 14 gives 0.525 and so v2, and 40 gives
    // 1.5 and so v3. Damage above 80 stays at v4.
    const struct {
        std::int32_t damage;
        const char* variant;
    } cases[] = {{0, "v1"}, {40, "v3"}, {79, "v4"}, {80, "v4"}, {500, "v4"}, {14, "v2"}, {13, "v1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(lookup("CombatHitTarget", static_cast<float>(c.damage) * 0.0125f), c.variant) << c.damage;
    }
    // A random variant is one of them, chosen by the text generator alone.
    const std::uint32_t seed = theWorld->getRandom().seed;
    const std::string any = lookup("CombatHitTarget", -1.0f);
    EXPECT_TRUE(any == "v1" || any == "v2" || any == "v3" || any == "v4") << any;
    // Choosing a text must leave the world's seed alone, or showing a message would shift the
    // random rolls that follow it.
    EXPECT_EQ(theWorld->getRandom().seed, seed);
}

TEST_F(CombatTextTest, missingVariantsFallBackToThePlainKey) {
    text("Plain", "plain text");
    EXPECT_EQ(lookup("Plain", -1.0f), "plain text");
    // A key with no text at all gives an empty string and a warning, not a failure.
    EXPECT_EQ(lookup("Nothing", -1.0f), "");
    EXPECT_TRUE(warnings.contains("Could not find combat string: Nothing"));
    text("Three_Size", "3");
    text("Three_1", "one");
    text("Three_3", "three");
    text("Three", "fallback");
    // Share 0.5 of three variants is 1 + 0.5 x 2 = 2, the one left out, so the plain key steps in.
    EXPECT_EQ(lookup("Three", 0.5f), "fallback");  // variant 2 is missing
    EXPECT_EQ(lookup("Three", 1.0f), "three");
    EXPECT_EQ(lookup("Gone_X", 0.0f), "");
}

TEST_F(CombatTextTest, pronounsFollowEachPersonsSex) {
    Person* ann = Person::make(1, "Ann", "Female");
    Person* bob = Person::make(2, "Bob", "Male");
    String s("<sex1_he> hit <sex2_his> arm");
    // The digit in a token selects the person: sex1 is the first handle, sex2 the second.
    replaceSexTokens(ann->getHandle(), bob->getHandle(), s);
    EXPECT_EQ(s, "she hit his arm");
    EXPECT_EQ(warnings.count(), 0u);
    String alone("<sex1_he> saw <sex2_his> gun");
    // With no second person the sex2 tokens fall back to the neutral words. The warning quotes the
    // line with sex1 already replaced, so the first person is handled before the gap is noticed.
    replaceSexTokens(ann->getHandle(), EntityHandle(), alone);
    EXPECT_EQ(alone, "she saw its gun");
    EXPECT_TRUE(warnings.contains("Remaining sex strings and no second person in: she saw <sex2_his> gun"));
}

TEST_F(CombatTextTest, combatLinesAreBuiltFromKeyPiecesAndPostedByImportance) {
    Person* ann = Person::make(1, "Ann", "Female");
    Person* bob = Person::make(2, "Bob", "Male");
    // The key is assembled from pieces: Combat, then Hit or Miss, then Target if there is one. The
    // <amount_string> token is itself filled from a separate text that contains <amount>.
    text("CombatHit", "<attacker> hits.");
    text("CombatMiss", "<attacker> misses.");
    text("CombatMissTarget", "<attacker> misses <target>.");
    text("CombatHitTarget", "<attacker> hits <target> for <amount_string>.");
    text("CombatAmountMultipleDamage", "<amount> points");
    text("ExtraHumanoidDeath", "<person> dies.");

    // A bare miss: importance 3, to the target and to the attacker of another player.
    CombatMessage miss;
    miss.attacker = ann->getHandle();
    miss.target = bob->getHandle();
    // No rounds on target makes the message a miss; left at its default, as in the position attack
    // below, it prints as a hit.
    miss.rounds = 0;
    std::vector<String> lines;
    miss.print(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Ann misses Bob.");
    ASSERT_EQ(handler.messages.size(), 2u);
    // The recorded kind is the importance times 1000. The target is told first, then the attacker.
    EXPECT_EQ(handler.kinds[0], 3000);
    EXPECT_EQ(handler.messages[0].entity, bob->getHandle());
    EXPECT_EQ(handler.messages[1].entity, ann->getHandle());

    // A position attack names no target.
    CombatMessage shot;
    shot.attacker = ann->getHandle();
    lines.clear();
    shot.print(lines);
    EXPECT_EQ(lines[0], "Ann hits.");
    CombatMessage wide = shot;
    wide.rounds = 0;
    lines.clear();
    wide.print(lines);
    EXPECT_EQ(lines[0], "Ann misses.");

    // A kill goes through the World at importance 1.
    gameData().resetForTests();
    // Whether the hit killed is not part of the message: print asks the target itself, so its life
    // must be set before printing.
    bob->alive = false;
    CombatMessage kill;
    kill.attacker = ann->getHandle();
    kill.target = bob->getHandle();
    kill.damage = 30;
    // The handler still holds what the earlier messages posted, so the kill is measured against
    // these counts.
    const std::size_t posted = handler.worldMessages.size();
    const std::size_t shown = handler.messages.size();
    lines.clear();
    kill.print(lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Ann hits Bob for 30 points.");
    EXPECT_EQ(lines[1], "Bob dies.");
    // Both lines go to the World, the hit line as well as the death line, and the entities get
    // nothing new.
    ASSERT_EQ(handler.worldMessages.size(), posted + 2);
    EXPECT_EQ(handler.worldMessages.back().level, 1);
    EXPECT_EQ(handler.worldMessages.back().text, "Bob dies.");
    EXPECT_FALSE(handler.worldMessages.back().shownOnView) << "the message list, not the view";
    EXPECT_EQ(handler.messages.size(), shown);
    // Printing also writes to the message: the death is marked in bit 24 of the detail.
    EXPECT_EQ(kill.critical.detail, 1u << 24);

    // A stale attacker prints nothing.
    CombatMessage orphan;
    lines.clear();
    orphan.print(lines);
    EXPECT_TRUE(lines.empty());
}

// Critical results as a player reads them: the critical effects of a hit
// (or the failure of a miss) name themselves in the message line, joined by
// the connector, at the aimed place; injured places and extra damage add
// lines of their own; the hit person shows a pop-up for each dropped weapon,
// knockout, stun, damaged weapon and injured place, unless dead.
TEST_F(CombatTextTest, criticalEffectsMakeTheLineTheExtraLinesAndThePopUps) {
    gameData().resetForTests();
    Person* ann = Person::make(1, "Ann", "Female");
    Person* bob = Person::make(2, "Bob", "Male");
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(bob, nullptr);
    text("CombatHitTarget", "<attacker> hits <target> for <amount_string>.");
    text("CombatCriticalHitTarget", "<attacker> critically hits <target> for <amount_string>, <critical_string>.");
    // The form with a place is used only for a critical hit at an aimed location; location 2
    // becomes the two-digit ending 02.
    text("CombatCriticalHitTargetLocation",
         "<attacker> critically hits <target> in <location_string> for <amount_string>, <critical_string>.");
    text("CombatCriticalMissTarget", "<attacker> critically misses <target>: <critical_string>.");
    text("CombatAmountMultipleDamage", "<amount> points");
    text("CombatAmountNoDamage", "nothing");
    text("CombatLocationHumanoid02", "the head");
    text("CriticalHitMultiple", " and ");
    text("CriticalHitBypassArmour", "bypassing armour");
    text("CriticalHitDoubleDamage", "doubling damage");
    // In the critical texts sex1 is the one who suffers the effect: the target for a hit, so "he"
    // for Bob, but the attacker for a miss, so "she" for Ann.
    text("CriticalHitKnockout", "so <sex1_he> falls senseless");
    text("CriticalHitDropWeapon", "so <sex1_he> drops <sex1_his> gun");
    text("CriticalHitWeaponDamage", "breaking <sex1_his> gun");
    text("CriticalMissFumble", "<sex1_he> fumbles");
    text("CriticalMissDropWeapon", "<sex1_he> drops <sex1_his> gun");
    // The number is the bit in the detail plus one: bit 1 selects 02 and bit 6 selects 07. The
    // bleeding amount sits from bit 8 upwards, so 5u << 8 fills <amount_string> with 5 points.
    text("ExtraHumanoid02", "<person>'s head is hurt.");
    text("ExtraHumanoid07", "<person>'s left leg is hurt.");
    text("ExtraHumanoid10", "<person> bleeds for <amount_string>.");
    text("ExtraHumanoidDeath", "<person> dies.");
    text("POPUP_dropWeapon", "DROPPED");
    text("POPUP_knockOut", "OUT");
    text("POPUP_stunned", "STUNNED");
    text("POPUP_weaponDamage", "BROKEN");
    text("POPUP_injuryHead", "HEAD");
    text("POPUP_injuryLeftLeg", "LEFT LEG");

    struct Case {
        const char* name;
        std::uint16_t hitEffects;
        std::uint8_t failureEffects;
        std::uint32_t detail;
        // 0 means no aimed place.
        std::int32_t bodyLocation;
        std::int32_t rounds;
        std::int32_t damage;
        bool targetAlive;
        std::vector<std::string> lines;
        std::vector<std::string> popups;
        /// Of every line to the entities; 0: to the World's message list at level 1.
        std::int32_t importance;
    };
    // In the second case bits 1 and 6 are set with location 2, so the line takes the form with a
    // place and joins "doubling damage" and "so he falls senseless" with " and ". The stun, bit 9,
    // adds a pop-up but no words to the line. Failures work differently: of bits 4 and 6 only the
    // lowest names the miss. Injuries lift all lines of a message from importance 2 to 1, and a
    // death sends them to the World instead.
    const Case cases[] = {
        {"armour bypassed",
         1u << 0,
         0,
         0,
         0,
         1,
         12,
         true,
         {"Ann critically hits Bob for 12 points, bypassing armour."},
         {},
         2},
        {"double damage and a knockout at the aimed head",
         (1u << 1) | (1u << 6),
         0,
         0,
         2,
         1,
         20,
         true,
         {"Ann critically hits Bob in the head for 20 points, doubling damage and so he falls senseless."},
         {"OUT"},
         2},
        {"a weapon dropped and a stun",
         (1u << 5) | (1u << 9),
         0,
         0,
         0,
         1,
         3,
         true,
         {"Ann critically hits Bob for 3 points, so he drops his gun."},
         {"DROPPED", "STUNNED"},
         2},
        {"a weapon dropped by the other bit",
         1u << 4,
         0,
         0,
         0,
         1,
         3,
         true,
         {"Ann critically hits Bob for 3 points, so he drops his gun."},
         {"DROPPED"},
         2},
        {"a broken gun, a hurt head and leg and bleeding",
         1u << 7,
         0,
         (1u << 1) | (1u << 6) | (5u << 8),
         0,
         1,
         9,
         true,
         {"Ann critically hits Bob for 9 points, breaking his gun.", "Bob's head is hurt.", "Bob's left leg is hurt.",
          "Bob bleeds for 5 points."},
         {"BROKEN", "HEAD", "LEFT LEG"},
         1},
        {"a fumble", 0, 1u << 0, 0, 0, 0, 0, true, {"Ann critically misses Bob: she fumbles."}, {}, 2},
        {"the lowest failure names the miss",
         0,
         (1u << 4) | (1u << 6),
         0,
         0,
         0,
         0,
         true,
         {"Ann critically misses Bob: she drops her gun."},
         {},
         2},
        {"an aimed plain hit names no place", 0, 0, 0, 3, 1, 7, true, {"Ann hits Bob for 7 points."}, {}, 2},
        {"a knockout that kills: no pop-up over the dead",
         1u << 6,
         0,
         0,
         0,
         1,
         40,
         false,
         {"Ann critically hits Bob for 40 points, so he falls senseless.", "Bob dies."},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler is shared by all cases, so its records are emptied before each one.
        handler.popups.clear();
        handler.messages.clear();
        handler.kinds.clear();
        handler.worldMessages.clear();
        // Set anew on each pass, because Bob is one entity used by all cases and the last one has
        // him dead.
        bob->alive = c.targetAlive;
        // A new message for each case, since print can write to the critical detail.
        CombatMessage message;
        message.attacker = ann->getHandle();
        message.target = bob->getHandle();
        message.critical.hitEffects = c.hitEffects;
        message.critical.failureEffects = c.failureEffects;
        message.critical.detail = c.detail;
        message.bodyLocation = c.bodyLocation;
        message.rounds = c.rounds;
        message.damage = c.damage;
        std::vector<String> lines;
        message.print(lines);
        std::vector<std::string> printed;
        for (const String& line : lines) printed.emplace_back(line.c_str());
        // Compares whole lists, so a missing, extra or misordered line fails as well.
        EXPECT_EQ(printed, c.lines);
        std::vector<std::string> popups;
        for (const auto& shown : handler.popups) {
            popups.push_back(shown.text);
            EXPECT_EQ(shown.entity, bob->getHandle()) << "over the one hit";
        }
        EXPECT_EQ(popups, c.popups);
        if (c.importance == 0) {
            EXPECT_TRUE(handler.messages.empty());
            ASSERT_EQ(handler.worldMessages.size(), c.lines.size());
            for (const auto& posted : handler.worldMessages) EXPECT_EQ(posted.level, 1);
        } else {
            // Each line to the one hit and to the attacker, a player apart.
            ASSERT_EQ(handler.kinds.size(), 2 * c.lines.size());
            for (const std::int32_t kind : handler.kinds) EXPECT_EQ(kind, c.importance * 1000);
        }
        // The captured warnings are not cleared between cases, so a missing text in one case also
        // fails the later ones; the first failing trace is the one to look at.
        EXPECT_FALSE(warnings.contains("Could not find combat string")) << "every text found";
        EXPECT_FALSE(warnings.contains("didnt replace tokens")) << "every token replaced";
        EXPECT_FALSE(warnings.contains("combat popup token")) << "every pop-up found";
    }
}

}  // namespace

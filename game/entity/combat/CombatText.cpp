/*
 * Turns text keys into finished wording. A lookup picks one numbered variant of a key and puts its
 * text in the key's place; pronoun tokens in that text are then filled in from the sex of up to
 * two persons. The variant generator and the pronouns share one state object, which is built on
 * first use and which the test reset replaces as a whole.
 */
#include "game/entity/combat/CombatText.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/Language.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/math/Saturate.h"
#include "game/core/CoreInternal.h"
#include "game/core/GameData.h"
#include "game/entity/Entity.h"
#include "game/world/WorldLog.h"

namespace {

struct VariantState {
    bool seeded = false;
    Random random;
    bool pronounsRead = false;
    // [sex][form]: Male, Female, Thing x He, Him, Himself, His, Other1, Other2.
    String pronouns[3][6];
};

VariantState& state() {
    static VariantState s;
    return s;
}

const char* const kSexes[3] = {"Male", "Female", "Thing"};
// Same order as kFormTokens: these end the table keys, those stand in the tokens, and one index
// serves both.
const char* const kForms[6] = {"He", "Him", "Himself", "His", "Other1", "Other2"};
const char* const kFormTokens[6] = {"he", "him", "himself", "his", "other1", "other2"};

bool has(const String& text, const char* part) { return text.findText(part) >= 0; }

/// The decimal count of a "_Size" entry; -1 when it is missing or not a number.
std::int32_t readCount(const String& text) {
    if (text.empty()) return -1;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return -1;
    return n > 1000000 ? 1000000 : static_cast<std::int32_t>(n);
}

// Each form draws one of its variants at random and keeps it until the state is reset; later
// changes to the table do not reach these words.
void readPronouns() {
    VariantState& s = state();
    if (s.pronounsRead) return;
    s.pronounsRead = true;
    for (int sex = 0; sex < 3; ++sex) {
        for (int form = 0; form < 6; ++form) {
            String key = String("CombatSex") + kSexes[sex] + kForms[form];
            s.pronouns[sex][form] = lookupCombatString(Language::combatTexts, key, -1.0f);
        }
    }
}

// Anything but Male or Female, an unresolved handle included, takes row 2, Thing.
int sexRow(EntityHandle person) {
    Entity* entity = person.resolve();
    const String sex = entity != nullptr ? entity->getSexName() : String("Thing");
    for (int i = 0; i < 2; ++i) {
        if (sex == kSexes[i]) return i;
    }
    return 2;
}

void replacePerson(int person, EntityHandle who, String& text) {
    const String(&texts)[6] = state().pronouns[sexRow(who)];
    const String prefix = String("<sex") + coreinternal::decimal(person) + "_";
    for (int form = 0; form < 4; ++form) text.replaceAll(prefix + kFormTokens[form] + ">", texts[form]);
    if (!has(text, "<sex")) return;
    for (int form = 4; form < 6; ++form) text.replaceAll(prefix + kFormTokens[form] + ">", texts[form]);
}

}  // namespace

String entityDisplayName(Entity* entity) {
    if (entity == nullptr) return String();
    return Language::entityName(Language::EntityKeys{entity->getCustomName(), entity->displayName, entity->isActor()});
}

Random& combatTextRandom() {
    VariantState& s = state();
    if (!s.seeded) {
        s.seeded = true;
        s.random.seed = static_cast<std::uint32_t>(std::time(nullptr)) * 214013u + 2531011u;
    }
    return s.random;
}

void resetCombatTextForTests(std::uint32_t seed) {
    VariantState& s = state();
    s = VariantState();
    // Set by hand, or the first draw would replace the given seed with one from the clock.
    s.seeded = true;
    s.random.seed = seed;
}

// The key's _Size entry holds the number of variants; without a positive one the bare key is used.
// A fraction is spread over 1 to n: for n = 4 and f = 0.5, 3 * 0.5 + 0.5 is 2, plus 1 gives
// variant 3.
String& lookupCombatString(const Dictionary& table, String& key, float f) {
    // Written as a negation so that NaN, too, becomes 1.
    if (!(f < 1.0f)) f = 1.0f;
    const std::int32_t n = readCount(table.Find(key + "_Size"));
    String suffix;
    if (n > 0) {
        const std::int32_t i = f >= 0.0f
                                   ? saturateFloatToInt32(static_cast<float>(n - 1) * f + 0.5f) + 1
                                   : saturateFloatToInt32(combatTextRandom().range(1.0f, static_cast<float>(n)) + 0.5f);
        suffix = String("_") + coreinternal::decimal(i);
    }
    String text = table.Find(key + suffix);
    // A numbered entry that is missing falls back to the bare key. The key must stay unchanged
    // until after the log line, which still names it.
    if (text.empty() && !suffix.empty()) text = table.Find(key);
    if (text.empty()) worldLog("Could not find combat string: %s", (key + suffix).c_str());
    key = text;
    return key;
}

void replaceSexTokens(EntityHandle first, EntityHandle second, String& text) {
    readPronouns();
    if (!has(text, "<sex")) return;
    replacePerson(1, first, text);
    if (has(text, "<sex")) {
        // This only logs: the tokens of the second person are still replaced, with the Thing words
        // if the handle does not resolve.
        if (second.resolve() == nullptr || second.isNull()) {
            worldLog("Remaining sex strings and no second person in: %s", text.c_str());
        }
        replacePerson(2, second, text);
    }
    if (has(text, "<sex")) worldLog("Remaining sex strings in: %s", text.c_str());
}

String getBodyLocationText(EntityHandle target, std::int32_t location) {
    if (location < 1) return String();
    Entity* entity = target.resolve();
    const std::int32_t race = entity != nullptr ? entity->getAttributes().traits[Traits::Race] : 0;
    char digits[16];
    // Location 3 becomes 03, the ending of the key after the body type.
    std::snprintf(digits, sizeof digits, "0%d", location);
    String key = String("CombatLocation") + gameData().getPhysicalType(race) + digits;
    lookupCombatString(Language::combatTexts, key, -1.0f);
    replaceSexTokens(target, EntityHandle(), key);
    return key;
}

String buildAmountText(std::int32_t amount) {
    String key = String("CombatAmount") + (amount == 0 ? "NoDamage" : amount == 1 ? "SingleDamage" : "MultipleDamage");
    lookupCombatString(Language::combatTexts, key, -1.0f);
    if (amount > 1) key.replaceAll(String("<amount>"), coreinternal::decimal(amount));
    return key;
}

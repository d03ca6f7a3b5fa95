/*
 * Turns the outcome of an action into text for a character: a line in the combat log, words said
 * over the entity, and the experience the action grants. A result record is wrapped in a
 * ReasonMessage, whose print takes a key from the record's reason or code, looks up the ent_ and
 * log_ texts under it and has formatReasonText fill in the tokens. Characters that no person plays
 * get no output. Changes of stats take their own route and post their lines straight to the
 * character, without a ReasonMessage.
 */
#include "game/entity/combat/Reason.h"

#include <cstdio>
#include <cstdlib>

#include "common/Language.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/report/ErrorReporter.h"
#include "game/core/CoreInternal.h"
#include "game/core/GameData.h"
#include "game/entity/Entity.h"
#include "game/entity/combat/CombatText.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

using coreinternal::kWhite;
using coreinternal::live;

/// Whether the entity's player exists and is played by a person.
bool humanControlled(Entity* entity) {
    if (entity == nullptr || theWorld == nullptr) return false;
    const std::int32_t index = entity->playerIndex;
    // The sign is tested before the cast, because a negative index turned into size_t would become
    // a huge number. An entity without a valid player counts as not human.
    if (index < 0 || static_cast<std::size_t>(index) >= theWorld->players.size()) return false;
    return theWorld->players[static_cast<std::size_t>(index)].isHuman();
}

String reasonText(const String& key) { return Language::reasonTexts.Find(key); }

/// The display name of an entity for a token; its type name in brackets when it has none.
String tokenName(Entity* entity, const char* missing) {
    String name = entityDisplayName(entity);
    if (name.empty()) {
        // The gap is noted through the entity, and the sentence still gets a word: an entity of
        // class TestItem reads as [TestItem].
        entity->print("%s", missing);
        name = String("[") + entity->getClassType().getClassName() + "]";
    }
    return name;
}

/// Whether a word put at this place starts a sentence.
bool startsSentence(const String& text, std::int32_t at) {
    // Spaces before the place are skipped, so a token two spaces after a full stop still starts a
    // sentence, as does one with nothing but spaces before it.
    std::int32_t i = at - 1;
    while (i >= 0 && text[static_cast<std::uint32_t>(i)] == ' ') --i;
    if (i < 0) return true;
    const char c = text[static_cast<std::uint32_t>(i)];
    return c == '.' || c == '!' || c == '?' || c == ':';
}

/// A token the record had nothing for takes the table's stand-in ("unnamed_" + its
/// name, capitalised at a sentence's start); without one it leaves with a space
/// beside it, so no bracketed token ever reaches the screen.
void fillUnnamedToken(String& text, const char* name) {
    const String token = String("<") + name + ">";
    const String standIn = reasonText(String("unnamed_") + name);
    for (std::int32_t at = text.find(token); at >= 0; at = text.find(token, static_cast<std::uint32_t>(at))) {
        const std::uint32_t start = static_cast<std::uint32_t>(at);
        if (!standIn.empty()) {
            String word = standIn;
            if (startsSentence(text, at) && word[0] >= 'a' && word[0] <= 'z')
                word[0] = static_cast<char>(word[0] - 'a' + 'A');
            text.erase(start, token.length());
            text.insert(start, word);
            at += static_cast<std::int32_t>(word.length());
            continue;
        }
        // With the thing token between "Hit " and " now", start is 4 and the token is 7 long; the
        // space at 3 goes too, so 8 characters leave from 3 and "Hit now" remains. The space
        // behind is taken when none stands in front, as at the start of a text.
        std::uint32_t from = start;
        std::uint32_t count = token.length();
        if (from > 0 && text[from - 1] == ' ') {
            --from;
            ++count;
        } else if (from + count < text.length() && text[from + count] == ' ') {
            ++count;
        }
        text.erase(from, count);
        at = static_cast<std::int32_t>(from);
    }
}

}  // namespace

String ReasonMessage::keyOfCode(std::int32_t code) {
    static const char* const keys[] = {"badItem",     "badAP",         "noAmmoLeft",   "cannotDoThat",
                                       "doesNothing", "invalidTarget", "badReachRange"};
    // The lowest set bit wins: code 20 has bits 2 and 4 and gives "badItem". Bits 0 and 1 are not
    // looked at, so code 3 gives an empty key.
    for (int bit = 2; bit <= 8; ++bit) {
        if ((static_cast<std::uint32_t>(code) >> bit) & 1u) return String(keys[bit - 2]);
    }
    return String();
}

String ReasonMessage::formatReasonText(const String& text) const {
    String out = text;
    if (Entity* subject = live(info->subject))
        out.replaceAll(String("<thing>"), tokenName(subject, "No localised name found."));
    if (Entity* user = live(focus)) out.replaceAll(String("<user>"), tokenName(user, "No localised name set."));
    // Zero is a real amount and is shown; a negative one means there is none, and then value fills
    // the token under the same rule.
    if (info->amount >= 0) {
        out.replaceAll(String("<amount>"), coreinternal::decimal(info->amount));
    } else if (info->value >= 0) {
        out.replaceAll(String("<amount>"), coreinternal::decimal(info->value));
    }
    if (info->location > 0)
        out.replaceAll(String("<location_string>"), getBodyLocationText(info->subject, info->location));
    replaceSexTokens(info->subject, EntityHandle(), out);
    // A record may lack a subject, a number or a body place (a refusal that
    // names nobody); its texts still read as sentences.
    for (const char* name : {"thing", "amount", "location_string"}) fillUnnamedToken(out, name);
    // A bracket pair left at this point belongs to a token that none of the steps above filled.
    // The text is still returned, with a note on the focus character.
    if (out.findText("<") >= 0 && out.findText(">") >= 0) {
        if (Entity* user = live(focus)) user->print("Error, didnt replace tokens in message: %s", out.c_str());
    }
    return out;
}

void ReasonMessage::print(std::vector<String>& lines) {
    Entity* user = live(focus);
    if (user == nullptr) {
        reportWarning("game/core/reason", 0, "No focus character for msg: %s", info->reason.c_str());
        return;
    }
    if (!humanControlled(user)) return;
    // Returning here also skips the experience below, so a record with neither code nor reason
    // grants none through this path.
    if (info->code == 0 && info->reason.empty()) return;
    String key = info->reason;
    // An explicit reason outranks the code; the flags are consulted just when the reason is empty.
    if (key.empty()) key = keyOfCode(info->code);
    if (key.empty()) return;
    const String ent = reasonText(String("ent_") + key);
    const String log = reasonText(String("log_") + key);
    if (ent.empty() && log.empty()) user->print("No localised message set for %s", key.c_str());
    if (!log.empty()) {
        const String line = formatReasonText(log);
        lines.push_back(line);
        user->postCombatText(line, 1, 0, kWhite);
    }
    if (!ent.empty()) user->sayText(formatReasonText(ent), kWhite);
    const bool experienceAllowed =
        theWorld != nullptr && (theWorld->multiplayer == 0 || theWorld->gameSettings.allowXP);
    if (info->value > 0 && experienceAllowed) {
        const String gained = reasonText(String("log_userGainExperience"));
        if (!gained.empty()) {
            const String line = formatReasonText(gained);
            lines.push_back(line);
            user->postCombatText(line, 1, 0, kWhite);
        }
        // The gain does not depend on its text: without a log_userGainExperience entry the
        // experience is still added, just not announced.
        user->gainExperience(info->value);
    }
}

void ActionResult::report(EntityHandle focusCharacter) {
    // The focus is stored before the early return, so the record keeps it even when there is
    // nothing to report.
    focus = focusCharacter;
    if (code == 0 && reason.empty()) return;
    ReasonMessage(focus, this).post();
}

void reportReasonKey(EntityHandle entity, const String& key) {
    ReasonInfo info;
    // With code 0 the key alone carries the report past the check in report; an empty key
    // therefore reports nothing.
    info.code = 0;
    info.reason = key;
    info.report(entity);
}

void reportStatChanges(EntityHandle character, const Stats& changes) {
    Entity* c = live(character);
    if (c == nullptr || !humanControlled(c)) return;
    const String ent = reasonText(String("ent_statChanged"));
    String changed = reasonText(String("log_statChanged"));
    const String raised = reasonText(String("log_statRaised"));
    const String lowered = reasonText(String("log_statLowered"));
    // The four texts are required together, so one missing entry suppresses the whole report
    // instead of showing half of it.
    if (ent.empty() || changed.empty() || raised.empty() || lowered.empty()) {
        c->print("No localised message set for stat person/change/lowered/raised");
        return;
    }
    changed.replaceAll(String("<user>"), entityDisplayName(c));
    std::vector<String> lines;
    for (int i = 0; i < Stats::kCount; ++i) {
        const std::int32_t d = changes[i];
        if (d == 0) continue;
        String line = d > 0 ? raised : lowered;
        // The chosen text carries the direction and the number goes in without a sign: a change of
        // -2 takes the lowered text with 2. Widening to 64 bits before negating keeps the smallest
        // 32-bit value from overflowing.
        line.replaceAll(String("<amount>"),
                        coreinternal::decimal(d > 0 ? static_cast<std::int64_t>(d) : -static_cast<std::int64_t>(d)));
        line.replaceAll(String("<stat>"), Language::gameTexts.Find(String("name_") + Stats::names[i]));
        lines.push_back(line);
    }
    // Lines are gathered before anything is shown, so the heading does not appear when no stat
    // changed.
    if (lines.empty()) return;
    c->sayText(ent, kWhite);
    c->postCombatText(changed, 3, 0, kWhite);
    for (const String& line : lines) c->postCombatText(line, 3, 0, kWhite);
}

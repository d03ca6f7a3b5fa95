#pragma once
// The words of combat and reason texts: keys with numbered variants,
// pronouns by sex, body locations. Variants are chosen by a generator of
// their own: text choice never takes part in the lockstep.

#include <cstdint>

#include "engine/map/EntityHandle.h"
#include "engine/math/Random.h"
#include "engine/string/String.h"

class Dictionary;
class Entity;

/// The name an entity is shown by: its own name, else the localized name of its kind.
String entityDisplayName(Entity* entity);

/// The variant lookup: key becomes the text of one of its variants (f >= 0
/// picks by fraction, f < 0 at random); answers key.
String& lookupCombatString(const Dictionary& table, String& key, float fraction);
/// Replaces the pronoun tokens of the first and second person.
void replaceSexTokens(EntityHandle first, EntityHandle second, String& text);
/// The body-location text of the target's body; empty below 1.
String getBodyLocationText(EntityHandle target, std::int32_t location);
/// The amount text of an amount of damage.
String buildAmountText(std::int32_t amount);

/// The variant generator (seeded from the clock on first use).
Random& combatTextRandom();
/// Seeds the variant generator and forgets the pronouns looked up so far.
void resetCombatTextForTests(std::uint32_t seed);

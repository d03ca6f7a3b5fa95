#pragma once
// How a character looks: the race groups, the sprite file of a race, sex and
// armour, the postures a race can take, the item types its sprites show and
// its size class. Fixed rules keyed by the race names of the built-in race
// table; a name not in the table gets the answers for unknown races.

#include "engine/string/String.h"

bool isHumanoidRaceIndex(int race);
bool isRobotRaceIndex(int race);
bool isCreatureRaceIndex(int race);

/// Whether characters of the race can be shown with the item type in the posture.
bool raceSupportsItemType(const String& race, const String& itemType, const String& posture);
/// The extra condition of the "Prone" posture.
bool canUseItemTypeProne(const String& race, const String& itemType);
/// The sprite file of the character; empty when the race has none of its own here.
String buildCharacterSpritePath(const String& sex, const String& race, const String& armour);
/// Whether the race can take the posture at all.
bool appearanceSupportsPosture(const String& race, const String& posture);
/// "small", "normal" or "large".
String getAppearanceSizeClass(const String& race);

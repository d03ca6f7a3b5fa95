/*
 * Fills three pick lists, for traits, tags and races, and hands back the choice through a pointer
 * given by the caller. Each onChoose copies the key into that String, so it must outlive the list;
 * with a null pointer the choice is dropped.
 */
#include "game/gui/character/CharacterPickLists.h"

#include <algorithm>

#include "common/Language.h"
#include "game/core/GameData.h"

namespace {

String pickListTitle(const char* key) { return Language::interfaceTexts.Find(String(key)); }

}  // namespace

// ---- WPickTrait ---------------------------------------------------------------------

WPickTrait::WPickTrait(WWindow* parent, const String& titleKey, String* result, const std::vector<String>& keys)
    : WPickList(parent, Language::interfaceTexts.Find(titleKey)),
      result_(result),
      choiceCount_(static_cast<std::int32_t>(keys.size())) {
    setChoices(keys, true);
}

WPickTrait::~WPickTrait() = default;

void WPickTrait::onChoose(const String& key) {
    if (result_ != nullptr) *result_ = key;
}

// ---- WPickTag -----------------------------------------------------------------------

WPickTag::WPickTag(WWindow* parent, String* result, const std::vector<String>& keys)
    : WPickList(parent, pickListTitle("char_pickTag")), result_(result) {
    setChoices(keys, true);
}

WPickTag::~WPickTag() = default;

void WPickTag::onChoose(const String& key) {
    if (result_ != nullptr) *result_ = key;
}

// ---- WPickRace ----------------------------------------------------------------------

WPickRace::WPickRace(WWindow* parent, String* result, bool anyRace)
    : WPickList(parent, pickListTitle("char_pickRace")), result_(result) {
    setChoices(raceKeys(anyRace), false);
}

WPickRace::~WPickRace() = default;

std::vector<String> WPickRace::raceKeys(bool anyRace) {
    // Without anyRace the choices keep the order of the game data's usable races; only the full
    // list is sorted.
    if (!anyRace) return gameData().usableRaces;
    // A copy is taken so that sorting leaves the shared game data, and any index into its race
    // names, as it was.
    std::vector<String> keys = gameData().raceNames;
    std::sort(keys.begin(), keys.end());
    return keys;
}

void WPickRace::onChoose(const String& key) {
    if (result_ != nullptr) *result_ = key;
}

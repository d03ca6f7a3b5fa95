/*
 * Carries out trigger actions on tagged entities and on the relations between teams. An action's
 * describeFields() moves its settings through the stream, and start() later turns them into calls
 * on theWorld. The entity actions share one path: the tag becomes a list of handles, an empty list
 * raises a warning, and the handles are then looked up or passed on. The team action keeps indices
 * in memory but exchanges names with the stream, so its helpers translate in both directions and
 * clamp indices before touching the world's tables.
 */
#include "script/EntityActions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/report/ErrorReporter.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityStream.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/PlayerSelections.h"
#include "game/world/World.h"
#include "script/ActionHelpers.h"
#include "script/TaggedEntities.h"

namespace {

using actionhelpers::kShown;
using actionhelpers::listHeight;
using actionhelpers::listsChoices;

constexpr const char* kEntityActionsSource = "script/entity-actions";

/// The handles under the tag, or a warning when there are none.
EntityHandleList unitsOrWarn(const String& tag) {
    EntityHandleList units = taggedEntities(tag);
    if (units.empty()) reportWarning(kEntityActionsSource, __LINE__, "script did not specify a unit - aborting");
    return units;
}

// Both the limit for a team index and the row length of the relations table, so the two uses must
// stay in step.
constexpr std::int32_t kWorldTeams = 9;

// Brings any index into 0 to 8: -1 becomes 0 and 12 becomes 8.
std::int32_t clampTeam(std::int32_t index) { return std::clamp(index, 0, kWorldTeams - 1); }

String teamName(std::int32_t index) {
    if (theWorld == nullptr) return String();
    return theWorld->teams[static_cast<std::size_t>(clampTeam(index))].name;
}

/// The last in-use team of that name; the index as it was when none has it.
std::int32_t teamNamed(const String& name, std::int32_t index) {
    if (theWorld == nullptr) return index;
    // The loop runs to the end without stopping at a match, which is why the last one wins: if
    // teams 2 and 5 are in use under the same name, the result is 5.
    for (std::int32_t i = 0; i < kWorldTeams; ++i) {
        const Team& team = theWorld->teams[static_cast<std::size_t>(i)];
        if (team.mpEnabled != 0 && team.name == name) index = i;
    }
    return index;
}

/// A team field: the name travels, the index stays in memory.
void transferTeam(EntityStream& stream, const char* label, std::int32_t& index, const std::vector<String>& names,
                  std::int32_t height) {
    // Clamping comes first so that the index kept for an unknown name is also in range. A team not
    // in use still shows its name, and its index survives if no team in use shares that name.
    index = clampTeam(index);
    String name = teamName(index);
    stream.transferChoice(label, name, "", names, height, kShown);
    index = teamNamed(name, index);
}

}  // namespace

// ---- Center View -----------------------------------------------------------------------------

void ActionCenterView::describeFields(EntityStream& stream) {
    // The base fields go first, here and in the other actions, so the order in the stream is the
    // same for each.
    TriggerAction::describeFields(stream);
    stream.transferPlayer("Player", player, PlayerSelection{}, KindPlayer, kShown);
    stream.transferEntityName("on Unit", unit, "", kShown);
}

String ActionCenterView::getDescription() { return "Center View for " + playerSelectionText(player) + " on " + unit; }

void ActionCenterView::start() {
    const EntityHandleList units = unitsOrWarn(unit);
    // Tested after the tag search, so an unused tag is reported even when there is no view to
    // move.
    if (units.empty() || theWorld == nullptr || theWorld->handler == nullptr) return;
    for (Player* selected : selectedPlayers(player)) {
        // The window may go while it is told; look it up again each time.
        if (theWorld->handler == nullptr) return;
        // Every selected player is sent to the same entity, the first under the tag; further units
        // are ignored.
        theWorld->handler->focusEntity(selected, units.front());
    }
}

// ---- Kill Entity -------------------------------------------------------------------------------

void ActionKillEntity::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    std::vector<String> deaths;
    if (listsChoices(stream)) {
        deaths = {String("Normal"), String("Explode"), String("Cutinhalf"), String("Electrify"),
                  String("Melt"),   String("Fire"),    String("Riddled"),   String("Bighole")};
    }
    // A normal death is kept as the empty text and shown as "Normal".
    if (deathType.empty()) deathType = "Normal";
    stream.transferChoice("Death Type", deathType, "Normal", deaths, listsChoices(stream) ? listHeight(deaths) : 0,
                          kShown);
    // Undoes the substitution above, so an untouched field goes from empty to "Normal" and back to
    // empty, and start() hands kill() the empty text for a normal death.
    if (deathType == "Normal") deathType = String();
    stream.transferEntityName("Set Unit", unit, "", kShown);
}

String ActionKillEntity::getDescription() { return "Kill Entity " + unit; }

void ActionKillEntity::start() {
    if (theWorld == nullptr) return;
    // Each by handle: a death may remove entities, this one's neighbours included.
    for (EntityHandle handle : unitsOrWarn(unit)) theWorld->lookup(handle)->kill(deathType);
}

// ---- Script state ------------------------------------------------------------------------------

void ActionObjectScriptState::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferEntityName("Set Unit", unit, "", kShown);
    stream.transferBool("Object State", state, true, KindBool, kShown);
}

String ActionObjectScriptState::getDescription() { return "Set " + unit + " script state"; }

void ActionObjectScriptState::start() {
    if (theWorld == nullptr) return;
    // Every unit under the tag is set to the same state, not just the first.
    for (EntityHandle handle : unitsOrWarn(unit)) theWorld->lookup(handle)->setActive(state);
}

// ---- Team alignment ----------------------------------------------------------------------------

void ActionSetTeamAlignment::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    std::vector<String> names;
    if (listsChoices(stream) && theWorld != nullptr) {
        // Only teams in use are offered, which matches teamNamed(), where a team not in use cannot
        // be picked by name.
        for (const Team& team : theWorld->teams) {
            if (team.mpEnabled != 0) names.push_back(team.name);
        }
    }
    transferTeam(stream, "Change", fromTeam, names, 0);
    transferTeam(stream, "Alignment towards", towardsTeam, names, listsChoices(stream) ? listHeight(names) : 0);
    stream.transferInt("to (-10enemy..0neutral..10friend)", alignment, 0, KindInt, kShown);
}

String ActionSetTeamAlignment::getDescription() {
    return "Change " + teamName(fromTeam) + "'s Alignment towards " + teamName(towardsTeam) + " to " +
           String(std::to_string(alignment).c_str());
}

void ActionSetTeamAlignment::start() {
    // A team's alignment towards itself is left alone.
    if (theWorld == nullptr || fromTeam == towardsTeam) return;
    // One row of nine for each team that holds the opinion. From team 2 towards team 5 is 2 * 9 +
    // 5 = 23, while the reverse is 5 * 9 + 2 = 47 and stays unchanged, so mutual hostility takes
    // two actions.
    const auto at = static_cast<std::size_t>(clampTeam(fromTeam) * kWorldTeams + clampTeam(towardsTeam));
    // Stored as a signed byte, unchecked; the default keeps it across a reset.
    theWorld->relations[at] = static_cast<std::int8_t>(alignment);
    theWorld->defaultRelations[at] = theWorld->relations[at];
}

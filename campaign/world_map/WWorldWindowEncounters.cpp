// The world map's encounters: the rolls on the way, the blinking marker and
// what the encounter leads to.

#include <algorithm>

#include "campaign/Campaign.h"
#include "campaign/world_map/WWorldWindow.h"
#include "campaign/world_map/WorldMapInternal.h"
#include "common/WQELMessageBox.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/gui/ControlSupport.h"
#include "engine/report/ErrorReporter.h"

using worldmapinternal::distanceTo;
using worldmapinternal::rollInRange;
using worldmapinternal::sumOf;
using worldmapinternal::truncated;

namespace {

// Decides when the travelling party meets something and carries the meeting through to a mission
// or back to travel. checkEncounter rolls on the weights of the party's tile, first for a special
// mission, then for random forces, and leaves the result in pendingSpecial_ or the campaign's
// encounterForces. beginEncounter starts a timer whose ticks count up in encounterCounter_, and
// the last of them has resolveEncounter enter a mission or ask the player. resumeTravel is the way
// back and clears the counter and the pending special for the next encounter.
constexpr std::int32_t kForcePasses = 5;
/// Each force after the first starts its pass with this head start.
constexpr float kLaterForceHeadStart = 16.0f;
// Compared with a strict greater-than: the eighth tick resolves, and with kSkipTick the third one
// skips.
constexpr std::int32_t kResolveTick = 7;
constexpr std::int32_t kSkipTick = 2;

}  // namespace

// A party 20 pixels from a location is near it at radius 16 (20 < 21) and away from it at radius
// 15.
bool WWorldWindow::isAwayFromMissions() const {
    if (theCampaign == nullptr) return true;
    const Campaign& campaign = *theCampaign;
    return std::none_of(campaign.coreMissions.begin(), campaign.coreMissions.end(), [&](const CoreMission& mission) {
        return distanceTo(campaign.partyX, campaign.partyY, mission) < mission.radius + 5;
    });
}

// A special that morphs becomes a location at the party's place and needs room beside the existing
// ones; the others fit anywhere. With both radii at 20, a party at distance 49 is too near (49 <
// 50) and at 50 the special fits.
bool WWorldWindow::specialEncounterFits(std::size_t special) const {
    if (theCampaign == nullptr || special >= theCampaign->specialMissions.size()) return false;
    const Campaign& campaign = *theCampaign;
    const SpecialMission& mission = campaign.specialMissions[special];
    if (!mission.shouldMorph || campaign.coreMissions.empty()) return true;
    return std::none_of(campaign.coreMissions.begin(), campaign.coreMissions.end(), [&](const CoreMission& core) {
        return distanceTo(campaign.partyX, campaign.partyY, core) < core.radius + mission.radius + 10;
    });
}

// Makes at most one check a call. The next date is moved on before the tests for locations and
// tile, so a check that falls due near a location is used up, not kept for later.
void WWorldWindow::checkEncounter(float speed) {
    if (theCampaign == nullptr) return;
    Campaign& campaign = *theCampaign;
    std::int64_t& next = campaign.nextEncounterCheck;
    if (!(campaign.gameClock > next)) return;
    // From the previous value, not from now: checks catch up with the date,
    // but only for a second of travel's worth: the hours of a mission are no
    // travel, and their checks would come all at once on the way out.
    next = std::max<std::int64_t>(next, campaign.gameClock - kMostCheckBacklog) + kEncounterCheckStep;
    if (!isAwayFromMissions()) return;
    const CampaignTile* tile = worldmapinternal::tileOf(campaign, campaign.partyX, campaign.partyY);
    if (tile == nullptr) return;

    std::int32_t c = 0;
    // The range is at least 100, so light weights stay rare: a lone weight of 10 at speed 4 hits
    // on one roll in 100.
    if (rollInRange(random(), std::max<std::int64_t>(sumOf(tile->specialWeights), 100), c) &&
        !campaign.specialMissions.empty()) {
        // The bonus takes the place of the speed: the factor is 1.5 even at speed 0, where the
        // other branch gives 0 and nothing can hit. At speed 4 that branch gives 1.
        const float factor = campaign.encounterBonus ? 1.5f : speed * 0.25f;
        float accumulated = 0.0f;
        for (std::size_t i = 0; i < tile->specialWeights.size(); ++i) {
            accumulated += static_cast<float>(tile->specialWeights[i]) / 10.0f * factor;
            if (!(accumulated > static_cast<float>(c))) continue;
            // Weights beyond the list of specials count for the last one.
            const std::size_t special = std::min(i, campaign.specialMissions.size() - 1);
            pendingSpecial_ = static_cast<std::int32_t>(special);
            if (specialEncounterFits(special)) {
                travelling_ = false;
                beginEncounter();
            } else {
                // The hit is lost, and the return below leaves out the force roll of this check as
                // well.
                pendingSpecial_ = -1;
            }
            return;
        }
    }

    // The tile may be replaced below us by the editor; copy what the passes read.
    const std::vector<std::int32_t> weights = tile->forceWeights;
    // An empty result is stored too, which clears the forces of an earlier encounter.
    campaign.encounterForces = rollForces(campaign, weights, speed, random());
    if (campaign.encounterForces.empty()) return;
    travelling_ = false;
    beginEncounter();
}

// Each pass adds at most one force, and the same one may come again. With two enabled forces of
// weights 100 and 200 at speed 4 the sums are 10 and 30, so a roll of 20 takes the second; on a
// later pass the head start makes them 26 and 46, and the same roll takes the first.
std::vector<String> WWorldWindow::rollForces(const Campaign& campaign, const std::vector<std::int32_t>& weights,
                                             float speed, Random& random) {
    std::vector<String> forces;
    const std::int64_t total = sumOf(weights);
    std::int32_t c = 0;
    for (std::int32_t pass = 0; pass < kForcePasses; ++pass) {
        if (rollInRange(random, std::max<std::int64_t>(total, 100), c) && !campaign.randomForces.empty()) {
            float accumulated = forces.empty() ? 0.0f : kLaterForceHeadStart;
            for (std::size_t i = 0; i < weights.size(); ++i) {
                accumulated += static_cast<float>(weights[i]) / 10.0f * speed * 0.25f;
                if (!(accumulated > static_cast<float>(c))) continue;
                const RandomForce& force = campaign.randomForces[std::min(i, campaign.randomForces.size() - 1)];
                // A disabled force takes no roll: the walk goes on to the next.
                if (!force.enabled) continue;
                forces.push_back(force.name);
                break;
            }
        }
        // A miss on the first pass ends the rolls; once a force is in, a later miss costs just its
        // own pass.
        if (forces.empty()) break;
    }
    return forces;
}

// The first tick is made by hand, so the timer's own ticks go on from a counter of 1.
void WWorldWindow::beginEncounter() {
    onEncounterTimer(nullptr);
    controls::restartTimer(encounterTimer_, kEncounterPeriodMs, true);
}

void WWorldWindow::resumeTravel() {
    controls::stopTimer(encounterTimer_);
    // The encounter just avoided is not met again at once by the checks
    // that fell due while the party stood.
    if (theCampaign != nullptr)
        theCampaign->nextEncounterCheck = std::max(theCampaign->nextEncounterCheck, theCampaign->gameClock);
    // A skipped special must not be taken for the next encounter's.
    pendingSpecial_ = -1;
    travelling_ = true;
    // Left at 8, the counter would resolve the next encounter on its first tick.
    encounterCounter_ = 0;
    invalidate();
}

void WWorldWindow::onEncounterTimer(Event*) {
    if (encounterCounter_ == 0) ensurePartyVisible();
    ++encounterCounter_;
    invalidate();
    if (!encountersEnabled && encounterCounter_ > kSkipTick) {
        const String text = encounterText();
        reportWarning(kLogSource, 0, "%s", text.c_str());
        resumeTravel();
        return;
    }
    if (encounterCounter_ > kResolveTick) {
        // Stopped before resolving: the question waits for a click, and ticks coming in meanwhile
        // could resolve the encounter again.
        controls::stopTimer(encounterTimer_);
        if (theCampaign != nullptr) resolveEncounter(*theCampaign);
    }
}

void WWorldWindow::resolveEncounter(Campaign& campaign) {
    const std::int32_t pending = pendingSpecial_;
    pendingSpecial_ = -1;
    if (pending >= 0 && static_cast<std::size_t>(pending) < campaign.specialMissions.size()) {
        const auto index = static_cast<std::size_t>(pending);
        // A copy, since the entry leaves the list while its file name is still needed by enter.
        const SpecialMission special = campaign.specialMissions[index];
        if (special.shouldMorph) {
            CoreMission mission;
            mission.name = special.name;
            mission.missionFile = special.missionFile;
            mission.state = CoreMission::Visited;
            mission.radius = special.radius;
            mission.locX = truncated(campaign.partyX);
            mission.locY = truncated(campaign.partyY);
            mission.specialMission = true;
            campaign.coreMissions.push_back(mission);
            campaign.removeSpecialMission(index);
            enter(special.missionFile, MissionKindCoreEncounter);
        } else {
            enter(special.missionFile, MissionKindRandomEncounter);
            if (special.onceOnly) campaign.removeSpecialMission(index);
        }
        return;
    }

    const std::int32_t range = encounterChoiceRange();
    const std::int32_t r = range > 0 ? random().next() % range : 0;
    // With an outdoorsman of 50 the question comes on each roll of a range of 50, but on rolls 0
    // to 49 of a range of 100. A higher roll brings the encounter without a choice.
    if (r < campaign.bestOutdoorsman) {
        WWindow* screen = parent() != nullptr ? parent() : this;
        if (qelMessageBox(screen, encounterText(), qelbox::kYes | qelbox::kNo) == qelbox::kNo) {
            resumeTravel();
            return;
        }
    }
    const String landscape = pickLandscape(campaign.partyX, campaign.partyY);
    // Nothing to enter: the encounter ends rather than leave the view stuck.
    if (landscape.empty() || !enter(landscape, MissionKindRandomEncounter)) resumeTravel();
}

// One known force that is not good is enough for 100; names the campaign does not know are passed
// over.
std::int32_t WWorldWindow::encounterChoiceRange() const {
    if (theCampaign == nullptr) return 50;
    const Campaign& campaign = *theCampaign;
    for (const String& name : campaign.encounterForces) {
        const std::int32_t index = campaign.findRandomEncounter(name);
        if (index < 0) continue;
        if (campaign.randomForces[static_cast<std::size_t>(index)].alignment.compareNoCase(String("good")) != 0)
            return 100;
    }
    return 50;
}

String WWorldWindow::encounterText() const {
    Dictionary table;
    table.Load(String("locale/game/encounters.txt"));
    String text = table.Find(String("encounter_confirm")) + "\n";
    const String separator = table.Find(String("encounter_forceSeperator"));
    std::vector<String> shown;
    if (theCampaign != nullptr) {
        for (const String& name : theCampaign->encounterForces) {
            // Compared by text, not by name, so forces sharing a text are named once.
            const String forceText = table.Find(name);
            if (std::find(shown.begin(), shown.end(), forceText) != shown.end()) continue;
            if (!shown.empty()) text += separator;
            text += forceText;
            shown.push_back(forceText);
        }
    }
    return text + "?";
}

// True means an encounter was running and is now held; a stopped timer has period 0, so a second
// hold gives false.
bool WWorldWindow::holdEncounter() {
    if (encounterTimer_.period == 0) return false;
    controls::stopTimer(encounterTimer_);
    return true;
}

// Makes no tick of its own and keeps the counter, so the blinking goes on where it was held.
void WWorldWindow::resumeEncounter() { controls::restartTimer(encounterTimer_, kEncounterPeriodMs, true); }

// What the World reports that the game window turns into screens, texts,
// sounds and music: dialogue, the campaign's briefings, the recruit screen,
// entity messages, text pop-ups, the viewer's sounds and the threat levels
// behind the battle music.
#include <array>

#include "campaign/Campaign.h"
#include "common/Options.h"
#include "engine/sound/SoundManager.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WSpeech.h"
#include "game/gui/screens/WTutor.h"
#include "game/viewer/WKavdex.h"
#include "game/world/Player.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

/// The wrist computer's briefings page.
constexpr std::int32_t kBriefingsPage = 1;
/// Entities hostile or neutral to the asker.
constexpr int kNotFriendlyMode = 3;

/// The music category a race's fighters raise, and by how much.
struct ThreatWeight {
    std::int32_t category;
    float weight;
};

/// By race index.
constexpr std::array<ThreatWeight, 46> kThreatWeights = {{
    {7, 1.0f}, {3, 1.0f}, {6, 1.0f}, {6, 1.1f}, {0, 1.1f}, {0, 1.5f}, {0, 1.8f}, {1, 1.3f}, {1, 1.4f}, {2, 1.8f},
    {7, 0.8f}, {7, 0.8f}, {6, 0.9f}, {6, 0.7f}, {6, 0.7f}, {7, 1.0f}, {5, 1.4f}, {5, 0.5f}, {5, 0.2f}, {5, 0.6f},
    {4, 1.4f}, {4, 1.0f}, {4, 1.3f}, {4, 1.0f}, {4, 2.0f}, {4, 5.0f}, {4, 1.2f}, {4, 2.1f}, {5, 0.7f}, {5, 0.5f},
    {5, 0.8f}, {5, 0.8f}, {5, 0.7f}, {5, 0.8f}, {4, 1.4f}, {7, 0.0f}, {7, 0.0f}, {7, 0.0f}, {7, 0.0f}, {7, 0.0f},
    {7, 4.1f}, {5, 0.8f}, {7, 0.0f}, {7, 0.0f}, {7, 1.2f}, {7, 1.0f},
}};

}  // namespace

void WGameMain::openDialogue(EntityHandle talker, EntityHandle partner, const String& text) {
    if (theWorld == nullptr || theWorld->multiplayer != 0) return;
    openWindow(kSpeech);
    worldView->setSpeechPartner(partner);
    worldView->centreOnEntity(partner);
    if (Entity* spoken = liveEntity(partner); spoken != nullptr && (spoken->mapFlags & MapObject::kMarked) == 0) {
        markedSpeechPartner = partner;
        spoken->mapFlags |= MapObject::kMarked;
        spoken->changeStamp = theWorld->nextChangeStamp();
        // The tick reads the selection: shared as any change of it by the view.
        worldView->shareSelection();
    }
    if (speech != nullptr) speech->setSpeech(text, talker, partner);
}

void WGameMain::releaseSpeechPartner() {
    if (Entity* marked = liveEntity(markedSpeechPartner); marked != nullptr && theWorld != nullptr) {
        marked->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
        marked->changeStamp = theWorld->nextChangeStamp();
        worldView->shareSelection();
    }
    markedSpeechPartner = EntityHandle();
    worldView->clearSpeechPartner();
}

void WGameMain::openKavdexCampaign(std::int32_t, std::int32_t) {
    if (theWorld == nullptr || theWorld->multiplayer != 0) return;
    WKavdex::Memory& memory = WKavdex::remembered();
    std::vector<String> revealed;
    if (theCampaign != nullptr) revealed.swap(theCampaign->openedMissions);
    // One new mission shows its briefing; none or several, the list.
    memory.showingList = revealed.size() != 1 ? 1 : 0;
    for (const String& key : revealed) theCampaign->collectBriefing(key);
    memory.page = kBriefingsPage;
    memory.selectedEntry = 0;
    if (theCampaign != nullptr && !theCampaign->journalMissions.empty()) {
        const std::vector<String>& missions = theCampaign->journalMissions;
        std::size_t index = missions.size() - 1;
        for (std::size_t i = 0; i < missions.size(); ++i) {
            if (theCampaign->isMissionComplete(missions[i])) continue;
            index = i;
            break;
        }
        memory.selectedEntry = static_cast<std::int32_t>(index);
    }
    openWindow(kWristComputer);
}

void WGameMain::openSquadEquip(Player* player) {
    if (player != nullptr && player == worldView->getPlayer()) openWindow(kSquadEquip);
}

void WGameMain::openRecruit(std::int32_t, EntityHandle recruiterHandle) {
    if (theWorld == nullptr || theWorld->multiplayer != 0) return;
    recruiter = recruiterHandle;
    openWindow(kRecruit);
}

void WGameMain::showEntityMessage(EntityHandle entity, const String& text, std::int32_t kind, std::int32_t,
                                  std::uint32_t) {
    if (Options::instance().messageFlow < kind || text.empty()) return;
    Player* viewer = worldView->getPlayer();
    Entity* about = liveEntity(entity);
    if (viewer == nullptr || about == nullptr || playerOf(about) != viewer) return;
    showBarText(text);
}

bool WGameMain::showTextPopup(const String& title, const String& text) {
    if (title == "***") {
        WTutor::open(this, text);
        return true;
    }
    // The readable entry is filed by the trigger that shows the text, so a
    // replay and every peer, which show nothing, file it too.
    const String shown = title.empty() ? text : title + "\n\n" + text;
    WTutor* tutor = WTutor::open(this, shown);
    // A meeting's note in real time tells the player to press Return for
    // turns: the one Return that closes it asks for them too, the squad first.
    if (tutor != nullptr && tutor->text() == shown && opensMeetingInRealTime())
        tutor->afterReturn = [this] {
            if (theWorld != nullptr && theWorld->turnMode == 0) toggleTurnBased();
        };
    return true;
}

bool WGameMain::opensMeetingInRealTime() const {
    return theWorld != nullptr && theWorld->turnMode == 0 && theWorld->multiplayer == 0 && theCampaign != nullptr &&
           theCampaign->missionKind == MissionKindRandomEncounter;
}

void WGameMain::readDebriefAloud() {
    if (WTutor* tutor = WTutor::openTutor()) tutor->speechIndex = 0;
}

void WGameMain::playPlayerSound(Player* player, const String& name) {
    if (player == nullptr || player != worldView->getPlayer()) return;
    soundManager().play(-1, name, false, 0);
}

void WGameMain::updateThreatLevels() {
    if (theWorld == nullptr) return;
    theWorld->clearMusicState();
    Player* viewer = worldView->getPlayer();
    if (viewer == nullptr) return;
    const EntityHandle asker = firstLivingMember(*viewer);
    if (asker.isNull()) return;
    Vector3 listener;
    getListenerPosition(listener);
    const NearbyEntityQuery query(asker, listener, 0.0f, 1, kNotFriendlyMode);
    for (EntityHandle handle : query.results) {
        Entity* fighter = liveEntity(handle);
        if (fighter == nullptr) continue;
        const std::int32_t race = fighter->getAttributes().traits.values[Traits::Race];
        if (race < 0 || race >= static_cast<std::int32_t>(kThreatWeights.size())) continue;
        Entity* brain = liveEntity(fighter->attached);
        if (brain == nullptr || !brain->isInCombat()) continue;
        Entity* target = liveEntity(brain->getLookTarget());
        if (target == nullptr || playerOf(target) != viewer) continue;
        const ThreatWeight& row = kThreatWeights[static_cast<std::size_t>(race)];
        theWorld->threatLevels[static_cast<std::size_t>(row.category)] += row.weight;
    }
}

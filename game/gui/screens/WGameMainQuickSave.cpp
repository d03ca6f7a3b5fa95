// Quick save and quick load from the game: one fixed file, written with the
// game paused and the keys held, and read back by the front end once the
// game window has closed.
#include "campaign/Campaign.h"
#include "common/FrontEndState.h"
#include "common/Language.h"
#include "common/WQELMessageBox.h"
#include "common/WQELStatus.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

/// Both quick actions wait this long after the window opens and after a quick save.
constexpr std::uint32_t kQuickSaveCooldownMs = 100;

bool toughGuyRefusesSaving() {
    return theCampaign != nullptr && theCampaign->toughGuy && theWorld != nullptr && theWorld->isBunker == 0;
}

bool campaignRunning() { return theCampaign != nullptr && !theCampaign->isEmpty(); }

}  // namespace

bool WGameMain::canSave() const {
    if (theWorld == nullptr || theWorld->multiplayer != 0 || toughGuyRefusesSaving()) return false;
    Player* viewer = worldView->getPlayer();
    if (viewer == nullptr) return false;
    for (EntityHandle member : viewer->squad) {
        Entity* entity = liveEntity(member);
        if (entity != nullptr && entity->isAlive()) return true;
    }
    return false;
}

void WGameMain::quickSave() {
    if (inputBlocked) return;
    if (toughGuyRefusesSaving()) {
        qelErrorBox(this, Language::interfaceTexts.lookup(String("toughguyError")));
        return;
    }
    if (refusesSaveDuringTrade()) return;
    if (windowId != kGameView && windowId != kSquadEquip && windowId != kSkillChooser) return;
    if (!canSave() || quickSaveCooldown.period != 0) return;
    theWorld->setPaused(true);
    inputBlocked = true;
    const String path = quickSavePath();
    SaveHeader header;
    header.buildFromWorld(worldView);
    auto* progress = new WQELStatus(this);
    const bool saved = campaignRunning() ? theCampaign->saveGame(path, progress, header, &client, false)
                                         : theWorld->save(path, progress, &header, &client);
    delete progress;
    inputBlocked = false;
    theWorld->setPaused(false);
    quickSaveCooldown.start(kQuickSaveCooldownMs, false);
    // The World reports a written save on the bar; a failed one is told here,
    // as a quick save has no screen of its own.
    if (!saved) qelErrorBox(this, Language::interfaceTexts.lookup(String("saveFile_fail")));
}

void WGameMain::quickLoad() {
    if (quickSaveCooldown.period != 0) return;
    const String path = quickSavePath();
    if (fileManager().exists(path)) {
        frontEndState().pendingLoadPath = path;
        tryClose(16);
        return;
    }
    qelErrorBox(this, Language::gameTexts.lookup(String("mission_noQuickSave")));
}

/*
 * Undoes in one call what a run of the application leaves in process-wide state, whether or not
 * uninit ran before it. It goes from the world and campaign to the managers, then to the static
 * state of the settings, language and start options, and last to the application's guards. A
 * manager added to the start-up has to be added here too, or one test's run would carry over into
 * the next.
 */
#include "std_app/ApplicationReset.h"

#include "campaign/Campaign.h"
#include "campaign/CampaignWorldServices.h"
#include "common/CommandLine.h"
#include "common/DiscLocator.h"
#include "common/GameCursors.h"
#include "common/Language.h"
#include "common/Options.h"
#include "engine/display/DisplayManager.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/FontManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/FilterManager.h"
#include "engine/log/MessageLog.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapViewOptions.h"
#include "engine/render/RenderManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/StyleManager.h"
#include "engine/time/TimeManager.h"
#include "game/core/GameData.h"
#include "game/world/World.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx3d/Gfx3d.h"
#include "std_app/GameApplication.h"

void resetApplicationStateForTests() {
    // After uninit this pointer and the campaign's are already null, and deleting null does
    // nothing.
    delete theWorld;
    theWorld = nullptr;
    CampaignWorldServices::install(false);
    delete theCampaign;
    theCampaign = nullptr;

    soundManager().resetForTests();
    gameData().resetForTests();
    gameCursors.release();
    styleManager().resetForTests();
    fontManager().clear();
    renderManager().resetForTests();
    FilterManager::resetForTests();
    imageFormatManager().resetForTests();
    displayManager().resetForTests();
    resetHeadlessScreenForTests();
    platform::gfx::resetForTests();
    platform::gfx3d::resetForTests();
    timeManager().resetForTests();
    eventManager().resetForTests();
    fileManager().resetForTests();

    DiscLocator::resetForTests();
    Language::resetForTests();
    Options::resetForTests();
    MapDrawOptions::resetForTests();
    MapViewOptions::resetForTests();
    resetStartStateForTests();
    resetMessageLogForTests();
    GameApplication::resetGuardsForTests();
}

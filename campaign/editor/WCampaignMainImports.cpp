// The campaign editor's Tools menu: the world picture cut into the grid's
// tile pictures with its terrain picture, and the campaign's tables. Imports
// cannot be undone: each empties the undo stack and leaves the campaign
// changed until it is saved.

#include <algorithm>

#include "campaign/Campaign.h"
#include "campaign/editor/CampaignMapImage.h"
#include "campaign/editor/WCampaignMain.h"
#include "campaign/world_map/WWorldWindow.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image.h"

namespace {

WWindow* importDialogParent(WWindow* editor) {
    WWindowManager* manager = editor->windowManager();
    return manager != nullptr ? manager->root() : editor;
}

}  // namespace

void WCampaignMain::onImportTable(WindowEvent* event) {
    const auto* item = dynamic_cast<const WPullDownItem*>(event != nullptr ? event->window : nullptr);
    if (item == nullptr) return;
    const String label = item->itemText();
    String chosen(kDefaultTablePath);
    if (!openFileBox(importDialogParent(this), chosen, String("Open"))) return;
    importTable(label, chosen);
}

void WCampaignMain::importTable(const String& label, const String& tablePath) {
    if (theCampaign == nullptr) return;
    Campaign& campaign = *theCampaign;
    const bool reportsResult = label == String("Import Recruits") || label == String("Import QM List");
    if (reportsResult) {
        const bool imported = label == String("Import Recruits") ? campaign.importRecruits(tablePath)
                                                                 : campaign.importQuarterMaster(tablePath);
        if (!imported) errorBox(this, String("an error occured"));
        undo.resetDirty();
    } else {
        undo.resetDirty();
        if (label == String("Import Data")) {
            campaign.importAll(tablePath);
        } else if (label == String("Import Core")) {
            campaign.importCores(tablePath);
        } else if (label == String("Import Special")) {
            campaign.importSpecials(tablePath);
        } else if (label == String("Import Random")) {
            campaign.importForces(tablePath);
        } else if (label == String("Import Landscape")) {
            campaign.importLandscapes(tablePath);
        } else if (label == String("Import Prefabs")) {
            campaign.importPrefabs(tablePath);
        }
    }
    // The shown list follows the campaign at once: a row past the new list must not be painted with.
    selectMode(mode_);
    showFileName();
    invalidate();
}

void WCampaignMain::onImportImage(WindowEvent* event) {
    (void)event;
    if (theCampaign == nullptr) return;
    const std::int32_t asked =
        inputIntBox(importDialogParent(this), String("Tile Size [50..100]"), theCampaign->cellSize);
    theCampaign->cellSize = std::clamp(asked, kMinCellSize, kMaxCellSize);
    String chosen(kDefaultImagePath);
    if (!openFileBox(importDialogParent(this), chosen, String("Open"))) return;
    importImage(chosen);
}

bool WCampaignMain::importImage(const String& picturePath) {
    if (theCampaign == nullptr) return false;
    Ref<Image> picture = imageFormatManager().loadImage(picturePath);
    if (!picture) return false;
    undo.resetDirty();
    showFileName();
    cutCampaignMapImage(*theCampaign, *picture);
    picture.reset();
    // The weight lists may have been rebuilt: the shown list starts over.
    selectMode(mode_);

    String folder, base;
    FileManager::splitPath(picturePath, &folder, &base, nullptr);
    Ref<Image> terrain =
        imageFormatManager().loadImage(FileManager::makePath(folder, base + String("_move"), String("png")));
    if (!terrain) return true;
    setCampaignTerrainImage(*theCampaign, *terrain);
    invalidate();
    return true;
}

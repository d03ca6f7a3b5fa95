// The campaign editor's files: the new empty campaign, opening and saving
// ".cam" files and the "Save Changes?" question.

#include "campaign/Campaign.h"
#include "campaign/editor/WCampaignMain.h"
#include "campaign/world_map/WWorldWindow.h"
#include "common/Language.h"
#include "common/SafeDataPath.h"
#include "common/WQELStatus.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/SaveFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"

namespace {

/// Where the editor's dialogs run: the window manager's root, or the editor without one.
WWindow* campaignDialogParent(WWindow* editor) {
    WWindowManager* manager = editor->windowManager();
    return manager != nullptr ? manager->root() : editor;
}

}  // namespace

void WCampaignMain::newCampaign() {
    // The record is replaced, not cleared: nobody may hold on to the old one.
    delete theCampaign;
    theCampaign = new Campaign();
    selectMode(CampaignPosMode);
    path = String(kNoCampaignPath);
    fileNameText_->setText(path);
    undo.reset(false);
    worldView_->invalidate();
}

bool WCampaignMain::askSaveChanges() {
    const std::int32_t answer =
        messageBox(campaignDialogParent(this), String("Campaign Changed!"), String("Save Changes?"),
                   DialogResult::kYes | DialogResult::kNo | DialogResult::kCancel);
    if (answer == DialogResult::kNo) return true;
    if (answer == DialogResult::kCancel) return false;
    return saveCampaign(false);
}

bool WCampaignMain::openCampaign() {
    String chosen = path;
    if (!openFileBox(campaignDialogParent(this), chosen, String("Open"))) return false;
    newCampaign();
    path = chosen;
    bool loaded = false;
    {
        WQELStatus progress(this);
        loaded = theCampaign->load(path, &progress, false, true, false);
    }
    if (!loaded) {
        errorBox(campaignDialogParent(this), String("Failed read!"));
        newCampaign();
        return false;
    }
    fileNameText_->setText(path);
    undo.reset(false);
    worldView_->invalidate();
    return true;
}

bool WCampaignMain::saveCampaign(bool saveAs) {
    if (theCampaign == nullptr) return false;
    // A refused name is not kept: the campaign stays under the name it was last written to.
    String chosen = path;
    if (saveAs || !fileManager().exists(chosen)) {
        if (!saveFileBox(campaignDialogParent(this), chosen, String("Save As"))) return false;
    }
    // The untouched default name is the editor's own scratch file, played by no one.
    const String refusal = chosen == kNoCampaignPath ? String() : Campaign::refusedCampaignName(chosen);
    if (!refusal.empty()) {
        errorBox(campaignDialogParent(this), String("Failed write!\n") + refusal);
        return false;
    }
    chosen = Campaign::placeInDataFolders(chosen);
    // A path the campaign could not be opened with again is named, so it can be mended.
    const String refused = theCampaign->refusedPath(false);
    if (!refused.empty()) {
        errorBox(campaignDialogParent(this),
                 String("Failed write!\n") + chosen + "\nNot a path inside the data folders: " + refused);
        return false;
    }
    const bool written = saveFile(campaignDialogParent(this), chosen, [this](const String& at) {
        WQELStatus progress(this);
        return theCampaign->save(at, &progress, false);
    });
    if (!written) return false;
    path = chosen;
    fileNameText_->setText(path);
    undo.markClean();
    return true;
}

void WCampaignMain::onNew(WindowEvent* event) {
    (void)event;
    if (undo.isDirty() && !askSaveChanges()) return;
    newCampaign();
}

void WCampaignMain::onOpen(WindowEvent* event) {
    (void)event;
    if (undo.isDirty() && !askSaveChanges()) return;
    openCampaign();
}

void WCampaignMain::onSave(WindowEvent* event) {
    (void)event;
    saveCampaign(false);
}

void WCampaignMain::onSaveAs(WindowEvent* event) {
    (void)event;
    saveCampaign(true);
}

void WCampaignMain::onQuit(WindowEvent* event) {
    (void)event;
    tryClose(DialogResult::kCancel);
}

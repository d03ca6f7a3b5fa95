/*
 * Lists character files and either saves one character among them or lets the player pick one. In
 * save mode row 0 stands for the character itself and files start at row 1; in edit mode files
 * start at row 0, so the methods test saveMode together with the selected index. fillList builds
 * the rows, and onSelection keeps path, the shown name and the buttons in step with the selection.
 * onAction closes at once in edit mode; in save mode it asks for a name, writes through
 * writeCharacter and then removes the file of the row it replaced.
 */
#include "game/gui/saveload/WSaveCharScreen.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELText.h"
#include "engine/file/File.h"
#include "engine/file/FileDevice.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/stream/BOStream.h"
#include "engine/style/Style.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/saveload/SaveScreenDialogs.h"
#include "game/gui/saveload/WLoadMissionScreen.h"

namespace {

// Gives a form for comparing extensions and sorting; files are opened by their unchanged path. The
// cast keeps toupper defined for bytes above 127.
std::string upperCasedPath(const String& text) {
    std::string out(text.c_str(), text.length());
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

String characterName(Entity& entity) {
    return Language::entityName(Language::EntityKeys{entity.getCustomName(), entity.displayName, entity.isActor()});
}

}  // namespace

WSaveCharScreen::WSaveCharScreen(WWindow* parent, EntityHandle character, bool saveMode)
    : WSaveScreen(parent, Point(0, 0), String("gui/back/saveload")),
      character(character),
      folder("user/char/"),
      saveMode(saveMode) {
    // The folder set above ends in a slash because fillList and onAction append file names to it
    // directly.
    newFileImage = imageFormatManager().getImage(String("gui/misc/new_file"), false);
    fileImage = imageFormatManager().getImage(String("gui/misc/file"), false);
    new WQELLargeText(this, Rect(60, 35, 300, 59), savescreen::text(saveMode ? "saveChar_title" : "editChar_title"), 2);
    actionButton = new WQELButton(this, Point(462, 410), EventCallback(this, &WSaveCharScreen::onAction),
                                  savescreen::text(saveMode ? "saveLoad_save" : "saveLoad_edit"), WQELButton::kSmall);
    new WQELButton(this, Point(602, 410), EventCallback(this, &WSaveCharScreen::onCancel),
                   savescreen::text("genericGui_cancel"), WQELButton::kSmall);
    deleteButton = new WQELButton(this, Point(462, 450), EventCallback(this, &WSaveCharScreen::onDelete),
                                  savescreen::text("saveLoad_delete"), WQELButton::kSmall);
    picture = new WPicture(this, Rect(457, 58, 737, 225), String());
    picture->transparent = true;
    list = new WListBox(this, Rect(64, 72, 372, 552));
    list->drawBackground = false;
    info = new WTextList(this, Rect(487, 300, 707, 360), style() != nullptr ? style()->font_console : nullptr);
    if (parent != nullptr) onParentResized(Point(parent->width(), parent->height()));
    // Comes last because it ends in onSelection, which uses the list, both buttons and the info
    // text.
    fillList();
}

WSaveCharScreen::~WSaveCharScreen() = default;

void WSaveCharScreen::fillList() {
    FolderListing listing;
    fileManager().getFolder(folder, listing);
    std::vector<String> files;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (listing.infos[i].isFolder()) continue;
        const std::string name(listing.names[i].c_str(), listing.names[i].length());
        const std::size_t dot = name.rfind('.');
        // Without the check for a missing dot, npos + 1 would wrap to 0 and a file named just
        // "chr" would be listed.
        if (dot == std::string::npos || upperCasedPath(String(name.substr(dot + 1).c_str())) != "CHR") continue;
        files.push_back(folder + listing.names[i]);
    }
    // Sorts without regard to case; names that differ in case alone keep their listing order.
    std::stable_sort(files.begin(), files.end(),
                     [](const String& a, const String& b) { return upperCasedPath(a) < upperCasedPath(b); });

    const EventCallback onSelect(this, &WSaveCharScreen::onSelection);
    const EventCallback onActivate(this, &WSaveCharScreen::onAction);
    std::vector<WListItem*> rows;
    // This row must be the first: onSelection, onAction and onDelete take index 0 in save mode for
    // the character. Its path holds the character's name, not a file.
    if (saveMode) {
        // A stale handle resolves to the null entity, whose name the row shows.
        Entity* shown = liveEntity(character);
        const String name = shown != nullptr ? characterName(*shown) : String();
        rows.push_back(new WLoaderItem(Point(0, 20), newFileImage.get(), name, onSelect, onActivate));
    }
    for (const String& file : files)
        rows.push_back(new WLoaderItem(Point(0, 20), fileImage.get(), file, onSelect, onActivate));
    list->setItems(rows);
    list->selectIndex(0, true);
    // Called by hand so that path and the buttons fit the new rows, also when the list is empty.
    onSelection(nullptr);
}

WLoaderItem* WSaveCharScreen::selectedRow() const { return dynamic_cast<WLoaderItem*>(list->getSelected()); }

void WSaveCharScreen::onSelection(Event* event) {
    (void)event;
    WLoaderItem* row = selectedRow();
    const std::int32_t index = list->getSelectedIndex();
    if (row != nullptr) {
        String name;
        bool named = false;
        // Row 0 in save mode takes its name from the live character, since there is no file behind
        // it.
        if (saveMode && index == 0) {
            if (Entity* shown = liveEntity(character)) {
                name = characterName(*shown);
                named = true;
            }
        } else {
            // Read only to show its name: the character leaves the World at once.
            if (Entity* stored = liveEntity(loadCharacterFile(row->path, 0))) {
                // The name has to be copied before remove() takes the entity out again.
                name = characterName(*stored);
                named = true;
                stored->remove();
            }
        }
        if (named) {
            picture->invalidate();
            info->setText(String(formatString("<Cg>%s:<Cy> %s\n", "Name", name.c_str())));
        }
        path = row->path;
    }
    actionButton->setEnabled(row != nullptr);
    // With three files, save mode has rows 0 to 3 and allows deleting 1 to 3; edit mode has rows 0
    // to 2 and allows deleting each of them.
    deleteButton->setEnabled(row != nullptr && (!saveMode || index > 0));
}

// Works in two stages: the character is written to memory, and the target is opened only when that
// succeeded. A false answer can come from either stage.
bool WSaveCharScreen::writeCharacter(const String& target) {
    // Written whole in memory first: a character that cannot be written never replaces the file.
    Ref<StringFile> bytes = makeRef<StringFile>();
    {
        // The inner block ends the stream's life before the bytes are read below.
        BOStream out(true, bytes.get());
        if (!writeCharacterFile(out, character) || out.failed()) return false;
    }
    Ref<File> file = fileManager().openRef(target, 2);
    if (!file) return false;
    const String& text = bytes->text();
    const auto size = static_cast<std::int32_t>(text.length());
    // A short write counts as a failure, and commit is then not reached; the answer is true only
    // when commit succeeds too.
    return file->write(text.c_str(), size) == size && file->commit();
}

void WSaveCharScreen::onAction(Event* event) {
    (void)event;
    // In edit mode the answer is path, which onSelection has already set; loading the file is left
    // to the caller.
    if (!saveMode) {
        tryClose(kResultOk);
        return;
    }
    WLoaderItem* row = selectedRow();
    if (row == nullptr) return;
    SaveScreenDialogs& dialogs = saveScreenDialogs();
    String name;
    // The box starts with the row's label, so accepting it unchanged on a file row aims at that
    // same file name. Declining here, or in the checks below, leaves the screen open with nothing
    // written.
    if (!dialogs.askName(this, row->itemText(), name)) return;
    const String target = folder + name + ".chr";
    // Checked before the file manager is asked about the target, so a name with forbidden
    // characters never gets that far. acceptName shows its own error.
    if (!savescreen::acceptName(this, name, target)) return;
    if (fileManager().exists(target) &&
        !dialogs.confirm(this, savescreen::withName(savescreen::text("saveLoad_confirmOverwrite"), name)))
        return;
    // Edit mode has returned by now, so index 0 is the character's row, which has no file to
    // remove.
    const bool replacesRow = list->getSelectedIndex() > 0;
    const String replaced = row->path;
    // On failure the screen stays open for another try, and the selected row's file is not
    // removed.
    if (!writeCharacter(target)) {
        dialogs.showError(this, savescreen::text("saveFile_fail"));
        return;
    }
    // The replaced row's file goes only once the new one is whole.
    if (replacesRow) savescreen::removeReplaced(replaced, target);
    tryClose(kResultOk);
}

void WSaveCharScreen::onDelete(Event* event) {
    (void)event;
    WLoaderItem* row = selectedRow();
    if (row == nullptr) return;
    SaveScreenDialogs& dialogs = saveScreenDialogs();
    if (!dialogs.confirm(
            this, savescreen::withName(savescreen::text("saveLoad_confirmDelete"), savescreen::namePart(row->path))))
        return;
    // Guards the character's row, whose path is a name and must not reach remove().
    const bool fileRow = !saveMode || list->getSelectedIndex() > 0;
    if (!fileRow || row->path.empty() || !fileManager().remove(row->path)) {
        dialogs.showError(this, savescreen::text("saveLoad_noDelete"));
        return;
    }
    savescreen::refillAfterDelete(*list, [this] { fillList(); });
    // Filling selects row 0 and reports that, but refillAfterDelete then restores the old place,
    // so path and the buttons are brought up to date once more.
    onSelection(nullptr);
}

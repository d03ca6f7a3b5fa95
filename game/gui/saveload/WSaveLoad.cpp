/*
 * Saves or loads a game from a list of save files, with the world paused while the screen exists.
 * fillList makes the rows from file names alone, and each row reads its own header when it is
 * first drawn or selected. onSelection copies the selected row's header into the preview and info
 * texts and its path into path. In save mode row 0 is the new save, marked by an empty path and
 * holding the header built when the screen opened. onSaveOrLoad either checks the file and closes
 * for the caller to load it, or hands the row to save, which writes the game and then drops the
 * file of a replaced row.
 */
#include "game/gui/saveload/WSaveLoad.h"

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/Options.h"
#include "common/WQELButton.h"
#include "common/WQELStatus.h"
#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/Font.h"
#include "engine/gui/ControlSupport.h"
#include "engine/image/Palette.h"
#include "engine/image/ZarDrawState.h"
#include "engine/style/Style.h"
#include "game/gui/saveload/SaveScreenDialogs.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"

namespace {

// Ends in a slash because file names are appended to it directly.
const String kSaveFolder("/c:/");

/// One ".sav" file found while filling the list.
struct SaveFileEntry {
    String path;
    // The file name without folder or extension; it becomes the row's description and is compared
    // with the last save's name.
    String name;
    std::uint32_t time = 0;
};

// Takes a dot followed by exactly three letters, in any case: "game.SAV" has size 8 and its dot at
// 4, which leaves 4. "game.save" leaves 5 and is refused.
bool hasSaveExtension(const String& entry) {
    const std::string name(entry.c_str(), entry.length());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot != 4) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "sav";
}

/// The text as far as it fits the width in the font, cut with "..." where it
/// would run past it: a player's save name or a leader's name may be far
/// longer than a row or the info column is wide.
String fittedText(Font* font, const String& text, std::int32_t width) {
    // The qualifier matters: a plain fittedText would find this function again and call itself.
    return controls::fittedText(font, text, width);
}

// Measures with the label's own font and width, so the text fits the place it is set into.
String fittedText(const WText& label, const String& text) { return fittedText(label.labelFont(), text, label.width()); }

/// Where a row's texts end at the most.
constexpr std::int32_t kTextRight = 307;

ColorVector scaledColour(const ColorVector& colour, float factor) {
    return ColorVector(colour.r * factor, colour.g * factor, colour.b * factor);
}

}  // namespace

// ---- One row -------------------------------------------------------------------------

WSaveGameItem::WSaveGameItem(const String& path, const SaveHeader& header, const EventCallback& onSelect,
                             const EventCallback& onActivate)
    : WListItem(Point(0, kHeight), onSelect, onActivate), path(path), header(header), headerLoaded(path.empty()) {}

WSaveGameItem::~WSaveGameItem() = default;

// Reads the header on first need, which spares fillList from opening the files. The new save's row
// has an empty path and counts as loaded from the start, so its built header is not overwritten.
void WSaveGameItem::loadHeader() {
    if (headerLoaded) return;
    // Set before the read so that a file that cannot be read is tried once and not again at each
    // draw.
    headerLoaded = true;
    // The listed file name outlives the read and replaces the description stored in the file. The
    // row therefore shows the name the file has now, and lastSave can be matched against it.
    const String name = header.description;
    SaveHeader read;
    read.readFromFile(path);
    header = read;
    header.description = name;
}

void WSaveGameItem::draw(DrawContext& context) {
    // Rows that are never drawn or selected do not have their file read.
    loadHeader();
    Style* look = style();
    const std::int32_t w = width();
    const std::int32_t h = height();
    const bool selected = isSelected();
    if (look != nullptr) {
        if (selected)
            context.rect(Rect(0, 0, w, h), Style::toColor(scaledColour(look->color_consoleGreen, 0.15f)), 1, nullptr);
        context.rect(Rect(0, h - 4, w, h - 2), Style::toColor(scaledColour(look->color_consoleGreen, 0.75f)), 1,
                     nullptr);
    }
    if (ImageZAR* small = header.smallThumbnail.get(); small != nullptr && small->width() > 0) {
        Palette* palette = small->palette();
        if (palette != nullptr) {
            // Shading belongs to the palette and stays set between draws, so it is cleared before
            // use and again after the image.
            palette->resetShading();
            // Unselected rows show their picture greyed.
            if (!selected) palette->setTint(ColorVector(1.0f, 1.0f, 1.0f), 1.0f, 1.0f);
        }
        context.drawImage(small, Point(3, 14), nullptr, nullptr);
        if (palette != nullptr) palette->resetShading();
    }
    // Portraits stand 27 pixels apart: x is 135, 162, 189 and so on. Missing or empty ones leave
    // their place blank, so the others do not move.
    for (std::size_t i = 0; i < SaveHeader::kPortraits; ++i) {
        ImageZAR* portrait = header.portraits[i].get();
        if (portrait == nullptr || portrait->width() == 0) continue;
        Palette* palette = portrait->palette();
        if (palette != nullptr && look != nullptr) {
            const ColorVector c =
                header.portraitValues[i] > 0.0f ? look->color_consoleGreen : ColorVector(0.2f, 0.2f, 0.2f);
            // Lifts the colour so that no channel falls below a quarter: the grey 0.2 becomes 0.25
            // + 0.75 * 0.2 = 0.4, and a channel of 0 becomes 0.25.
            palette->setColorScale(ColorVector(0.25f + 0.75f * c.r, 0.25f + 0.75f * c.g, 0.25f + 0.75f * c.b));
        }
        context.drawImage(portrait, Point(135 + 27 * static_cast<std::int32_t>(i), h - 45), nullptr, nullptr);
        if (palette != nullptr) palette->resetShading();
    }
    // The texts need the style's font and colours; the pictures above are drawn without a style
    // too.
    if (look == nullptr) return;
    // A row narrower than its texts' place (beside the list's scroll bar) cuts them at its edge, with "...".
    const std::int32_t right = std::min(w, kTextRight);
    // The text starts at x = 2, so it is fitted to right - 2, at most 305 pixels.
    look->drawText(context, look->font_normal, selected ? ColorVector(1.0f, 1.0f, 1.0f) : look->color_consoleSelect,
                   Rect(2, 2, right, 12), fittedText(look->font_normal, header.description, right - 2), 0, false);
    const String* lines[4] = {&header.leaderName, &header.location, &header.dateText, &header.sizeText};
    // Four lines, 10 pixels apart, to the right of the small picture: the first spans y 12 to 22,
    // the last 42 to 52. Each has at most 307 - 135 = 172 pixels of width.
    for (std::int32_t k = 0; k < 4; ++k) {
        look->drawText(context, look->font_normal, selected ? look->color_consoleSelect : look->color_consoleGreen,
                       Rect(135, 12 + 10 * k, right, 22 + 10 * k),
                       fittedText(look->font_normal, *lines[k], right - 135), 0, false);
    }
}

// ---- The screen ----------------------------------------------------------------------

WSaveLoad::WSaveLoad(WWindow* parent, bool saveMode, WMapWindow* gameView, WWorldWindow* worldMapView,
                     Client* saveContext)
    : WSaveScreen(parent, Point(0, 0), String("gui/back/saveload")), saveContext(saveContext), saveMode(saveMode) {
    // Paired with the destructor, which lifts the pause however the screen is closed.
    worldPause_.set(true);
    // The folders are requested before fillList reads the save folder at the end of the
    // constructor.
    fileManager().makeFolder(String("user"));
    fileManager().makeFolder(kSaveFolder);

    new WQELLargeText(this, Rect(60, 35, 300, 59),
                      savescreen::text(saveMode ? "saveLoad_saveTitle" : "saveLoad_loadTitle"), 2);
    actionButton = new WQELButton(this, Point(462, 410), EventCallback(this, &WSaveLoad::onSaveOrLoad),
                                  savescreen::text(saveMode ? "saveLoad_save" : "saveLoad_load"), WQELButton::kSmall);
    deleteButton = new WQELButton(this, Point(462, 450), EventCallback(this, &WSaveLoad::onDelete),
                                  savescreen::text("saveLoad_delete"), WQELButton::kSmall);
    new WQELButton(this, Point(602, 410), EventCallback(this, &WSaveLoad::onCancel),
                   savescreen::text("genericGui_cancel"), WQELButton::kSmall);
    picture = new WPicture(this, Rect(457, 58, 737, 225), String());
    picture->transparent = true;
    list = new WListBox(this, Rect(64, 72, 372, 552));
    list->drawBackground = false;
    // The order of these lines is the order of the texts in onSelection: description, leader,
    // location, date and size. They start at y = 300 and stand 12 apart.
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t y = 300 + 12 * i;
        infoTexts[i] = new WQELText(this, Rect(487, y, 707, y + 10), String(), 0);
    }

    // The header is built once, before fillList copies it into row 0. A game view takes
    // precedence; the world map is used when there is none, and worldMapSave then tells the
    // campaign which kind of save to write.
    if (saveMode && gameView != nullptr) {
        newHeader.buildFromWorld(gameView);
        newHeader.description = savescreen::text("saveLoad_newDescription");
    } else if (saveMode && worldMapView != nullptr) {
        worldMapSave = true;
        newHeader.buildFromCampaign(*worldMapView);
        newHeader.description = savescreen::text("saveLoad_newDescription");
    }
    if (parent != nullptr) onParentResized(Point(parent->width(), parent->height()));
    fillList();
}

WSaveLoad::~WSaveLoad() { worldPause_.set(false); }

void WSaveLoad::fillList() {
    FolderListing listing;
    fileManager().getFolder(kSaveFolder, listing);
    std::vector<SaveFileEntry> files;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (listing.infos[i].isFolder() || !hasSaveExtension(listing.names[i])) continue;
        files.push_back({kSaveFolder + listing.names[i], savescreen::namePart(listing.names[i]),
                         static_cast<std::uint32_t>(listing.infos[i].modified)});
    }
    // Newest first; files with equal times keep their listing order.
    std::stable_sort(files.begin(), files.end(),
                     [](const SaveFileEntry& a, const SaveFileEntry& b) { return a.time > b.time; });

    const EventCallback onSelect(this, &WSaveLoad::onSelection);
    const EventCallback onActivate(this, &WSaveLoad::onSaveOrLoad);
    std::vector<WListItem*> rows;
    // The empty path marks this row as the new save: loadHeader, onSelection, save and onDelete go
    // by it.
    if (saveMode) rows.push_back(new WSaveGameItem(String(), newHeader, onSelect, onActivate));
    std::int32_t preselect = 0;
    const String& lastSave = Options::instance().lastSave;
    for (const SaveFileEntry& file : files) {
        SaveHeader fresh;
        fresh.description = file.name;
        // The row's index is the number of rows before it is added: with two rows in place the
        // file gets index 2. When no file bears the last save's name, and in save mode, the first
        // row is selected.
        if (!saveMode && file.name == lastSave) preselect = static_cast<std::int32_t>(rows.size());
        rows.push_back(new WSaveGameItem(file.path, fresh, onSelect, onActivate));
    }
    list->setItems(rows);
    list->selectIndex(preselect, true);
    // Called by hand to bring preview, texts, path and the delete button in line with the new
    // rows.
    onSelection(nullptr);
}

WSaveGameItem* WSaveLoad::selectedItem() const { return dynamic_cast<WSaveGameItem*>(list->getSelected()); }

void WSaveLoad::onSelection(Event* event) {
    (void)event;
    if (WSaveGameItem* row = selectedItem()) {
        // The row may not have been drawn yet, so its header is read before the fields are used.
        row->loadHeader();
        preview = row->header.thumbnail;
        picture->invalidate();
        invalidateRect(Rect(kPreviewAt.x, kPreviewAt.y, 737, 225));
        const String* texts[5] = {&row->header.description, &row->header.leaderName, &row->header.location,
                                  &row->header.dateText, &row->header.sizeText};
        for (std::int32_t i = 0; i < 5; ++i) infoTexts[i]->setText(fittedText(*infoTexts[i], *texts[i]));
        path = row->path;
    } else {
        path = String();
        preview = nullptr;
        for (WQELText* text : infoTexts) text->setText(String());
    }
    // Off for the new save's row and when nothing is selected, as path is empty in both cases.
    deleteButton->setEnabled(!path.empty());
}

void WSaveLoad::onSaveOrLoad(Event* event) {
    (void)event;
    WSaveGameItem* row = selectedItem();
    if (row == nullptr) return;
    if (!saveMode) {
        // Checked before the screen answers: whatever opened it leaves the
        // game or the map for the load, and a file that cannot be read would
        // cost that play for nothing.
        SaveHeader readable;
        // A separate header is read because loadHeader does not keep whether its own read
        // succeeded. On failure the error is shown and the screen stays open.
        if (!readable.readFromFile(row->path)) {
            saveScreenDialogs().showError(this, missionReadErrorText(String("Header"), row->path, -1));
            return;
        }
        // The description equals the file's name part here, which is what fillList compares when
        // the screen is next opened for loading.
        Options::instance().lastSave = row->header.description;
        tryClose(kResultOk);
        return;
    }
    save(*row);
}

void WSaveLoad::save(WSaveGameItem& row) {
    SaveScreenDialogs& dialogs = saveScreenDialogs();
    // An existing row offers its own name, so accepting it unchanged overwrites that file after a
    // confirmation.
    const String start = row.path.empty() ? savescreen::text("saveLoad_newDescription") : row.header.description;
    String name;
    if (!dialogs.askName(this, start, name)) return;
    const String target = kSaveFolder + name + ".sav";
    // The name is checked before the target is looked up. Refusing here or at the overwrite
    // question returns with nothing written.
    if (!savescreen::acceptName(this, name, target)) return;
    if (fileManager().exists(target) &&
        !dialogs.confirm(this, savescreen::withName(savescreen::text("saveLoad_confirmOverwrite"), name)))
        return;
    // The row's own file goes only once the new one is whole, so a failed save loses nothing.
    const String replaced = row.path;
    // Row 0 holds the current game's header. Using it when another row is selected keeps the old
    // save's header out of the new file.
    auto* first = dynamic_cast<WSaveGameItem*>(list->itemAt(0));
    SaveHeader header = first != nullptr ? first->header : newHeader;
    auto* progress = new WQELStatus(this);
    bool saved = false;
    // A campaign that is not empty writes the save, otherwise the world does. With neither, saved
    // stays false and the failure is shown.
    if (theCampaign != nullptr && !theCampaign->isEmpty()) {
        saved = theCampaign->saveGame(target, progress, header, saveContext, worldMapSave);
    } else if (theWorld != nullptr) {
        saved = theWorld->save(target, progress, &header, saveContext);
    }
    delete progress;
    path = target;
    if (saved) {
        // For the new save's row, replaced is empty and no file is removed. When the name is
        // unchanged, the file just written is kept.
        savescreen::removeReplaced(replaced, target);
        Options::instance().lastSave = name;
    } else {
        dialogs.showError(this, savescreen::text("saveFile_fail"));
    }
    tryClose(kResultOk);
}

void WSaveLoad::onDelete(Event* event) {
    (void)event;
    WSaveGameItem* row = selectedItem();
    if (row == nullptr) return;
    SaveScreenDialogs& dialogs = saveScreenDialogs();
    if (!dialogs.confirm(this,
                         savescreen::withName(savescreen::text("saveLoad_confirmDelete"), row->header.description)))
        return;
    // The empty path of the new save's row is caught before remove() is called.
    if (row->path.empty() || !fileManager().remove(row->path)) {
        dialogs.showError(this, savescreen::text("saveLoad_noDelete"));
        return;
    }
    savescreen::refillAfterDelete(*list, [this] { fillList(); });
    // fillList makes its own selection and reports it, but refillAfterDelete then moves the
    // selection back to the old place, so the details are refreshed again.
    onSelection(nullptr);
}

// The preview is drawn by the screen itself over its background; the picture control is created
// with an empty image name.
void WSaveLoad::draw(DrawContext& context) {
    WPicture::draw(context);
    if (preview == nullptr || preview->width() == 0) return;
    // Static state shared with other image drawing, hence the reset once the preview is drawn.
    ZarDrawState::opacity = 204;
    context.drawImage(preview.get(), kPreviewAt, nullptr, nullptr);
    resetZarDrawState();
}

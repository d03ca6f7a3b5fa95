/*
 * Lets the player browse folders for a mission file and choose one. The constructor splits the
 * start path into folder and file, builds the controls and calls fillList, which turns the
 * folder's listing into rows: folders first, then missions. Folder and file rows carry different
 * callbacks, and these set folderSelected, the flag onLoad reads to choose between opening a
 * folder and closing with kResultOk. Opening a folder changes folder and fills the list again,
 * while selecting a readable mission stores its path for whoever opened the screen.
 */
#include "game/gui/saveload/WLoadMissionScreen.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "common/WQELButton.h"
#include "common/WQELText.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/DrawContext.h"
#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WText.h"
#include "engine/image/Image32.h"
#include "engine/image/ZarDrawState.h"
#include "engine/style/Style.h"
#include "game/gui/saveload/SaveScreenDialogs.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/MPlayerHeader.h"
#include "game/world/World.h"

namespace {

// Used for comparing and sorting, never for a path that gets opened. The cast to unsigned char is
// needed because toupper is undefined for negative values, which a plain char above 127 can have.
std::string upperCased(const String& text) {
    std::string out(text.c_str(), text.length());
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

/// One mission file found while filling the list.
struct MissionFileEntry {
    String path;
    std::uint32_t time = 0;
};

}  // namespace

// ---- The row -------------------------------------------------------------------------

WLoaderItem::WLoaderItem(const Point& size, Image* image, const String& path, const EventCallback& onSelect,
                         const EventCallback& onActivate)
    : WStdItem(size, image, path == ".." ? String() : savescreen::namePart(path), onSelect, onActivate, true, 0, false),
      path(path) {}

WLoaderItem::~WLoaderItem() = default;

// ---- The browser ---------------------------------------------------------------------

WLoadMissionScreen::WLoadMissionScreen(WWindow* parent, const String& startPath)
    : WSaveScreen(parent, Point(0, 0), String("gui/back/saveload")) {
    // Splits at the last slash of either kind: "missions/a/b.mis" gives the folder "missions/a"
    // and the path "b.mis". Without a slash the folder is left as it was and the whole text
    // becomes the path.
    const std::string whole(startPath.c_str(), startPath.length());
    const std::size_t slash = whole.find_last_of("/\\");
    if (slash != std::string::npos) folder = String(whole.substr(0, slash).c_str());
    path = String((slash == std::string::npos ? whole : whole.substr(slash + 1)).c_str());

    ImageFormatManager& images = imageFormatManager();
    fileImage = images.getImage(String("gui/misc/file"), false);
    folderImage = images.getImage(String("gui/misc/folder"), false);
    folderUpImage = images.getImage(String("gui/misc/folder_up"), false);
    deviceImage = images.getImage(String("gui/misc/device"), false);

    new WQELLargeText(this, Rect(60, 35, 300, 59), savescreen::text("loadMission_loadTitle"), 2);
    loadButton = new WQELButton(this, Point(462, 410), EventCallback(this, &WLoadMissionScreen::onLoad),
                                savescreen::text("saveLoad_load"), WQELButton::kSmall);
    new WQELButton(this, Point(602, 410), EventCallback(this, &WLoadMissionScreen::onCancel),
                   savescreen::text("genericGui_cancel"), WQELButton::kSmall);
    picture = new WPicture(this, Rect(457, 58, 737, 225), String());
    picture->transparent = true;
    list = new WListBox(this, Rect(64, 72, 372, 552));
    list->drawBackground = false;
    info = new WTextList(this, Rect(487, 300, 707, 360), style() != nullptr ? style()->font_console : nullptr);
    if (parent != nullptr) onParentResized(Point(parent->width(), parent->height()));
    // Has to follow the creation of list, info and loadButton, since filling also runs a selection
    // handler that uses them.
    fillList();

    // Compares name parts without case or extension, so "b.mis" finds the row of "B.MIS". The
    // first match wins, and folder rows stand before the files. An empty name skips the search and
    // keeps the selection fillList made.
    const std::string wanted = upperCased(savescreen::namePart(startPath));
    for (std::int32_t i = 0; !wanted.empty() && i < static_cast<std::int32_t>(list->items().size()); ++i) {
        auto* row = static_cast<WLoaderItem*>(list->itemAt(i));
        if (upperCased(savescreen::namePart(row->path)) != wanted) continue;
        list->selectIndex(i, true);
        // A row has no type flag, so its select callback tells a file from a folder. The handler
        // is then run by hand to bring the info text and folderSelected in line with the new row.
        if (row->onSelect == EventCallback(this, &WLoadMissionScreen::onFileSelected)) {
            onFileSelected(nullptr);
        } else {
            onFolderSelected(nullptr);
        }
        break;
    }
}

WLoadMissionScreen::~WLoadMissionScreen() = default;

// Reads the current folder afresh and replaces the rows, so pointers to earlier rows should not be
// used after this call.
void WLoadMissionScreen::fillList() {
    FolderListing listing;
    fileManager().getFolder(folder, listing);
    std::vector<WListItem*> rows;
    const EventCallback folderSelect(this, &WLoadMissionScreen::onFolderSelected);
    const EventCallback folderOpen(this, &WLoadMissionScreen::onOpenFolder);
    // At "missions", in whatever case, there is no parent row, which makes that folder the top of
    // the browser.
    if (upperCased(folder) != "MISSIONS")
        rows.push_back(new WLoaderItem(Point(0, 25), folderUpImage.get(), String(".."), folderSelect, folderOpen));
    // The first of two passes over the listing: it takes the folders, in listing order, so that
    // they stand above the files. Their rows hold the bare folder name, while file rows hold a
    // full path.
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (!listing.infos[i].isFolder()) continue;
        rows.push_back(new WLoaderItem(Point(0, 20), folderImage.get(), listing.names[i], folderSelect, folderOpen));
    }
    // Must be worked out before the file rows are added: if there is a row by now, row 0 is a
    // folder or the parent row, and row 0 is the one selected below.
    folderSelected = !rows.empty();

    std::vector<MissionFileEntry> files;
    const std::string base(folder.c_str(), folder.length());
    // Avoids a doubled slash: both "missions" and "missions/" lead to "missions/a.mis".
    const bool endsWithSlash = !base.empty() && (base.back() == '/' || base.back() == '\\');
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (listing.infos[i].isFolder()) continue;
        const std::string name(listing.names[i].c_str(), listing.names[i].length());
        const std::size_t dot = name.rfind('.');
        // The test for a missing dot comes first because npos + 1 wraps to 0, and a file named
        // just "mis" would then pass as a mission.
        if (dot == std::string::npos || upperCased(String(name.substr(dot + 1).c_str())) != "MIS") continue;
        files.push_back({String((base + (endsWithSlash ? "" : "/") + name).c_str()),
                         static_cast<std::uint32_t>(listing.infos[i].modified)});
    }
    // The paths share one folder, so this orders by file name without regard to case. Names that
    // differ in case alone keep their listing order.
    std::stable_sort(files.begin(), files.end(), [](const MissionFileEntry& a, const MissionFileEntry& b) {
        return upperCased(a.path) < upperCased(b.path);
    });
    const EventCallback fileSelect(this, &WLoadMissionScreen::onFileSelected);
    const EventCallback fileOpen(this, &WLoadMissionScreen::onLoad);
    for (const MissionFileEntry& file : files)
        rows.push_back(new WLoaderItem(Point(0, 20), fileImage.get(), file.path, fileSelect, fileOpen));

    list->setItems(rows);
    list->selectIndex(0, true);
    // Runs the handler that fits row 0. With no rows at all this is the file handler, which finds
    // no row and disables the load button.
    if (folderSelected) {
        onFolderSelected(nullptr);
    } else {
        onFileSelected(nullptr);
    }
}

// Null when nothing is selected, so the handlers check the result before using it.
WLoaderItem* WLoadMissionScreen::selectedRow() const { return dynamic_cast<WLoaderItem*>(list->getSelected()); }

void WLoadMissionScreen::onFolderSelected(Event* event) {
    (void)event;
    WLoaderItem* row = selectedRow();
    if (row == nullptr) return;
    // The load button stays enabled for folders because onLoad opens the selected folder.
    folderSelected = true;
    loadButton->setEnabled(true);
    const String name = row->path == ".." ? savescreen::text("mission_folderPrevious") : row->path;
    info->setText(String(formatString("<Cg>%s:<Cy> %s", savescreen::text("mission_folder").c_str(), name.c_str())));
    preview = nullptr;
    invalidate();
}

void WLoadMissionScreen::onOpenFolder(Event* event) {
    (void)event;
    WLoaderItem* row = selectedRow();
    if (row == nullptr) return;
    // The parent row is the one built with an empty label, so a label means going down into the
    // named folder.
    if (!row->itemText().empty()) {
        folder = folder + "/" + row->path;
    } else {
        const std::string whole(folder.c_str(), folder.length());
        if (whole.size() >= 2) {
            // Starting at size - 2 steps over a trailing slash: "missions/a" and "missions/a/"
            // both become "missions". The size check above keeps the subtraction from wrapping,
            // and a folder without a slash stays as it is.
            const std::size_t slash = whole.find_last_of('/', whole.size() - 2);
            if (slash != std::string::npos) folder = String(whole.substr(0, slash).c_str());
        }
    }
    fillList();
}

void WLoadMissionScreen::onFileSelected(Event* event) {
    (void)event;
    folderSelected = false;
    WLoaderItem* row = selectedRow();
    MPlayerHeader header;
    header.clear();
    // Reads the header without loading the mission. When there is no row or the read fails, the
    // load button goes off.
    if (row == nullptr || !World::readMissionInfo(row->path, header)) {
        loadButton->setEnabled(false);
        return;
    }
    // Cleared first so that a mission without a usable minimap does not show the one selected
    // before it.
    preview = nullptr;
    if (ImageZAR* minimap = header.minimapImage.get(); minimap != nullptr && minimap->width() > 0) {
        const Ref<Image32> decoded = minimap->createImage32(Rect(0, 0, minimap->width(), minimap->height()));
        // A SaveHeader serves here merely to scale the minimap to the size of a save's thumbnail;
        // the rest of it is dropped.
        SaveHeader scaled;
        if (decoded && scaled.setThumbnails(*decoded)) preview = scaled.thumbnail;
    }
    invalidate();

    std::string text;
    text += formatString("<Fy>%s:<C-> %s\n", savescreen::text("optionsNet_gameType").c_str(),
                         gameTypeName(header.gameType).c_str())
                .c_str();
    text += formatString("<Fy>%s:<C-> %d\n", savescreen::text("mission_maxPlayers").c_str(),
                         static_cast<int>(header.maxPlayers))
                .c_str();
    Dictionary missionTexts;
    missionTexts.Load(header.speechFilePath);
    const std::pair<const char*, const String*> facts[3] = {{"mission_name", &header.mapNameKey},
                                                            {"mission_author", &header.mapAuthorKey},
                                                            {"mission_description", &header.mapDescriptionKey}};
    for (const auto& [label, key] : facts) {
        // The header holds keys into the mission's own dictionary. A key with no entry there is
        // shown as it stands, so plain text in the header still appears.
        String value = missionTexts.Find(*key);
        if (value.empty()) value = *key;
        text += formatString("<Fy>%s:<C-> %s\n", savescreen::text(label).c_str(), value.c_str()).c_str();
    }
    info->setText(String());
    if (style() != nullptr) info->setColor(style()->color_consoleGreen, false);
    info->setText(String(text.c_str()));
    path = row->path;
    loadButton->setEnabled(true);
}

void WLoadMissionScreen::onLoad(Event* event) {
    if (folderSelected) {
        onOpenFolder(event);
        return;
    }
    tryClose(kResultOk);
}

void WLoadMissionScreen::draw(DrawContext& context) {
    WPicture::draw(context);
    if (preview == nullptr || preview->width() == 0) return;
    // The opacity is static state shared with other drawing, so it is reset after the image;
    // otherwise it would carry over to what is drawn next.
    ZarDrawState::opacity = 204;
    context.drawImage(preview.get(), Point(457, 58), nullptr, nullptr);
    resetZarDrawState();
}

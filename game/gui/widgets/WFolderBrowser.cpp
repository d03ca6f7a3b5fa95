/*
 * Lets the user pick a data file by walking folders or typing its path. The path field's browse()
 * splits its text into a start folder and an extension, runs the dialog modally and takes over its
 * result only when a file closed it. In the dialog, currentFolder_ drives everything: entering a
 * folder or going up changes it and then calls refill(), which rebuilds the list. Listing and
 * typed paths share one check, isFolderInsideDataTree(), and the field keeps the last accepted
 * path as its fallback.
 */
#include "game/gui/widgets/WFolderBrowser.h"

#include <string>
#include <vector>

#include "common/SafeDataPath.h"
#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image.h"
#include "engine/report/ErrorReporter.h"
#include "engine/style/Style.h"

namespace {

constexpr const char* kBrowserSource = "game/gui/widgets";
constexpr std::int32_t kBrowserItemHeight = 18;

struct BrowserKindRow {
    const char* defaultFolder;
    const char* defaultExtension;
    const char* title;
    const char* rootFolder;
};

// Rows stand in the order of the BrowserKind values, because the kind is the index. The default
// folder and extension carry no trailing slash or leading dot, since browse() adds both; the root
// folder is passed on as it is and needs its slash.
constexpr BrowserKindRow kBrowserKinds[] = {
    {"sprites", "spr", "choose sprite", "sprites/"},
    {"entities", "ent", "choose entity", "entities/"},
    {"gui", "zar", "choose zar", "gui/"},
    {"campaigns/missions", "mis", "choose mission", "campaigns/missions/"},
    {"sound", "wav", "choose wav", "sound/"},
};

// A value outside the table falls back to the sprite row; a negative one becomes a huge index in
// the cast and so fails the same test.
const BrowserKindRow& browserKindRow(BrowserKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    return index < std::size(kBrowserKinds) ? kBrowserKinds[index] : kBrowserKinds[0];
}

}  // namespace

// An empty path skips the syntax check and is asked about as ".", the top of the tree. Any other
// path must pass the syntax check before the file manager is asked where it leads.
bool isFolderInsideDataTree(const String& folder) {
    if (!folder.empty() && !isSafeDataPath(folder)) return false;
    // The loose folders keep every path, existing or not, below their roots
    // unless a link leads out; folders only in archives stay inside anyway.
    return fileManager().mayWrite(folder.empty() ? String(".") : folder);
}

// ---- The dialog ------------------------------------------------------------------------------

WFolderBrowserDialog::WFolderBrowserDialog(WWindow* parent, const String& title, const String& rootFolder,
                                           const String& startFolder, const String& extension)
    : WDialog(parent, Rect(100, 100, 300, 600), title),
      rootFolder_(rootFolder),
      currentFolder_(startFolder),
      extension_(extension) {
    folderIcon_ = imageFormatManager().getImage(String("gui/misc/folder"), true);
    fileIcon_ = imageFormatManager().getImage(String("gui/misc/file"), true);
    const std::int32_t w = width();
    const std::int32_t h = height();
    closeButton_ =
        new WButton(this, Rect(w - 20, 5, w - 1, 25), EventCallback(this, &WWindow::closeCancel), String("X"));
    // The comparison includes the dot and is case-sensitive; for any other extension dirButton_
    // stays null.
    if (extension_ == ".ent") {
        dirButton_ = new WButton(this, Rect(10, 5, 40, 25), EventCallback(this, &WFolderBrowserDialog::chooseFolder),
                                 String("Dir"));
    }
    upButton_ =
        new WButton(this, Rect(w - 42, 5, w - 23, 25), EventCallback(this, &WFolderBrowserDialog::goUp), String("Up"));
    list_ = new WListBox(this, Rect(5, 30, w - 5, h - 5));
    // Comes last because refill() hands the icons to the items and puts them into list_.
    refill();
}

WFolderBrowserDialog::~WFolderBrowserDialog() = default;

void WFolderBrowserDialog::draw(DrawContext& context) {
    WDialog::draw(context);
    const Rect& r = list_->rect();
    // The frame lies two pixels outside the list, so the list's own area does not cover it. It is
    // drawn after the dialog's face, which would otherwise paint over it.
    controls::styleOf(*this).drawSunkenFrame(context, Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2), false);
}

void WFolderBrowserDialog::refill() {
    FolderListing listing;
    // The check runs first, so a refused folder is never read.
    if (!isFolderInsideDataTree(currentFolder_) || !fileManager().getFolder(currentFolder_, listing)) {
        ErrorReporter::reportAt(ErrorReporter::warningReporter(), kBrowserSource, __LINE__, "%s",
                                "could not get folder information");
        return;
    }
    std::vector<WListItem*> items;
    for (const String& name : listing.folders) {
        // A link that leads out of the tree is not offered.
        if (!isFolderInsideDataTree(currentFolder_ + name)) continue;
        // The select callback is empty: a single click on a folder does nothing, and only the
        // second callback enters it.
        items.push_back(new WStdItem(Point(0, kBrowserItemHeight), folderIcon_.get(), name, EventCallback(),
                                     EventCallback(this, &WFolderBrowserDialog::enterFolder), true, 0, false));
    }
    // Drops the dot to match what splitPath() yields: ".ent" becomes "ent". An extension of "." or
    // nothing leaves this empty, and then no file is listed.
    const String wanted = extension_.length() > 1 ? extension_.substr(1) : String();
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        // names and infos run in parallel, so one index serves both. Folders are skipped here
        // because listing.folders has already supplied them.
        if (listing.infos[i].isFolder()) continue;
        String base;
        String fileExtension;
        FileManager::splitPath(listing.names[i], nullptr, &base, &fileExtension);
        if (wanted.empty() || fileExtension.compareNoCase(wanted) != 0) continue;
        if (!isFolderInsideDataTree(currentFolder_ + listing.names[i])) continue;
        // The item shows the base name alone; the pick handlers put folder and extension back
        // around it.
        items.push_back(new WStdItem(Point(0, kBrowserItemHeight), fileIcon_.get(), base,
                                     EventCallback(this, &WFolderBrowserDialog::pickFile),
                                     EventCallback(this, &WFolderBrowserDialog::pickFileAndClose), true, 0, false));
    }
    list_->setItems(items);
}

void WFolderBrowserDialog::goUp(ButtonPressEvent*) {
    if (currentFolder_ == rootFolder_) return;
    if (currentFolder_.length() >= 2) {
        // The search starts before the trailing slash, or it would find that one and stay in
        // place. For "entities/orcs/" (length 14) it starts at 12 and finds the slash at 8, so the
        // first 9 characters, "entities/", remain. Without an earlier slash the folder is
        // unchanged.
        const std::int32_t slash = currentFolder_.findLastOf(String("/"), currentFolder_.length() - 2);
        if (slash >= 0) currentFolder_ = currentFolder_.substr(0, static_cast<std::uint32_t>(slash) + 1);
    }
    refill();
}

void WFolderBrowserDialog::chooseFolder(ButtonPressEvent*) {
    // Does nothing until pickFile() has set result_, so whoever gets this code can rely on a path
    // being there.
    if (!result_.empty()) tryClose(kChooseFolderResult);
}

bool WFolderBrowserDialog::itemTextOf(WindowEvent* event, String& text) const {
    auto* item = event != nullptr ? dynamic_cast<WStdItem*>(event->window) : nullptr;
    // Events from a window that is not an item of this list are refused, and text is then left
    // untouched.
    if (item == nullptr || list_->indexOf(item) < 0) return false;
    text = item->itemText();
    return true;
}

void WFolderBrowserDialog::enterFolder(WindowEvent* event) {
    String name;
    if (!itemTextOf(event, name)) return;
    // The slash keeps the rule that currentFolder_ ends with one; refill(), goUp() and the pick
    // handlers append to it or cut it on that basis.
    currentFolder_ = currentFolder_ + name + "/";
    refill();
}

void WFolderBrowserDialog::pickFile(WindowEvent* event) {
    String base;
    // Only remembers the choice and leaves the dialog open: "entities/" + "orc" + ".ent" gives
    // "entities/orc.ent".
    if (itemTextOf(event, base)) result_ = currentFolder_ + base + extension_;
}

void WFolderBrowserDialog::pickFileAndClose(WindowEvent* event) {
    String base;
    if (!itemTextOf(event, base)) return;
    result_ = currentFolder_ + base + extension_;
    // browse() compares the dialog's answer with this same 4, so the two must change together.
    tryClose(4);
}

// ---- The path field --------------------------------------------------------------------------

WBrowserWindow::WBrowserWindow(WWindow* parent, const Rect& rect, const String& path, const EventCallback& onChange,
                               BrowserKind kind)
    : WWindow(parent, rect), kind_(kind), onChange_(onChange) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    // The button's face, inside its bevel, holds the three dots of the normal font.
    constexpr std::int32_t kBrowseButtonWidth = 24;
    // At a width of 200 the edit box spans 0 to 174 and the button 176 to 200, with a gap of two
    // pixels between.
    editBox_ = new WEditBox(this, Rect(0, 0, w - kBrowseButtonWidth - 2, h), path,
                            EventCallback(this, &WBrowserWindow::onTextEdited));
    accepted_ = path;
    browseButton_ = new WButton(this, Rect(w - kBrowseButtonWidth, 0, w, h),
                                EventCallback(this, &WBrowserWindow::browse), String("..."));
}

WBrowserWindow::~WBrowserWindow() { onChange_ = EventCallback(); }

void WBrowserWindow::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    style.fillRect(context, Rect(0, 0, width(), height()), style.color_panelFace, true);
}

void WBrowserWindow::setText(const String& text) {
    editBox_->setText(text);
    // Keeps the fallback in step, so that a later refused edit returns to this text and not to an
    // older one.
    accepted_ = text;
}

const String& WBrowserWindow::path() const { return editBox_->getText(); }

void WBrowserWindow::onTextEdited(TextChangedEvent*) {
    const String typed = editBox_->getText();
    // An empty text is let through, which allows the field to be cleared.
    if (!typed.empty() && !isFolderInsideDataTree(typed)) {
        ErrorReporter::reportAt(ErrorReporter::warningReporter(), kBrowserSource, __LINE__,
                                "%s is not in the data tree", typed.c_str());
        editBox_->setText(accepted_);
        return;
    }
    // Stored before posting, so if the handler calls setText() its value is the one that stays.
    accepted_ = typed;
    TextChangedEvent event(this, typed, 0, 0.0f, 0);
    onChange_.post(&event);
}

void WBrowserWindow::browse(ButtonPressEvent*) {
    String folder;
    String extension;
    FileManager::splitPath(editBox_->getText(), &folder, nullptr, &extension);
    const BrowserKindRow& row = browserKindRow(kind_);
    // Folder and extension are defaulted separately: a path with a folder but no extension still
    // opens in its own folder, with the kind's default extension.
    if (folder.empty()) folder = String(row.defaultFolder);
    if (extension.empty()) extension = String(row.defaultExtension);
    WWindowManager* manager = windowManager();
    WWindow* root = manager != nullptr ? manager->root() : getRoot();
    auto* dialog = new WFolderBrowserDialog(root, String(row.title), String(row.rootFolder), folder + "/",
                                            String(".") + extension);
    // Any other answer, including kChooseFolderResult, leaves the path as it was and posts
    // nothing.
    if (dialog->execute() != 4) return;
    // Read before the toolkit deletes the closed dialog at the next frame.
    const String picked = dialog->result();
    editBox_->setText(picked);
    accepted_ = picked;
    TextChangedEvent event(this, picked, 0, 0.0f, 0);
    onChange_.post(&event);
}

#include "engine/gui/WFileDialog.h"

#include <algorithm>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/file/FileDevice.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/report/ErrorReporter.h"
#include "engine/style/Style.h"

namespace {

constexpr const char* kFileDialogSource = "gui/wfile_dialog";

void warn(long line, const char* message) {
    ErrorReporter::reportAt(ErrorReporter::warningReporter(), kFileDialogSource, line, "%s", message);
}

void sortIgnoringCase(std::vector<String>& names) {
    std::sort(names.begin(), names.end(), [](const String& a, const String& b) { return a.compareNoCase(b) < 0; });
}

String withSlashes(String text) {
    text.replaceAll("\\", "/");
    return text;
}

bool namesDrive(const String& path) { return path.length() >= 2 && path[1] == ':'; }

/// The path the dialog starts from: its place in the drive tree ("/c:/..."),
/// or, for data that lies outside every drive, the data tree's own relative
/// path, which the file manager lists across its folders.
String startingPath(const String& path) {
    const String full = withSlashes(fileManager().fullPath(path));
    const String given = withSlashes(FileManager::normalisePath(path));
    const bool relative = !given.empty() && given[0] != '/';
    if (!namesDrive(full) && relative && given.findText("/") > 0) return given;
    return String("/") + full;
}

}  // namespace

String takeFirstPathComponent(String& path) {
    String copy = withSlashes(path);
    if (!copy.empty() && copy[0] == '/') copy.erase(0, 1);
    const std::int32_t slash = copy.findText("/");
    if (slash < 0) {
        path = String();
        return copy;
    }
    const auto i = static_cast<std::uint32_t>(slash);
    path.erase(0, i + 1);
    return copy.substr(0, i);
}

WFileDialog::WFileDialog(WWindow* parent, const String& title, const String& path, bool saveMode)
    : WDialog(parent, Rect(0, 0, 400, 500), title), saveMode_(saveMode) {
    // On a screen less than 500 pixels tall (640 x 480) the dialog takes its
    // height, so that the title and the bottom row stay on it.
    const std::int32_t h = parent != nullptr && parent->height() > 0 ? std::min(500, parent->height()) : 500;
    setHeight(h);
    centreInParent();
    fileImage_ = imageFormatManager().getImage("gui/misc/file", true);
    folderImage_ = imageFormatManager().getImage("gui/misc/folder", true);
    folderUpImage_ = imageFormatManager().getImage("gui/misc/folder_up", true);

    new WText(this, Rect(5, 25, 85, 45), "Look in:", Style::kLeft);
    folderLabel_ = new WText(this, Rect(90, 25, 320, 45), "", Style::kLeft);
    upButton_ = new WButton(this, Rect(325, 25, 345, 45), EventCallback(this, &WFileDialog::onUp), "up");
    rootButton_ = new WButton(this, Rect(350, 25, 395, 45), EventCallback(this, &WFileDialog::onRoot), "root");
    listBox_ = new WListBox(this, Rect(7, 52, 393, h - 57));
    enterButton_ = new WButton(this, Rect(300, h - 50, 395, h - 30), EventCallback(this, &WFileDialog::onEnterButton),
                               saveMode ? "Save" : "Open");
    cancelButton_ =
        new WButton(this, Rect(300, h - 25, 395, h - 5), EventCallback(this, &WWindow::closeCancel), "Cancel");
    nameBox_ = new WEditBox(this, Rect(90, h - 50, 295, h - 30), "", EventCallback(this, &WFileDialog::onNameChanged));
    new WText(this, Rect(5, h - 50, 85, h - 30), "File name:", Style::kLeft);

    String name;
    FileManager::splitPath(startingPath(path), &currentFolder_, &name, &filterExtension_);
    if (currentFolder_.empty()) currentFolder_ = "/";
    if (!fileManager().exists(fileManager().relativePath(currentFolder_))) {
        currentFolder_ = "/";
        // A bare name or pattern (".png") names no folder to miss: only a named one is warned of.
        if (withSlashes(FileManager::normalisePath(path)).findText("/") >= 0) warn(68, "Invalid path");
    }
    refresh();
    // The file's whole name, as the list shows it and Open finds it; a blank name offers none.
    const bool blank = std::all_of(name.begin(), name.end(), [](char c) { return c == ' '; });
    nameBox_->setText(blank ? String() : FileManager::makePath(String(), name, filterExtension_));

    typeLabel_ = new WText(this, Rect(90, h - 25, 295, h - 5),
                           filterExtension_.empty() ? String("All files") : filterExtension_, Style::kLeft);
    // Reaches to the type's box: the label needs 84 pixels in the toolkit's font.
    new WText(this, Rect(5, h - 25, 89, h - 5), "Files of type:", Style::kLeft);
}

WFileDialog::~WFileDialog() = default;

void WFileDialog::draw(DrawContext& context) {
    WDialog::draw(context);
    const Rect& list = listBox_->rect();
    controls::styleOf(*this).drawSunkenFrame(context,
                                             Rect(list.left - 2, list.top - 2, list.right + 2, list.bottom + 2), false);
}

bool WFileDialog::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    constexpr std::uint8_t kEnterKey = 10;
    const bool typed = character >= 32 || key == kEnterKey;
    if (!typed || key == controls::kEscapeKey || nameBox_->isEditing())
        return WDialog::onKeyPress(key, character, modifiers);
    nameBox_->startEditing();
    return nameBox_->onKeyPress(key, character, modifiers);
}

void WFileDialog::refresh() {
    if (currentFolder_ == "/") {
        folderLabel_->setText("root");
    } else {
        const std::uint32_t from = currentFolder_.length() >= 2 ? currentFolder_.length() - 2 : 0;
        const std::int32_t slash = currentFolder_.rfind("/", from);
        String label = currentFolder_.substr(static_cast<std::uint32_t>(slash + 1));
        // A folder reached by a typed path ends in '/': the label names the folder alone.
        if (!label.empty() && label[label.length() - 1] == '/') label.erase(label.length() - 1, 1);
        folderLabel_->setText(label);
    }

    FolderListing listing;
    listCurrentFolder(listing);
    std::vector<String> files;
    for (std::size_t i = 0; i < listing.names.size() && i < listing.infos.size(); ++i) {
        if (listing.infos[i].flags == 0) files.push_back(listing.names[i]);
    }
    std::vector<String> folders = listing.folders;
    sortIgnoringCase(files);
    sortIgnoringCase(folders);

    std::vector<WListItem*> items;
    const EventCallback openFolder(this, &WFileDialog::onFolderActivate);
    for (const String& folder : folders) {
        if (folder == "..") {
            items.insert(items.begin(), new WStdItem(Point(0, 25), folderUpImage_.get(), folder, EventCallback(),
                                                     openFolder, true, Style::kLeft, false));
        } else {
            items.push_back(new WStdItem(Point(0, 20), folderImage_.get(), folder, EventCallback(), openFolder, true,
                                         Style::kLeft, false));
        }
    }
    for (const String& file : files) {
        if (!filterExtension_.empty()) {
            String extension;
            FileManager::splitPath(file, nullptr, nullptr, &extension);
            if (extension.compareNoCase(filterExtension_) != 0) continue;
        }
        items.push_back(new WStdItem(Point(0, 20), fileImage_.get(), file,
                                     EventCallback(this, &WFileDialog::onFileSelect),
                                     EventCallback(this, &WFileDialog::onFileActivate), true, Style::kLeft, false));
    }
    listBox_->setItems(items);
}

void WFileDialog::openFolder(const String& name) {
    // A listed ".." walks up like the button: joining it would leave the tree's own rules.
    if (name == "..") {
        goUp();
        return;
    }
    if (!isPlainName(name)) return;
    currentFolder_ = childFolder(name);
    touched_ = true;
    refresh();
}

String WFileDialog::childFolder(const String& name) const {
    // A data folder at the root stays a path of the data tree, wherever its search folders lie.
    if (currentFolder_ == "/") return namesDrive(name) ? String("/") + name : name;
    String child = currentFolder_;
    if (child.empty() || child[child.length() - 1] != '/') child += '/';
    return child + name;
}

bool WFileDialog::listsName(const String& name) const {
    FolderListing listing;
    listCurrentFolder(listing);
    for (const String& listed : listing.names)
        if (listed.compareNoCase(name) == 0) return true;
    for (const String& listed : listing.folders)
        if (listed.compareNoCase(name) == 0) return true;
    return false;
}

void WFileDialog::goUp() {
    if (currentFolder_ == "/") return;
    const std::uint32_t from = currentFolder_.length() >= 2 ? currentFolder_.length() - 2 : 0;
    const std::int32_t slash = currentFolder_.rfind("/", from);
    currentFolder_ = slash <= 0 ? String("/") : currentFolder_.substr(0, static_cast<std::uint32_t>(slash));
    touched_ = true;
    refresh();
}

void WFileDialog::goToRoot() {
    currentFolder_ = "/";
    refresh();
    touched_ = true;
}

void WFileDialog::enterPath(const String& text) {
    if (!text.empty() && (text[0] == '/' || text[0] == '\\')) currentFolder_ = "/";
    String rest = text;
    // A relative name the folder shown does not hold is a path of the data
    // tree, which the root lists: "tiles" typed from a drive's folder leads there.
    String first = rest;
    const String firstComponent = takeFirstPathComponent(first);
    if (currentFolder_ != "/" && !firstComponent.empty() && firstComponent != ".." && !listsName(firstComponent)) {
        const String saved = currentFolder_;
        currentFolder_ = "/";
        if (!listsName(firstComponent) || namesDrive(firstComponent)) currentFolder_ = saved;
    }
    bool intoFolder = true;
    while (!rest.empty()) {
        const String component = takeFirstPathComponent(rest);
        if (component.empty()) break;
        if (!processComponent(component, rest.empty())) {
            intoFolder = false;
            break;
        }
    }
    touched_ = true;
    refresh();
    // The name led into a folder, now shown: it names nothing there, and Open
    // with it would look for it again inside.
    if (intoFolder) nameBox_->setText(String());
}

bool WFileDialog::processComponent(const String& component, bool last) {
    touched_ = true;
    if (component == "..") {
        goUp();
        return true;
    }
    FolderListing listing;
    listCurrentFolder(listing);
    for (const String& folder : listing.folders) {
        if (folder.compareNoCase(component) != 0 || !isPlainName(folder)) continue;
        // The name as listed: the host's names may be case-sensitive.
        folderLabel_->setText(folder);
        currentFolder_ = childFolder(folder);
        refresh();
        return true;
    }
    if (!saveMode_) {
        for (const String& name : listing.names) {
            if (name.compareNoCase(component) != 0) continue;
            if (last) {
                acceptFile(name);
            } else {
                errorBox(this, "invalid filename");
            }
            return false;
        }
        errorBox(this, "Could not locate file!");
        return false;
    }
    if (last) {
        acceptFile(component);
    } else {
        errorBox(this, "invalid filname");
    }
    return false;
}

void WFileDialog::listCurrentFolder(FolderListing& listing) const {
    // Every search folder's entries, as the data tree answers an open: a name
    // listed here is a name that opens.
    // The root lists the device roots: as a path of the data it would name the data's own top.
    const String folder = currentFolder_ == "/" ? currentFolder_ : fileManager().relativePath(currentFolder_);
    if (!fileManager().getFolder(folder, listing)) warn(295, "getFolder failed");
    if (currentFolder_ != "/") return;
    // Beside the drives the root lists the data tree's folders, so that the
    // data can be entered again wherever its search folders lie.
    FolderListing data;
    if (!fileManager().getFolder(String(), data)) return;
    for (const String& folder : data.folders) {
        if (!isPlainName(folder) || namesDrive(folder)) continue;
        const bool listed = std::any_of(listing.folders.begin(), listing.folders.end(),
                                        [&folder](const String& there) { return there.compareNoCase(folder) == 0; });
        if (listed) continue;
        FileInfo info;
        info.flags = FileInfo::kFolder;
        listing.add(folder, info);
    }
}

bool WFileDialog::isPlainName(const String& name) const {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) return false;
    }
    return true;
}

void WFileDialog::acceptFile(const String& name) {
    // A file needs a folder of a device and a bare name: nothing typed may
    // climb out of the folder shown or name a file among the device roots.
    if (currentFolder_ == "/" || !isPlainName(name) || name.findText(":") >= 0) {
        errorBox(this, saveMode_ ? "invalid filname" : "invalid filename");
        return;
    }
    String extension;
    String own;
    FileManager::splitPath(name, nullptr, nullptr, &own);
    // Only a name being saved takes the filter's extension: one opened is an
    // existing file and keeps its name.
    if (saveMode_ && !filterExtension_.empty() && own.empty()) extension = filterExtension_;
    resultPath_ = fileManager().relativePath(FileManager::makePath(currentFolder_, name, extension));
    if (!saveMode_) {
        tryClose(DialogResult::kOpen);
        return;
    }
    // A name too long for the host, or a link that leads out of the drive:
    // the file manager would refuse the save.
    if (!fileManager().mayWrite(resultPath_)) {
        errorBox(this, "invalid filname");
        return;
    }
    if (touched_ && fileManager().exists(resultPath_)) {
        const String message = String("Are you sure you wish to overwrite\n") + resultPath_ + "?";
        if (messageBox(this, "Caution!", message, DialogResult::kYes | DialogResult::kNo) != DialogResult::kYes) {
            return;
        }
    }
    tryClose(DialogResult::kSave);
}

void WFileDialog::onUp(ButtonPressEvent*) { goUp(); }

void WFileDialog::onRoot(ButtonPressEvent*) { goToRoot(); }

void WFileDialog::onEnterButton(ButtonPressEvent*) {
    if (choosesFolder_ && !saveMode_ && nameBox_->text().empty()) {
        acceptFolder();
        return;
    }
    enterPath(nameBox_->text());
}

void WFileDialog::acceptFolder() {
    if (currentFolder_ == "/") {
        errorBox(this, "invalid filename");
        return;
    }
    String folder = fileManager().relativePath(currentFolder_);
    while (!folder.empty() && folder[folder.length() - 1] == '/') folder.erase(folder.length() - 1, 1);
    resultPath_ = folder;
    folderChosen_ = true;
    tryClose(DialogResult::kOpen);
}

bool chooseFolderBox(WWindow* parent, String& folder, const String& title, const String& extension) {
    auto* dialog = new WFileDialog(parent, title, folder + "/." + extension, false);
    dialog->setChoosesFolder(true);
    if (dialog->execute() != DialogResult::kOpen) return false;
    if (dialog->folderChosen()) {
        folder = dialog->resultPath();
    } else {
        FileManager::splitPath(dialog->resultPath(), &folder, nullptr, nullptr);
    }
    return true;
}

void WFileDialog::onNameChanged(Event* event) {
    const auto* changed = dynamic_cast<TextChangedEvent*>(event);
    if (changed != nullptr && changed->commitKey == controls::kEnterCommit) enterPath(changed->text);
}

void WFileDialog::onFolderActivate(Event* event) {
    const auto* item = dynamic_cast<WStdItem*>(static_cast<WindowEvent*>(event)->window);
    if (item != nullptr) openFolder(item->itemText());
}

void WFileDialog::onFileSelect(Event* event) {
    const auto* item = dynamic_cast<WStdItem*>(static_cast<WindowEvent*>(event)->window);
    if (item == nullptr) return;
    nameBox_->setText(item->itemText());
    touched_ = true;
}

void WFileDialog::onFileActivate(Event* event) {
    const auto* item = dynamic_cast<WStdItem*>(static_cast<WindowEvent*>(event)->window);
    if (item != nullptr) acceptFile(item->itemText());
}

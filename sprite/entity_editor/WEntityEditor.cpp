#include "sprite/entity_editor/WEntityEditor.h"

#include <optional>
#include <string>

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/file/FileDevice.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/SaveFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/style/Style.h"
#include "engine/window/KeyState.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/gui/widgets/WToolBar.h"
#include "game/world/World.h"
#include "sprite/WSpriteBox.h"
#include "sprite/entity_editor/WTypeSelector.h"

namespace {

const char* const kEditorSource = "sprite/wentity_editor";
constexpr std::int32_t kFileRowHeight = 18;
/// The file list's place: it ends above the frames-per-second box in the
/// corner, which it would otherwise be drawn over, leaving the box's frame
/// sticking out below it.
Rect fileListRect(std::int32_t w, std::int32_t h) { return Rect(w - 170, 50, w - 5, h - 5 - WFPSBox::kHeight); }

/// The row that lists the folder above.
constexpr const char* kUpRow = "..";
/// The data's folder of templates: the list goes no higher from inside it.
constexpr const char* kEntitiesRoot = "entities";

/// The folder above one inside the data's entities folder; none for the
/// entities folder itself and for folders elsewhere.
std::optional<String> parentFolder(const String& folder) {
    const std::string path(folder.c_str());
    const std::string root = std::string(kEntitiesRoot) + "/";
    if (path.compare(0, root.size(), root) != 0 || path.size() <= root.size()) return std::nullopt;
    std::string up = path;
    while (!up.empty() && up.back() == '/') up.pop_back();
    up.erase(up.find_last_of('/'));
    return String(up.c_str());
}
constexpr std::uint8_t kKeyUp = 26;
constexpr std::uint8_t kKeyDown = 27;

/// The World's flag that makes templates read and characters start as in an editor.
void markWorldAsEditor() {
    if (theWorld != nullptr) theWorld->editorOpen = 1;
}

/// A path in the folder of the given one, with no name and the extension "ent".
String namelessTemplateIn(const String& path) {
    String folder;
    FileManager::splitPath(path, &folder, nullptr, nullptr);
    return folder + "/.ent";
}

}  // namespace

bool WEntityEditor::showSprite = true;

WEntityEditor::WEntityEditor(WWindow* parent, const Rect& rect, LeaveCallback onLeave)
    : WWindow(parent, rect),
      browsePath("entities/.ent"),
      entityPath("entities/.ent"),
      undoManager(EventCallback(this, &WEntityEditor::onDirtyChanged), kUndoByteLimit, -1),
      listFolder("entities"),
      onLeave_(std::move(onLeave)) {
    if (parent != nullptr) parent->requestKeyboardFocus(this);
    // Templates read in an editor keep their level and get no natural weapons.
    World::recreate();
    markWorldAsEditor();

    const std::int32_t w = width();
    const std::int32_t h = height();
    new WButton(this, Rect(10, 5, 60, 25), EventCallback(this, &WEntityEditor::showFileMenu), String("File"));
    new WButton(this, Rect(60, 5, 110, 25), EventCallback(this, &WEntityEditor::showEditMenu), String("Edit"));
    new WButton(this, Rect(110, 5, 160, 25), EventCallback(this, &WEntityEditor::showViewMenu), String("View"));
    new WButton(this, Rect(170, 5, 220, 25), EventCallback(this, &WEntityEditor::onMakeCharacter), String("Make"));
    new WButton(this, Rect(220, 5, 270, 25), EventCallback(this, &WEntityEditor::onLevelCharacter), String("Level"));
    pathText_ = new WText(this, Rect(280, 5, w - 10, 25), entityPath, 0);
    spriteBox_ = new WSpriteBox(this, Rect(360, 30, w - 180, h - 10), true);
    spriteBox_->showGrid = false;
    spriteBox_->showExtents = false;
    toolBar_ =
        new WToolBar(this, Rect(10, 30, 350, h - 10), EventCallback(this, &WEntityEditor::onPropertyChanged), false);
    fpsBox_ = new WFPSBox(this);
    changeDirButton_ = new WButton(this, Rect(w - 100, 30, w - 10, 46),
                                   EventCallback(this, &WEntityEditor::changeFolder), String("Change Dir"));
    fileList_ = new WListBox(this, fileListRect(w, h));
    fileIcon_ = imageFormatManager().getImage(String("gui/misc/file"), true);
    folderIcon_ = imageFormatManager().getImage(String("gui/misc/folder"), true);
    refreshFileList();
}

WEntityEditor::~WEntityEditor() = default;

Entity* WEntityEditor::currentEntity() const { return liveEntity(entity); }

// ---- Window ------------------------------------------------------------------

void WEntityEditor::draw(DrawContext& context) {
    Style* look = style();
    if (look == nullptr) return;
    look->fillRect(context, Rect(0, 0, width(), height()), look->color_panelFace, true);
    const Rect t = pathText_->rect();
    // The path box's grey outline: the style's fillRect without fill draws nothing.
    context.rect(Rect(t.left - 2, t.top + 1, t.right + 2, t.bottom - 1), Color(120, 120, 120, 255), 0, nullptr);
    look->drawSunkenFrame(context, toolBar_->rect(), false);
    look->drawSunkenFrame(context, fileList_->rect(), false);
}

void WEntityEditor::tick() {
    if (theWorld != nullptr) theWorld->flushDeletedEntities();
}

void WEntityEditor::onParentResized(const Point& parentSize) {
    setSize(parentSize);
    const std::int32_t w = parentSize.x;
    const std::int32_t h = parentSize.y;
    pathText_->setRect(Rect(280, 5, w - 10, 25));
    spriteBox_->setRect(Rect(360, 30, w - 180, h - 10));
    toolBar_->setRect(Rect(10, 30, 350, h - 10));
    fpsBox_->moveTo(Point(w - fpsBox_->width(), h - fpsBox_->height()));
    changeDirButton_->setRect(Rect(w - 100, 30, w - 10, 46));
    fileList_->setRect(fileListRect(w, h));
}

bool WEntityEditor::canClose() { return !undoManager.isDirty() || askSaveChanges(); }

void WEntityEditor::tryClose(std::int32_t result) {
    (void)result;
    if (!canClose()) return;
    removeCurrent();
    // The title menu goes on the root; the editor must not stay under it.
    if (onLeave_) onLeave_();
    close(16);
}

bool WEntityEditor::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    // Escape leaves as Ctrl+Q does, asking first about unsaved changes; one
    // that dropped a field's typed text does only that.
    if (key == controls::kEscapeKey) {
        if (!controls::escapeDroppedTypedText(*this)) tryClose(16);
        return true;
    }
    if (character == 'e') {
        if (theWorld != nullptr) theWorld->printEntities();
        return true;
    }
    if (character == 'l') {
        if (theWorld != nullptr) theWorld->printLeakedEntities();
        return true;
    }
    if (character == 'r') {
        loadPreviewSprite();
        return true;
    }
    if (key == kKeyUp || key == kKeyDown) {
        stepListSelection(key == kKeyUp ? -1 : 1);
        return true;
    }
    if ((modifiers & keymod::kControl) != 0) {
        switch (key) {
            case 'N':
                newEntity();
                return true;
            case 'O':
                openEntity();
                return true;
            case 'S':
                save(false);
                return true;
            case 'Q':
                tryClose(16);
                return true;
            case 'Z':
                undoManager.undo();
                return true;
            case 'Y':
                undoManager.redo();
                return true;
            default:
                break;
        }
    }
    if ((modifiers & keymod::kAlt) != 0) {
        if (key == 'Z') undoManager.undoBlock();
        if (key == 'Y') undoManager.redoBlock();
    }
    return true;
}

void WEntityEditor::stepListSelection(std::int32_t delta) {
    const std::int32_t selected = fileList_->getSelectedIndex();
    if (selected < 0) return;
    const std::int32_t next = selected + delta;
    // At either end the selected file opens again.
    if (next >= 0 && next < static_cast<std::int32_t>(fileList_->items().size())) fileList_->selectIndex(next, true);
    // Stepping onto a folder's row leaves the list where it is.
    if (fileList_->getSelectedIndex() < folderRows_) return;
    openListedFile();
}

// ---- Files -------------------------------------------------------------------

void WEntityEditor::refreshFileList() {
    FolderListing listing;
    if (!fileManager().getFolderSorted(listFolder, listing)) {
        reportWarning(kEditorSource, __LINE__, "could not get folder information");
        return;
    }
    std::vector<WListItem*> rows;
    const auto folderRow = [&](const String& name) {
        rows.push_back(new WStdItem(Point(0, kFileRowHeight), folderIcon_.get(), name,
                                    EventCallback(this, &WEntityEditor::openListedFile), EventCallback(), true, 0,
                                    false));
    };
    // The data's entities/ holds only folders: without their rows the list showed nothing to open.
    if (parentFolder(listFolder)) folderRow(String(kUpRow));
    for (const String& name : listing.folders) folderRow(name);
    folderRows_ = static_cast<std::int32_t>(rows.size());
    for (std::size_t i = 0; i < listing.names.size(); ++i) {
        if (listing.infos[i].isFolder()) continue;
        String name, extension;
        FileManager::splitPath(listing.names[i], nullptr, &name, &extension);
        if (extension.compareNoCase(String("ent")) != 0) continue;
        rows.push_back(new WStdItem(Point(0, kFileRowHeight), fileIcon_.get(), name,
                                    EventCallback(this, &WEntityEditor::openListedFile), EventCallback(), true, 0,
                                    false));
    }
    fileList_->setItems(rows);
}

void WEntityEditor::openListedFile(Event* event) {
    (void)event;
    auto* row = dynamic_cast<WStdItem*>(fileList_->getSelected());
    if (row == nullptr) return;
    if (fileList_->getSelectedIndex() < folderRows_) {
        const String name = row->itemText();
        if (name == kUpRow) {
            if (const std::optional<String> up = parentFolder(listFolder)) listFolder = *up;
        } else {
            listFolder = listFolder + "/" + name;
        }
        // The rows go with the list's new contents, after this row's event.
        refreshFileList();
        return;
    }
    const String path = FileManager::makePath(listFolder, row->itemText(), String("ent"));
    // Unsaved changes are asked about as anywhere else: a failed or cancelled
    // save keeps them here, and the list shows their row again.
    if (undoManager.isDirty() && !askSaveChanges()) {
        selectShownRow();
        return;
    }
    if (openTemplate(path)) browsePath = path;
}

void WEntityEditor::listSavedTemplate() {
    String folder;
    FileManager::splitPath(entityPath, &folder, nullptr, nullptr);
    if (folder.compareNoCase(listFolder) != 0) return;
    refreshFileList();
    selectShownRow();
}

void WEntityEditor::selectShownRow() {
    String folder, name;
    FileManager::splitPath(entityPath, &folder, &name, nullptr);
    const std::vector<WListItem*>& rows = fileList_->items();
    for (std::size_t i = static_cast<std::size_t>(folderRows_);
         folder.compareNoCase(listFolder) == 0 && i < rows.size(); ++i) {
        const auto* row = dynamic_cast<const WStdItem*>(rows[i]);
        if (row == nullptr || row->itemText().compareNoCase(name) != 0) continue;
        fileList_->selectIndex(static_cast<std::int32_t>(i), true);
        return;
    }
    // No row of the shown template here: a clicked row must not pass for it.
    fileList_->clearSelection(false);
}

bool WEntityEditor::openTemplate(const String& path) {
    const std::optional<String> bytes = [&]() -> std::optional<String> {
        Ref<File> file = fileManager().openRef(path, 1);
        if (!file) return std::nullopt;
        Ref<StringFile> copy = makeRef<StringFile>();
        BIStream in(true, file.get());
        in.copyTo(copy.get());
        return copy->text();
    }();
    if (!bytes) {
        errorBox(this, String("Could not open file!"));
        return false;
    }
    Ref<RamFile> ram = makeRef<RamFile>();
    ram->openReadOnly(bytes->c_str(), static_cast<std::int32_t>(bytes->length()));
    BIStream in(true, ram.get());
    in.seek(0);
    const EntityHandle read = readEntityFile(in, String(), false, -1);
    if (liveEntity(read) == nullptr) {
        errorBox(this, String("Failed entity read!"));
        return false;
    }
    entityPath = path;
    adoptEntity(read);
    return true;
}

void WEntityEditor::adoptEntity(EntityHandle handle) {
    // The new entity is read before the old one goes: a failed read keeps it.
    removeCurrent();
    entity = handle;
    characterFolder_ = String();
    undoManager.reset(false);
    showPath();
    refreshProperties();
}

void WEntityEditor::removeCurrent() {
    if (Entity* current = currentEntity()) current->remove();
}

void WEntityEditor::changeFolder(Event* event) {
    (void)event;
    // A folder is taken as it is shown, with or without templates in it yet.
    if (!chooseFolderBox(this, listFolder, String("Open"), String("ent"))) return;
    refreshFileList();
}

void WEntityEditor::newEntity(Event* event) {
    (void)event;
    String className;
    if (!chooseEntityClass(this, className)) return;
    if (undoManager.isDirty() && !askSaveChanges()) return;
    removeCurrent();
    entity = EntityHandle();
    World::recreate();
    markWorldAsEditor();
    entityPath = namelessTemplateIn(entityPath);
    undoManager.reset(false);
    showPath();
    createEntityOfClass(className);
}

bool WEntityEditor::createEntityOfClass(const String& className) {
    const std::int32_t index = findEntityClassIndex(className);
    Entity* made = index >= 0 ? entityClassAt(index)->create(true) : nullptr;
    entity = made != nullptr ? made->getHandle() : EntityHandle();
    if (made != nullptr) {
        made->refreshDerivedState();
    } else if (theWorld != nullptr && theWorld->getNullEntity() != nullptr) {
        theWorld->getNullEntity()->refreshDerivedState();
    }
    refreshProperties();
    return made != nullptr;
}

void WEntityEditor::openEntity(Event* event) {
    (void)event;
    if (undoManager.isDirty() && !askSaveChanges()) return;
    chooseAndOpen();
}

bool WEntityEditor::chooseAndOpen() {
    String path = browsePath;
    if (!openFileBox(this, path, String("Open an entity file"))) return false;
    browsePath = path;
    return openTemplate(path);
}

void WEntityEditor::openCharacter(Event* event) {
    (void)event;
    if (undoManager.isDirty() && !askSaveChanges()) return;
    String path("entities/mplayer/.chr");
    if (!openFileBox(this, path, String("Open an entity file"))) return;
    const EntityHandle read = loadCharacterFile(path, 1);
    if (liveEntity(read) == nullptr) {
        errorBox(this, String("Failed entity read!"));
        return;
    }
    // A character has no template of its own: "Save" asks for a name.
    entityPath = namelessTemplateIn(path);
    adoptEntity(read);
    FileManager::splitPath(path, &characterFolder_, nullptr, nullptr);
}

bool WEntityEditor::savable() const {
    Entity* current = currentEntity();
    if (current == nullptr) return false;
    return current->className != "Entity" && current->className != "nullEntity" &&
           current->getClassType().getClassName() != "Entity";
}

bool WEntityEditor::save(bool askName) {
    if (!savable()) {
        if (theWorld != nullptr) {
            theWorld->printEntities();
            theWorld->printLeakedEntities();
        }
        errorBox(this, String("Trying to save null entity"));
        return false;
    }
    // The template keeps the name it was last written to until a save under another succeeds.
    String path = entityPath;
    if (askName || !fileManager().exists(path)) {
        if (!saveFileBox(this, path, String("Save As"))) return false;
    }
    Entity* current = currentEntity();
    current->entPath = String();
    if (!saveFile(this, path, [this](const String& at) { return saveEntityToFile(at, entity); })) return false;
    entityPath = path;
    undoManager.markClean();
    showPath();
    listSavedTemplate();
    return true;
}

void WEntityEditor::saveCharacter(Event* event) {
    (void)event;
    if (!savable()) {
        errorBox(this, String("Trying to save null entity"));
        return;
    }
    if (!isMultiplayerCharacter(entity)) {
        errorBox(this, String("this is not a multiplayer entity"));
        return;
    }
    String folder, name;
    FileManager::splitPath(currentEntity()->entPath, &folder, &name, nullptr);
    // A character read from a file is written back beside that file, not into the data tree.
    if (!characterFolder_.empty()) folder = characterFolder_;
    const String path = FileManager::makePath(folder, name, String("chr"));
    saveFile(this, path, [this](const String& at) { return saveCharacterFile(at, entity); });
}

bool WEntityEditor::askSaveChanges() {
    const std::int32_t answer = messageBox(this, String("Entity Editor"), String("Save Changes?"),
                                           DialogResult::kYes | DialogResult::kNo | DialogResult::kCancel);
    if (answer == DialogResult::kNo) return true;
    if (answer == DialogResult::kYes) return save(false);
    return false;
}

void WEntityEditor::onDirtyChanged(Event* event) {
    (void)event;
    showPath();
}

void WEntityEditor::showPath() { pathText_->setText(undoManager.isDirty() ? entityPath + "*" : entityPath); }

WEntityEditor* openEntityEditor(WWindow* root, WEntityEditor::LeaveCallback onLeave) {
    if (root == nullptr) return nullptr;
    return new WEntityEditor(root, Rect(0, 0, root->width(), root->height()), std::move(onLeave));
}

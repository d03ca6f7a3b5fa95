#pragma once
// The entity editor: a full-screen window on the GUI root that holds one
// entity of the World at a time, made from a template (".ent"), a saved
// multiplayer character (".chr") or fresh from a class. Its fields are rows
// of a property toolbar; every change is an undo step on the editor's own
// stack, whose dirty state is the template's modified state. A file list at
// the right edge opens the templates of one folder, the preview shows the
// entity's sprite in its colours, and the File menu prints or re-saves every
// template of a folder.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/map/EntityHandle.h"
#include "engine/object/Ref.h"
#include "engine/undo/UndoManager.h"

class Entity;
class Image;
class ToolBarParamChangedEvent;
class WButton;
class WListBox;
class WSpriteBox;
class WText;
class WToolBar;
class WFPSBox;

class WEntityEditor : public WWindow {
public:
    /// Called when the editor is left, before it closes (opens the title menu).
    using LeaveCallback = std::function<void()>;
    static constexpr std::int32_t kUndoByteLimit = 1000000;

    WEntityEditor(WWindow* parent, const Rect& rect, LeaveCallback onLeave);
    ~WEntityEditor() override;

    void draw(DrawContext& context) override;
    /// True when nothing is modified, else what "Save Changes?" answers.
    bool canClose() override;
    /// With canClose's consent: the entity goes, the leave callback runs, the editor closes (16).
    void tryClose(std::int32_t result) override;
    /// Destroys the entities removed since the last frame.
    void tick() override;
    /// Every key counts as handled.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    void onParentResized(const Point& parentSize) override;

    // Files.
    /// The folders of listFolder, then its ".ent" files, one row each; below
    /// the data's entities folder a ".." row first.
    void refreshFileList();
    /// The selected row's file: saves changes first; a cancelled or failed save keeps the current entity.
    /// A folder's row lists that folder instead.
    void openListedFile(Event* event = nullptr);
    void changeFolder(Event* event = nullptr);
    void newEntity(Event* event = nullptr);
    void openEntity(Event* event = nullptr);
    /// The Open dialog on browsePath, then the read; true when an entity was read.
    bool chooseAndOpen();
    void openCharacter(Event* event = nullptr);
    /// Writes the template to entityPath (the dialog first with askName or when no file is there).
    bool save(bool askName);
    void saveCharacter(Event* event = nullptr);
    /// Yes saves; No goes on; Cancel (or a failed save) answers false.
    bool askSaveChanges();
    /// A registered entity of the class becomes the current one; false when no class has the name.
    bool createEntityOfClass(const String& className);
    /// Reads the template at the path; on success it replaces the current
    /// entity, its path and history. Error boxes tell what went wrong.
    bool openTemplate(const String& path);

    // Properties.
    void refreshProperties();
    /// Runs the character window on the current entity with the mode flags;
    /// when it is done the history goes and the entity counts as changed.
    void editCharacter(std::int32_t mode);
    /// Whether the entity holds, for a choice row, a value the row's list lacks.
    bool choiceWasUnlisted(std::int32_t row);
    void onPropertyChanged(ToolBarParamChangedEvent* event);
    /// The preview shows the current entity's sprite (frame 0 of "default" or sequence 0).
    void loadPreviewSprite();
    /// The entity's four colour records into the preview.
    void copyColours();
    void onDirtyChanged(Event* event);

    // Folder tools.
    void printFolder(Event* event = nullptr);
    /// The chosen fields of the current entity as one line of a file.
    void printCurrentEntity();
    void updateFolder(Event* event = nullptr);

    // Menus, rebuilt at each press.
    void showFileMenu(Event* event = nullptr);
    void showEditMenu(Event* event = nullptr);
    void showViewMenu(Event* event = nullptr);
    // The character window's commands: creation rules ("Make"), the level
    // raise ("Level"), and past the rules ("Cheat").
    void onMakeCharacter(Event* event = nullptr);
    void onLevelCharacter(Event* event = nullptr);
    void onEditCharacterSkills(Event* event = nullptr);
    void onCheatCharacterStats(Event* event = nullptr);
    void onCheatCharacterSkills(Event* event = nullptr);

    /// The current entity while it lives, else null.
    Entity* currentEntity() const;
    WText* pathText() const { return pathText_; }
    WSpriteBox* spriteBox() const { return spriteBox_; }
    WToolBar* toolBar() const { return toolBar_; }
    WListBox* fileList() const { return fileList_; }
    WButton* changeDirButton() const { return changeDirButton_; }
    Image* fileIcon() const { return fileIcon_.get(); }

    /// The View menu's "Sprite": while false the preview's sprite is not reloaded.
    static bool showSprite;

    String browsePath;
    String entityPath;
    UndoManager undoManager;
    EntityHandle entity;
    std::vector<String> openGroups;
    String listFolder;

private:
    /// Makes the handle current: path shown, history reset, rows rebuilt.
    void adoptEntity(EntityHandle handle);
    /// The current entity may be written as a template.
    bool savable() const;
    void removeCurrent();
    void showPath();
    /// The list made again when the template was saved into the folder it
    /// shows, so a new template is listed at once, and its row selected.
    void listSavedTemplate();
    /// Selects the row of the template shown, when the list holds it.
    void selectShownRow();
    void stepListSelection(std::int32_t delta);
    void onToggleSprite(Event* event);
    void onUndoOptions(Event* event);
    void onQuit(Event* event);
    void onSave(Event* event);
    void onSaveAs(Event* event);
    void onUndo(Event* event);
    void onRedo(Event* event);
    void onBlockUndo(Event* event);
    void onBlockRedo(Event* event);

    LeaveCallback onLeave_;
    /// The folder of the ".chr" the current entity was read from; empty otherwise.
    String characterFolder_;
    WText* pathText_ = nullptr;
    WSpriteBox* spriteBox_ = nullptr;
    WToolBar* toolBar_ = nullptr;
    WFPSBox* fpsBox_ = nullptr;
    Ref<Image> fileIcon_;
    Ref<Image> folderIcon_;
    /// The list's first rows that are folders (".." among them).
    std::int32_t folderRows_ = 0;
    WListBox* fileList_ = nullptr;
    WButton* changeDirButton_ = nullptr;
};

/// The editor over the whole of the root; null without a root.
WEntityEditor* openEntityEditor(WWindow* root, WEntityEditor::LeaveCallback onLeave);

/// The template path as a path inside the data tree: "/<drive>:/qel/core/"
/// (letter case aside) comes off its front.
String normaliseTemplatePath(const String& path);
/// Normalises the template path of the entity and of everything attached to
/// it, each entity once; a path outside "entities" warns, naming topPath.
void fixTemplatePaths(EntityHandle handle, const String& topPath);
/// Re-saves one template in the current format with normalised paths,
/// through the editors' save. False, with why the write failed, when it did:
/// the folder's update stops there (the box waits for the wait screen to go).
bool updateEntityFile(const String& path, String& whyNotWritten);

// The entity editor's drop lists, rebuilt at every press so that their
// labels show the undo stack and the View switch of that moment.
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WPullDown.h"
#include "game/entity/Entity.h"
#include "game/gui/character/WCharacter.h"
#include "sprite/entity_editor/WEntityEditor.h"

namespace {

// Builds the entity editor's File, Edit and View lists and carries out many of their commands. A
// show method creates its list through a small builder that fixes the vertical layout, and gives
// each row a callback into the editor. The character commands share editCharacter and differ just
// in the flags they pass, while the undo, save and quit handlers forward to undoManager, save and
// tryClose.
constexpr std::int32_t kMenuTop = 25;
constexpr std::int32_t kMenuRowHeight = 18;
constexpr std::int32_t kSeparatorHeight = 8;

/// A drop list below a title button; entries are added in order.
class EditorMenuBuilder {
public:
    // Only the left edge and the width vary: the File list's 10 and 130 give a rectangle from x 10
    // to 140, starting at y 25 and 10 high before entries are added.
    EditorMenuBuilder(WWindow* editor, std::int32_t left, std::int32_t width)
        : menu_(new WPullDown(editor, Rect(left, kMenuTop, left + width, kMenuTop + 10))) {}
    void item(const String& text, const char* shortcut, const EventCallback& action) {
        menu_->addEntry(new WPullDownItem(Point(0, kMenuRowHeight), nullptr, text, String(shortcut), EventCallback(),
                                          action, false));
    }
    // The tick is set when the row is built, so a switch flipped later shows at the next press.
    void check(const char* text, bool checked, const EventCallback& action) {
        menu_->addEntry(new WPullDownItem(Point(0, kMenuRowHeight), nullptr, String(text), checked, EventCallback(),
                                          action, false));
    }
    void separator() { menu_->addEntry(new WPullDownSeperator(Point(0, kSeparatorHeight))); }

private:
    // The show methods keep the builder as a local, and the list has to outlast it, so nothing
    // here deletes the list.
    WPullDown* menu_;
};

}  // namespace

void WEntityEditor::showFileMenu(Event* event) {
    (void)event;
    EditorMenuBuilder menu(this, 10, 130);
    menu.item(String("New"), "Ctrl+N", EventCallback(this, &WEntityEditor::newEntity));
    menu.separator();
    menu.item(String("Open"), "Ctrl+O", EventCallback(this, &WEntityEditor::openEntity));
    menu.item(String("Save"), "Ctrl+S", EventCallback(this, &WEntityEditor::onSave));
    menu.item(String("Save As"), "", EventCallback(this, &WEntityEditor::onSaveAs));
    menu.separator();
    menu.item(String("Print ..."), "", EventCallback(this, &WEntityEditor::printFolder));
    menu.item(String("Update ..."), "", EventCallback(this, &WEntityEditor::updateFolder));
    menu.separator();
    menu.item(String("Open Chr"), "", EventCallback(this, &WEntityEditor::openCharacter));
    menu.item(String("Save Chr"), "", EventCallback(this, &WEntityEditor::saveCharacter));
    menu.separator();
    menu.item(String("Quit"), "Ctrl+Q", EventCallback(this, &WEntityEditor::onQuit));
}

void WEntityEditor::showEditMenu(Event* event) {
    (void)event;
    EditorMenuBuilder menu(this, 60, 240);
    // The step's own name completes the label: after a change to the "Gender" row it reads "Undo
    // Gender Change".
    menu.item(String("Undo ") + undoManager.undoName(), "Ctrl+Z", EventCallback(this, &WEntityEditor::onUndo));
    menu.item(String("Redo ") + undoManager.redoName(), "Ctrl+Y", EventCallback(this, &WEntityEditor::onRedo));
    menu.item(String("Block Undo"), "Alt+Z", EventCallback(this, &WEntityEditor::onBlockUndo));
    menu.item(String("Block Redo"), "Alt+Y", EventCallback(this, &WEntityEditor::onBlockRedo));
    menu.separator();
    menu.item(String("Undo Options ..."), "", EventCallback(this, &WEntityEditor::onUndoOptions));
    menu.separator();
    menu.item(String("Edit Character Stat/Trait ..."), "", EventCallback(this, &WEntityEditor::onMakeCharacter));
    menu.item(String("Edit Character Skill/Perk ..."), "", EventCallback(this, &WEntityEditor::onEditCharacterSkills));
    menu.separator();
    menu.item(String("Cheat Character Stat/Trait ..."), "", EventCallback(this, &WEntityEditor::onCheatCharacterStats));
    menu.item(String("Cheat Character Skill/Perk ..."), "",
              EventCallback(this, &WEntityEditor::onCheatCharacterSkills));
}

void WEntityEditor::onMakeCharacter(Event*) { editCharacter(charflags::kCreating | charflags::kAnyRace); }

// The one mode here without kAnyRace; none of the lists above has a row for it.
void WEntityEditor::onLevelCharacter(Event*) { editCharacter(charflags::kAllowLevelRaise); }

void WEntityEditor::onEditCharacterSkills(Event*) { editCharacter(charflags::kAnyRace); }

// The flags of onMakeCharacter with kUnrestricted added; the two skills commands differ in the
// same way.
void WEntityEditor::onCheatCharacterStats(Event*) {
    editCharacter(charflags::kCreating | charflags::kUnrestricted | charflags::kAnyRace);
}

void WEntityEditor::onCheatCharacterSkills(Event*) { editCharacter(charflags::kUnrestricted | charflags::kAnyRace); }

// Runs the character window on the current entity and waits for its result. Without an entity, or
// with one that isn't an actor, nothing opens.
void WEntityEditor::editCharacter(std::int32_t mode) {
    Entity* edited = currentEntity();
    if (edited == nullptr || !edited->isActor()) return;
    // The editor itself is the host only when it has no parent.
    WWindow* host = parent() != nullptr ? parent() : this;
    auto* window = new WCharacter(host, edited->getHandle(), static_cast<CharacterWindowFlags>(mode));
    if (window->execute() != WCharacter::kAcceptedResult) return;
    undoManager.resetDirty();
    // The window edits the entity by handle, past the property rows, so these are read again; with
    // the sprite switch on, an actor's sprite is also chosen anew from its appearance.
    refreshProperties();
}

void WEntityEditor::showViewMenu(Event* event) {
    (void)event;
    EditorMenuBuilder menu(this, 110, 130);
    menu.check("Sprite", showSprite, EventCallback(this, &WEntityEditor::onToggleSprite));
}

void WEntityEditor::onToggleSprite(Event* event) {
    (void)event;
    // The switch is static, so it is shared between entity editors. It is read when the properties
    // are refreshed or a sprite path changes; nothing is reloaded here.
    showSprite = !showSprite;
}

void WEntityEditor::onUndoOptions(Event* event) {
    (void)event;
    WWindow* host = parent() != nullptr ? parent() : this;
    auto* dialog = new WUndoOptionsDialog(host, undoManager);
    dialog->execute();
}

void WEntityEditor::onQuit(Event* event) {
    (void)event;
    tryClose(16);
}

void WEntityEditor::onSave(Event* event) {
    (void)event;
    save(false);
}

void WEntityEditor::onSaveAs(Event* event) {
    (void)event;
    save(true);
}

void WEntityEditor::onUndo(Event* event) {
    (void)event;
    undoManager.undo();
}

void WEntityEditor::onRedo(Event* event) {
    (void)event;
    undoManager.redo();
}

void WEntityEditor::onBlockUndo(Event* event) {
    (void)event;
    undoManager.undoBlock();
}

void WEntityEditor::onBlockRedo(Event* event) {
    (void)event;
    undoManager.redoBlock();
}

#pragma once
// The level editor's entity palette (Entity mode): a browser over the entity
// templates below "entities/", the player and the tag name that placed
// entities get. Choosing a template sets the placement choice and builds the
// preview entity the map view moves under the mouse.

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"

class ButtonPressEvent;
class Image;
class TextChangedEvent;
class WButton;
class WEditBox;
class WIntBox;
class WListBox;
class WText;
class WindowEvent;

class WEditorEntityWindow : public WWindow {
public:
    /// The browser never goes above this folder.
    static constexpr const char* kRootFolder = "entities/";

    /// Empties the placement's template path and lists the root folder.
    WEditorEntityWindow(WWindow* parent, const Rect& rect);
    ~WEditorEntityWindow() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    void layout() override;

    void fillList();
    /// Shows the name of player placementPlayer (empty when it names none).
    void showPlayerName();

    void onPlayerChanged(TextChangedEvent* event);
    void onTagChanged(TextChangedEvent* event);
    void onUp(ButtonPressEvent* event);
    void onFolderActivated(WindowEvent* event);
    void onFileSelected(WindowEvent* event);

    const String& currentFolder() const { return currentFolder_; }
    WListBox* entityList() const { return entityList_; }
    WButton* upButton() const { return upButton_; }
    WIntBox* playerBox() const { return playerBox_; }
    WText* playerNameText() const { return playerNameText_; }
    WEditBox* tagBox() const { return tagBox_; }
    Image* folderIcon() const { return folderIcon_.get(); }
    Image* fileIcon() const { return fileIcon_.get(); }

private:
    /// The text of the row an item event came from; false when it is none of the list's.
    bool rowText(WindowEvent* event, String& text) const;

    Ref<Image> folderIcon_;
    Ref<Image> fileIcon_;
    WListBox* entityList_ = nullptr;
    WButton* upButton_ = nullptr;
    WIntBox* playerBox_ = nullptr;
    WText* playerNameText_ = nullptr;
    WEditBox* tagBox_ = nullptr;
    String currentFolder_;
};

/// The preview entity of the placement template, built and linked into the
/// map cells; the previous one removed first.
void rebuildPlacementPrototype();
/// Removes the preview entity when it lives and forgets it.
void removePlacementPrototype();
/// The name of the World's player, empty when the index names none.
String editorPlayerName(std::int32_t index);

#pragma once
// The character save screen: the ".chr" files of "user/char/". In save mode
// it writes its character to a file the player names (the first row stands
// for that character); in edit mode it only lets the player pick a file,
// whose path the caller loads. It has the save screen's look.

#include <cstdint>

#include "engine/gui/WPicture.h"
#include "engine/map/EntityHandle.h"
#include "game/gui/saveload/WSaveScreen.h"

class Image;
class WListBox;
class WLoaderItem;
class WQELButton;
class WTextList;

class WSaveCharScreen : public WSaveScreen {
public:
    /// A null handle with edit mode; the character to write with save mode.
    WSaveCharScreen(WWindow* parent, EntityHandle character, bool saveMode);
    ~WSaveCharScreen() override;

    void fillList();
    void onSelection(Event* event);
    /// The action button, Enter and a row's double click.
    void onAction(Event* event);
    void onDelete(Event* event);

    /// The selected row's path; the chosen file after the result 4 in edit mode.
    String path;
    EntityHandle character;
    Ref<Image> newFileImage, fileImage;
    String folder;
    bool saveMode = false;

    WListBox* list = nullptr;
    WQELButton* actionButton = nullptr;
    WQELButton* deleteButton = nullptr;
    WPicture* picture = nullptr;
    WTextList* info = nullptr;

private:
    void onEnter() override { onAction(nullptr); }
    WLoaderItem* selectedRow() const;
    /// Writes the character; false when the file could not be opened or written.
    bool writeCharacter(const String& target);
};

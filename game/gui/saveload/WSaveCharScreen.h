#pragma once
// The character save screen: the ".chr" files of "user/char/". In save mode
// it writes its character to a file the player names (the first row stands
// for that character); in edit mode it only lets the player pick a file,
// whose path the caller loads. It has the save screen's look.

#include <cstdint>

#include "engine/gui/WPicture.h"
#include "game/world/EntityHandle.h"

class Image;
class WListBox;
class WLoaderItem;
class WQELButton;
class WTextList;

class WSaveCharScreen : public WPicture {
public:
    static constexpr std::int32_t kResultOk = 4;
    static constexpr std::int32_t kResultCancel = 16;
    static constexpr std::uint8_t kEnterKey = 10;
    static constexpr std::uint8_t kEscapeKey = 11;

    /// A null handle with edit mode; the character to write with save mode.
    WSaveCharScreen(WWindow* parent, EntityHandle character, bool saveMode);
    ~WSaveCharScreen() override;

    /// Enter runs the action, Escape cancels; every key stops here.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    void onParentResized(const Point& parentSize) override;

    void fillList();
    void onSelection(Event* event);
    /// The action button, Enter and a row's double click.
    void onAction(Event* event);
    void onDelete(Event* event);
    void onCancel(Event* event);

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
    WLoaderItem* selectedRow() const;
    /// Writes the character; false when the file could not be opened or written.
    bool writeCharacter(const String& target);
};

#pragma once
// The mission browser: the folders below "missions" and their ".mis" files;
// a selected file shows its minimap and the facts of its multiplayer header,
// read without loading the mission. It shares the save screen's look. Its
// rows, a list entry with a path, serve the character save screen too.

#include <cstdint>

#include "engine/gui/WListBox.h"
#include "engine/gui/WPicture.h"
#include "engine/image/ImageZAR.h"

class Image;
class WQELButton;
class WTextList;

class WLoaderItem : public WStdItem {
public:
    /// Labelled with the path's name part; the parent row ("..") has no label.
    WLoaderItem(const Point& size, Image* image, const String& path, const EventCallback& onSelect,
                const EventCallback& onActivate);
    ~WLoaderItem() override;

    String path;
};

class WLoadMissionScreen : public WPicture {
public:
    static constexpr std::int32_t kResultOk = 4;
    static constexpr std::int32_t kResultCancel = 16;
    static constexpr std::uint8_t kEnterKey = 10;
    static constexpr std::uint8_t kEscapeKey = 11;

    /// Opens on the path's folder with its file selected.
    WLoadMissionScreen(WWindow* parent, const String& startPath);
    ~WLoadMissionScreen() override;

    void draw(DrawContext& context) override;
    /// Enter loads, Escape cancels; every key stops here.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    void onParentResized(const Point& parentSize) override;

    /// The rows of the current folder again.
    void fillList();
    void onFolderSelected(Event* event);
    void onOpenFolder(Event* event);
    void onFileSelected(Event* event);
    /// The load button, Enter and a file row's double click.
    void onLoad(Event* event);
    void onCancel(Event* event);

    /// After the result 4, the chosen mission's full path.
    String path;
    Ref<Image> fileImage, folderImage, folderUpImage, deviceImage;
    String folder;
    bool folderSelected = false;
    Ref<ImageZAR> preview;

    WListBox* list = nullptr;
    WQELButton* loadButton = nullptr;
    WPicture* picture = nullptr;
    WTextList* info = nullptr;

private:
    WLoaderItem* selectedRow() const;
};

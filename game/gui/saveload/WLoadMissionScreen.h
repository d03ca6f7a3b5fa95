#pragma once
// The mission browser: the folders below "missions" and their ".mis" files;
// a selected file shows its minimap and the facts of its multiplayer header,
// read without loading the mission. It shares the save screen's look. Its
// rows, a list entry with a path, serve the character save screen too.

#include <cstdint>

#include "engine/gui/WListBox.h"
#include "engine/gui/WPicture.h"
#include "engine/image/ImageZAR.h"
#include "game/gui/saveload/WSaveScreen.h"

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

class WLoadMissionScreen : public WSaveScreen {
public:
    /// Opens on the path's folder with its file selected.
    WLoadMissionScreen(WWindow* parent, const String& startPath);
    ~WLoadMissionScreen() override;

    void draw(DrawContext& context) override;

    /// The rows of the current folder again.
    void fillList();
    void onFolderSelected(Event* event);
    void onOpenFolder(Event* event);
    void onFileSelected(Event* event);
    /// The load button, Enter and a file row's double click.
    void onLoad(Event* event);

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
    void onEnter() override { onLoad(nullptr); }
    WLoaderItem* selectedRow() const;
};

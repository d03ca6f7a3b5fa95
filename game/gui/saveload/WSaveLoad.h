#pragma once
// The save and load screen: the ".sav" files of the working folder, newest
// first, each row showing its file's header (read the first time the row is
// drawn or selected); the selected row's picture and texts on the right. In
// save mode the first row stands for the game being saved, and the screen
// saves through the World or the campaign; in load mode it only hands the
// chosen path back. The World stays paused while the screen exists.

#include <cstdint>

#include "engine/gui/WListBox.h"
#include "engine/gui/WPicture.h"
#include "game/gui/saveload/WSaveScreen.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/WorldPauseHolder.h"

class Client;
class WMapWindow;
class WQELButton;
class WQELText;
class WWorldWindow;

class WSaveGameItem : public WListItem {
public:
    static constexpr std::int32_t kHeight = 102;

    /// An empty path is the new-save row, whose header is already whole.
    WSaveGameItem(const String& path, const SaveHeader& header, const EventCallback& onSelect,
                  const EventCallback& onActivate);
    ~WSaveGameItem() override;
    void draw(DrawContext& context) override;
    /// Reads the file's header once, keeping the base name as the description.
    void loadHeader();

    String path;
    SaveHeader header;
    bool headerLoaded = false;
};

class WSaveLoad : public WSaveScreen {
public:
    /// Where the selected row's picture shows.
    static constexpr Point kPreviewAt{457, 58};

    /// The game view gives the new save's header in a mission, the world-map
    /// view on the world map; the save context goes to the save routine.
    WSaveLoad(WWindow* parent, bool saveMode, WMapWindow* gameView, WWorldWindow* worldMapView, Client* saveContext);
    ~WSaveLoad() override;

    void draw(DrawContext& context) override;

    /// The selected row's path; after a load choice, the file to load.
    String path;
    Client* saveContext = nullptr;
    bool worldMapSave = false;
    bool saveMode = false;
    Ref<ImageZAR> preview;
    SaveHeader newHeader;

    WListBox* list = nullptr;
    WQELButton* actionButton = nullptr;
    WQELButton* deleteButton = nullptr;
    WPicture* picture = nullptr;
    WQELText* infoTexts[5] = {};

    /// The rows again from the folder.
    void fillList();
    void onSelection(Event* event);
    /// The action button and a row's double click.
    void onSaveOrLoad(Event* event);
    void onDelete(Event* event);

private:
    WSaveGameItem* selectedItem() const;
    void save(WSaveGameItem& row);
    WorldPauseHolder worldPause_;
};

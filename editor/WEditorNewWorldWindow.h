#pragma once
// The "New Level" dialog: the new map's size in regions, its name key, the
// fill height and a floor tile set. OK rebuilds the editor around an empty
// level of that size, named as typed and laid with the set's floor tiles.

#include <array>
#include <cstdint>
#include <vector>

#include "editor/EditorState.h"
#include "engine/gui/WDialog.h"

class ButtonPressEvent;
class TextChangedEvent;
class WEditBox;
class WIntBox;
class WText;

class WEditorNewWorldWindow : public WDialog {
public:
    /// The widest and deepest new map: 20 regions.
    static constexpr std::int32_t kMaxSide = 5120;
    static constexpr const char* kFillSetStartPath = "tile sets/floors/ .tse";

    WEditorNewWorldWindow(WWindow* parent, const Rect& rect);
    ~WEditorNewWorldWindow() override;

    /// The fill height a typed "Default Y:" value stands for: on a step of 13
    /// from ground level 127, between 115 and 166.
    static std::int32_t steppedFillHeight(std::int32_t typed);

    void onNameChanged(TextChangedEvent* event);
    void onDefaultY(TextChangedEvent* event);
    void onChangeFillTileSet(ButtonPressEvent* event);
    void onNoFillTileSet(ButtonPressEvent* event);
    void onOk(ButtonPressEvent* event);
    /// Cancel and Escape leave the level and the palette as they were.
    void tryClose(std::int32_t result) override;

    WEditBox* nameBox() const { return nameBox_; }
    WIntBox* widthBox() const { return widthBox_; }
    WIntBox* heightBox() const { return heightBox_; }
    WIntBox* defaultYBox() const { return defaultYBox_; }
    WText* fillTileSetText() const { return fillTileSetText_; }

private:
    WEditBox* nameBox_ = nullptr;
    WIntBox* widthBox_ = nullptr;
    WIntBox* heightBox_ = nullptr;
    WIntBox* defaultYBox_ = nullptr;
    WText* fillTileSetText_ = nullptr;
    /// The typed name, carried into the World the reset makes.
    String typedName_;
    /// What the dialog changes as it is filled in, given back on Cancel.
    struct Before {
        std::array<std::int32_t, editorstate::kTilePlacementSize> placementSet{};
        std::int32_t placementLast = 0;
        std::int32_t placementCurrent = 0;
        String mapNameKey;
        std::int32_t fillHeight = 0;
        String tileSetPath;
    } before_;
};

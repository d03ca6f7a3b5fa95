#pragma once
// The "Resize Level" dialog: the level's width and depth in regions. OK
// resizes the World's map, keeping the regions that stay inside.

#include <cstdint>

#include "engine/gui/WDialog.h"

class ButtonPressEvent;
class WIntBox;

class WEditorResizeWorldWindow : public WDialog {
public:
    /// Beyond this a region count times 256 leaves the map's range.
    static constexpr std::int32_t kMaxRegions = 256;

    explicit WEditorResizeWorldWindow(WWindow* parent);
    ~WEditorResizeWorldWindow() override;

    /// Resizes and closes with OK; a count outside 1..256 shows an error and stays.
    void onOk(ButtonPressEvent* event);

    WIntBox* widthBox() const { return widthBox_; }
    WIntBox* heightBox() const { return heightBox_; }

private:
    WIntBox* widthBox_ = nullptr;
    WIntBox* heightBox_ = nullptr;
};

#pragma once
// Tabbed pages drawn as whole pictures: each WTab is a click area laid over
// the picture of its page, and the WTabGroup around the tabs shows the page
// of the selected one at its top-left corner. Selection is the group box's
// radio selection of its check boxes.

#include <cstdint>

#include "engine/gui/WCheckBox.h"
#include "engine/object/Ref.h"

class Image;

class WTabGroup : public WGroupBox {
public:
    WTabGroup(WWindow* parent, const Rect& rect);
    ~WTabGroup() override;

    /// The selected tab's page at (0, 0); nothing else, so without a page
    /// the screen behind shows through.
    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    /// The group box's selection, then a redraw for the new page.
    void selectCheckBox(WCheckBox* box) override;
};

class WTab : public WCheckBox {
public:
    /// The press sound of every tab; a screen with its own sets it after construction.
    static constexpr const char* kPressSound = "sound/game/guiTabPress.wav";

    /// A check box without text whose page is the named picture (none when missing).
    WTab(WWindow* parent, const Rect& rect, const EventCallback& onChange, const String& pictureName, bool checked);
    ~WTab() override;

    /// Nothing: the group draws the page.
    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }

    /// The tab's press sound, whatever its state.
    void setPressSound(const String& name);

    Image* page() const { return page_.get(); }

private:
    Ref<Image> page_;
};

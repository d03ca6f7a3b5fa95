#pragma once
// A tool window's place in the level editor's left column. Each mode shows
// one; the tool windows' own contents replace these panels mode by mode.

#include "engine/gui/WWindow.h"

class WEditorToolPanel : public WWindow {
public:
    /// Hidden until its mode opens it.
    WEditorToolPanel(WWindow* parent, const Rect& rect, const String& title);
    ~WEditorToolPanel() override;

    void draw(DrawContext& context) override;
};

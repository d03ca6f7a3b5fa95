#pragma once
// The tool tip: a translucent box with centred help text that the window
// manager shows beside the pointer when it rests over a window with a help
// text. Its text is a key of the help-text table or the text itself.

#include <vector>

#include "engine/gui/WWindow.h"

class WTextList;

/// A help text that is markup already (its parts quoted by the caller): the
/// tool tip shows it as it stands instead of quoting it.
String markupHelpText(const String& markup);

class WPopupHelp : public WWindow {
public:
    static constexpr std::int32_t kMaxTextHeight = 450;
    static constexpr std::int32_t kPointerGap = 32;
    /// The space kept between the box and the control it describes.
    static constexpr std::int32_t kSubjectGap = 4;

    /// No parent, no size, hidden; the window manager attaches it.
    explicit WPopupHelp(Style* style);
    ~WPopupHelp() override;

    /// Lays the box out around the new text and shows it; an empty text hides it.
    void onTextChanged() override;
    void draw(DrawContext& context) override;
    /// Its fill is see-through: what lies under it is drawn first each time,
    /// else the fill lands again on its own last picture.
    bool isTransparent() const override { return true; }
    /// Only a text shows the tool tip.
    void show() override {}

    WTextList* textList() const { return textList_; }

private:
    /// The place moved off the described control's rectangle, when it lies on it.
    Point clearOf(const Rect& subject, Point place, bool preferAbove) const;
    /// The nearest place to the given one where the box covers neither the
    /// other controls nor the described one; the given place when none is free.
    Point awayFromNeighbours(const Rect& subject, const std::vector<Rect>& neighbours, Point place) const;

    WTextList* textList_;
};

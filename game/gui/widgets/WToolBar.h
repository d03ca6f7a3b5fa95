#pragma once
// The property editor of the content editors: one row per ToolBarParam, a
// label and an editor of the row's kind, grouped under headings the user can
// collapse, in a scrolling strip. The toolbar keeps its own copy of the rows;
// when the user changes an editor it copies the value into its row and posts
// a ToolBarParamChangedEvent (queued) through the callback it was given.
//
// Each build gives its editors a new identity: a change that an editor of an
// earlier build queued reaches nobody, even when a new editor took the old
// one's address.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/ToolBarParam.h"
#include "engine/gui/WindowEvent.h"
#include "game/gui/widgets/WToolScroll.h"

class WPopupFrame;

/// A row changed by its editor: the source is the editor, the row is a copy
/// taken when the change was made (its editor field cleared), so a receiver
/// reads the change's values even after the toolbar was rebuilt.
class ToolBarParamChangedEvent final : public WindowEvent {
public:
    ToolBarParamChangedEvent(WWindow* source, std::int32_t index, const ToolBarParam& row);
    /// The type "toolbar param changed".
    static int eventType();
    int type() const override { return eventType(); }
    std::unique_ptr<Event> clone() const override { return std::make_unique<ToolBarParamChangedEvent>(*this); }

    std::int32_t index;
    ToolBarParam param;
};

class WToolBar : public WToolScroll {
public:
    static constexpr std::int32_t kHeadingHeight = 17;
    /// The label column of a wide and of a compact toolbar.
    static constexpr std::int32_t kWideColumn = 120;
    static constexpr std::int32_t kCompactColumn = 40;
    /// A label is at least this wide, so that short labels line up.
    static constexpr std::int32_t kLeastLabelWidth = 113;
    /// How far an untitled group stands in from the left.
    static constexpr std::int32_t kUntitledIndent = 30;
    /// The rows a run between headings needs before it is sorted.
    static constexpr std::size_t kSortedRunLength = 18;

    /// compact: each editor on its own line below its label.
    WToolBar(WWindow* parent, const Rect& rect, const EventCallback& onChange, bool compact);
    /// Forgets the rows and the callback before the windows go.
    ~WToolBar() override;

    /// Replaces every row by a copy of the given ones and builds their
    /// editors; with collapseGroups every collapsible heading (and a
    /// trailing fixed one) starts collapsed.
    void setParameters(const std::vector<ToolBarParam>& params, bool collapseGroups);
    /// Shows a value in the row's editor without posting (a choice the list
    /// lacks excepted); a bad index or another kind does nothing. The row
    /// itself changes when the editor reports.
    void setParamValue(std::int32_t index, const ToolBarParam& value);

    /// The labels of the expanded kind-1 headings in row order.
    void getExpandedGroups(std::vector<String>& labels) const;
    /// Expands every kind-1 heading whose label is one of these.
    void expandGroups(const std::vector<String>& labels);
    /// Whether each kind-1 heading is expanded, in row order.
    void getGroupStates(std::vector<bool>& states) const;
    /// Expands or collapses the n-th kind-1 heading by the n-th state while states remain.
    void setGroupStates(const std::vector<bool>& states);

    /// Sorts the rows of each run between headings by label (case-sensitive,
    /// stable): runs of kSortedRunLength rows or more, and always the last.
    static void sortRuns(std::vector<ToolBarParam>& rows);
    /// Makes the spacer as high as its children reach.
    void fitSpacer();
    /// Opens a fixed heading placed like an untitled group; it takes the next rows.
    void openFixedGroup(const String& title);

    const std::vector<ToolBarParam>& params() const { return rows_; }
    bool isCompact() const { return compact_; }
    std::int32_t column() const { return compact_ ? kCompactColumn : kWideColumn; }
    WWindow* spacer() const { return spacer_; }
    /// The heading frame that takes the next rows, or null.
    WPopupFrame* currentGroup() const { return currentGroup_; }
    /// The row's label window, or null (headings and kind 0).
    WWindow* labelOf(std::int32_t index) const;

private:
    class RowLink;

    void closeRows();
    WPopupFrame* openGroup(const Rect& rect, const String& title, bool fixed);
    void buildRow(std::size_t index);
    WWindow* createEditor(std::size_t index, WWindow* content, std::int32_t top, std::int32_t editorWidth);
    /// An editor of the current build reported: copy its value, post the row.
    void onRowChanged(std::size_t index, Event* event);
    /// Copies the editor's value into the row; false when the event is not the kind's change.
    bool takeEditorValue(ToolBarParam& row, Event* event);
    void moveEditingOn(std::size_t index, Event* event);

    EventCallback onChange_;
    std::vector<ToolBarParam> rows_;
    std::vector<WWindow*> labels_;
    std::vector<std::unique_ptr<RowLink>> links_;
    WPopupFrame* currentGroup_ = nullptr;
    WWindow* spacer_ = nullptr;
    bool compact_;
};

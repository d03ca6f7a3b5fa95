#pragma once
// The "Speech Editor": the World's speech nodes, each a name, a kind and six
// line keys with their events, edited in place; the whole list is saved to
// and loaded from speech files. Edits go straight into the World.

#include <array>
#include <cstdint>

#include "engine/gui/WDialog.h"
#include "game/world/SpeechNode.h"

class ButtonPressEvent;
class CheckBoxChangeEvent;
class Event;
class TextChangedEvent;
class WButton;
class WCheckBox;
class WEditBox;
class WGroupBox;
class WListBox;
class WPullDownList;
class WText;
class WindowEvent;

class WSpeechSetup : public WDialog {
public:
    static constexpr std::size_t kLineCount = SpeechNode::kLineCount;

    /// At (0, 50, 950, 550) on the parent.
    explicit WSpeechSetup(WWindow* parent);
    ~WSpeechSetup() override;

    void draw(DrawContext& context) override;

    /// Rebuilds the list, keeps the selection's index and shows that node.
    void refresh();
    void onAddNode(ButtonPressEvent* event);
    void onRemoveNode(ButtonPressEvent* event);
    void onSave(ButtonPressEvent* event);
    void onLoad(ButtonPressEvent* event);

    /// The selected node of the World's list; null when none. The index is
    /// kept, not a pointer: appending moves the list's storage.
    SpeechNode* selectedNode() const;
    std::int32_t selectedIndex() const { return selectedIndex_; }

    WListBox* nodeList() const { return nodeList_; }
    WEditBox* nameBox() const { return nameBox_; }
    WButton* removeButton() const { return removeButton_; }
    WCheckBox* floatingBox() const { return floatingBox_; }
    WCheckBox* windowedBox() const { return windowedBox_; }
    WEditBox* defaultEventBox() const { return defaultEventBox_; }
    WText* defaultEventLabel() const { return defaultEventLabel_; }
    WPullDownList* lineList(std::size_t k) const { return lineLists_[k]; }
    WEditBox* eventBox(std::size_t k) const { return eventBoxes_[k]; }
    WText* randomLabel(std::size_t k) const { return randomLabels_[k]; }
    WText* eventLabel(std::size_t k) const { return eventLabels_[k]; }
    WButton* addButton() const { return addButton_; }

private:
    void onNodeChosen(WindowEvent* event);
    void onName(TextChangedEvent* event);
    void onKind(CheckBoxChangeEvent* event);
    void onDefaultEvent(TextChangedEvent* event);
    void onLine(WindowEvent* event);
    void onLineEvent(TextChangedEvent* event);
    void showEditControls(bool on);

    std::int32_t selectedIndex_ = -1;
    WListBox* nodeList_ = nullptr;
    WEditBox* nameBox_ = nullptr;
    WButton* addButton_ = nullptr;
    WButton* removeButton_ = nullptr;
    std::array<WText*, kLineCount> randomLabels_{};
    std::array<WText*, kLineCount> eventLabels_{};
    std::array<WPullDownList*, kLineCount> lineLists_{};
    std::array<WEditBox*, kLineCount> eventBoxes_{};
    WGroupBox* kindGroup_ = nullptr;
    WCheckBox* floatingBox_ = nullptr;
    WCheckBox* windowedBox_ = nullptr;
    WText* defaultEventLabel_ = nullptr;
    WEditBox* defaultEventBox_ = nullptr;
};

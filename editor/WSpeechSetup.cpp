/*
 * Edits the World's speech nodes through a list box and a set of controls for the chosen node. The
 * World's list is the working copy: the handlers find the node by the kept index and write the
 * control's value into it, and those that alter the list, the name or the kind then call refresh,
 * which rebuilds the list box and refills the controls. Saving and loading pass the whole list
 * through a stream over a file the user picks. With no World or an empty list nothing is selected
 * and the editing controls are hidden.
 */
#include "editor/WSpeechSetup.h"

#include "editor/MissionTextKeys.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/SaveFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/world/World.h"

namespace {

constexpr std::int32_t kSpeechItemHeight = 18;
constexpr std::int32_t kSpeechFileRead = 1;
/// Written beside the old file, which it replaces only when every write succeeded.
constexpr const char* kNoLine = "None";
constexpr const char* kSpeechStartPath = "editor/triggers/.spe";

// Every line starts as "None", the same text as the first entry of the pull-down lists, so a fresh
// node matches a real entry in each of them. The events keep the String default.
SpeechNode newSpeechNode() {
    SpeechNode node;
    node.kind = SpeechNode::Floating;
    node.name = String("New Node");
    for (String& line : node.lines) line = String(kNoLine);
    return node;
}

// Null without a World, so callers test the pointer once instead of testing theWorld first.
SpeechNodeList* worldSpeechNodes() { return theWorld != nullptr ? &theWorld->speechNodes : nullptr; }

}  // namespace

// 790 wide, so that both columns of lines show on an 800 x 600 screen.
WSpeechSetup::WSpeechSetup(WWindow* parent) : WDialog(parent, Rect(5, 50, 795, 550), String("Speech Editor")) {
    const std::int32_t h = height();
    addButton_ =
        new WButton(this, Rect(150, 30, 290, 50), EventCallback(this, &WSpeechSetup::onAddNode), String("Add"));
    removeButton_ =
        new WButton(this, Rect(150, 60, 290, 80), EventCallback(this, &WSpeechSetup::onRemoveNode), String("Remove"));
    nameBox_ = new WEditBox(this, Rect(150, 90, 290, 110), String(), EventCallback(this, &WSpeechSetup::onName));
    kindGroup_ = new WGroupBox(this, Rect(150, 120, 290, 180));
    const std::int32_t groupWidth = kindGroup_->width();
    floatingBox_ = new WCheckBox(kindGroup_, Rect(0, 0, groupWidth, 20), EventCallback(this, &WSpeechSetup::onKind),
                                 String("Floating"), true);
    kindGroup_->selectCheckBox(floatingBox_);
    windowedBox_ = new WCheckBox(kindGroup_, Rect(0, 30, groupWidth, 50), EventCallback(this, &WSpeechSetup::onKind),
                                 String("Windowed"), false);
    defaultEventLabel_ = new WText(this, Rect(150, 190, 290, 210), String("Default Event:"), 0);
    defaultEventBox_ =
        new WEditBox(this, Rect(150, 220, 290, 240), String(), EventCallback(this, &WSpeechSetup::onDefaultEvent));
    new WButton(this, Rect(150, h - 90, 290, h - 70), EventCallback(this, &WSpeechSetup::onSave), String("Save"));
    new WButton(this, Rect(150, h - 60, 290, h - 40), EventCallback(this, &WSpeechSetup::onLoad), String("Load"));
    new WButton(this, Rect(150, h - 30, 290, h - 10), EventCallback(this, &WWindow::closeCancel), String("Ok"));
    nodeList_ = new WListBox(this, Rect(10, 30, 140, h - 10));

    // "None" goes in ahead of the sorted keys. The keys are gathered once, here, so a text key
    // added while the dialog is open is not offered until it is built again.
    std::vector<String> lineEntries{String(kNoLine)};
    for (const String& key : missiondialogs::sortedTextKeys()) lineEntries.push_back(key);
    for (std::size_t k = 0; k < kLineCount; ++k) {
        const std::int32_t x0 = k < 3 ? 370 : 620;
        const std::int32_t y0 = 30 + 64 * static_cast<std::int32_t>(k % 3);
        randomLabels_[k] = new WText(this, Rect(x0 - 70, y0, x0, y0 + 16),
                                     missiondialogs::numbered("Random ", static_cast<std::int32_t>(k + 1)), 0);
        lineLists_[k] =
            new WPullDownList(this, Rect(x0, y0, x0 + 160, y0 + 20), EventCallback(this, &WSpeechSetup::onLine));
        lineLists_[k]->setEntries(lineEntries);
        eventLabels_[k] = new WText(this, Rect(x0 - 70, y0 + 22, x0, y0 + 42), String("Event"), 0);
        eventBoxes_[k] = new WEditBox(this, Rect(x0, y0 + 22, x0 + 160, y0 + 42), String(),
                                      EventCallback(this, &WSpeechSetup::onLineEvent));
    }
    // Must come last: refresh shows, hides and fills the controls through their members, which are
    // null until created above.
    refresh();
}

WSpeechSetup::~WSpeechSetup() = default;

void WSpeechSetup::draw(DrawContext& context) {
    // The base paints first, so that the frame around the list box lands on top of the dialog.
    WDialog::draw(context);
    missiondialogs::drawFrameAround(*this, context, nodeList_->rect());
}

// The bounds are checked on each call because the list can shrink beneath the kept index, for
// example after a load. The pointer refers into the list's own storage, so use it before anything
// adds or removes nodes.
SpeechNode* WSpeechSetup::selectedNode() const {
    SpeechNodeList* nodes = worldSpeechNodes();
    if (nodes == nullptr || selectedIndex_ < 0 || static_cast<std::size_t>(selectedIndex_) >= nodes->size())
        return nullptr;
    return &(*nodes)[static_cast<std::size_t>(selectedIndex_)];
}

void WSpeechSetup::refresh() {
    // Scroll position and selection are read before the items are replaced, and put back
    // afterwards.
    const std::int32_t top = nodeList_->getTopIndex();
    std::int32_t index = nodeList_->getSelectedIndex();
    std::vector<WListItem*> items;
    const SpeechNodeList* nodes = worldSpeechNodes();
    const std::int32_t count = nodes != nullptr ? static_cast<std::int32_t>(nodes->size()) : 0;
    if (nodes != nullptr) {
        for (const SpeechNode& node : *nodes)
            items.push_back(new WStdItem(Point(0, kSpeechItemHeight), nullptr, node.name,
                                         EventCallback(this, &WSpeechSetup::onNodeChosen), EventCallback(), true, 0,
                                         false));
    }
    nodeList_->setItems(items);
    // An index that no longer fits falls back to the first node. With three nodes and the last one
    // removed, index 2 meets count 2 and becomes 0; removing the first keeps index 0, which now
    // means the former second node.
    if (index < 0 || index >= count) index = 0;
    nodeList_->selectIndex(index, false);
    nodeList_->setTopIndex(top);
    // The list box is given index 0 even when empty, so -1 is stored here to make selectedNode
    // answer null.
    selectedIndex_ = count > 0 ? index : -1;

    SpeechNode* node = selectedNode();
    showEditControls(node != nullptr);
    if (node == nullptr) {
        invalidate();
        return;
    }
    nameBox_->setText(node->name);
    kindGroup_->selectCheckBox(node->kind == SpeechNode::Windowed ? windowedBox_ : floatingBox_);
    for (std::size_t k = 0; k < kLineCount; ++k) {
        // A key the texts no longer hold shows "None" and posts the change that stores it.
        lineLists_[k]->setSelectedText(node->lines[k]);
        eventBoxes_[k]->setText(node->lineEvents[k]);
    }
    defaultEventBox_->setText(node->defaultEvent);
    invalidate();
}

// Add, Save, Load, Ok and the node list are left out, since they must stay usable when no node
// exists.
void WSpeechSetup::showEditControls(bool on) {
    std::vector<WWindow*> controls{removeButton_, nameBox_,           floatingBox_,
                                   windowedBox_,  defaultEventLabel_, defaultEventBox_};
    for (std::size_t k = 0; k < kLineCount; ++k) {
        controls.push_back(randomLabels_[k]);
        controls.push_back(eventLabels_[k]);
        controls.push_back(lineLists_[k]);
        controls.push_back(eventBoxes_[k]);
    }
    for (WWindow* control : controls) {
        if (on)
            control->show();
        else
            control->hide();
    }
}

void WSpeechSetup::onNodeChosen(WindowEvent* event) {
    (void)event;
    // The new choice is already in the list box; refresh copies its index into selectedIndex_ and
    // fills the controls from that node.
    refresh();
}

void WSpeechSetup::onAddNode(ButtonPressEvent* event) {
    (void)event;
    // The node goes to the end and the selection stays where it was, except that the first node of
    // an empty list becomes selected through the fallback in refresh.
    if (SpeechNodeList* nodes = worldSpeechNodes()) nodes->push_back(newSpeechNode());
    refresh();
}

void WSpeechSetup::onRemoveNode(ButtonPressEvent* event) {
    (void)event;
    SpeechNodeList* nodes = worldSpeechNodes();
    // Asking selectedNode first proves that selectedIndex_ lies inside the list, which erase
    // requires.
    if (nodes != nullptr && selectedNode() != nullptr)
        nodes->erase(nodes->begin() + static_cast<std::ptrdiff_t>(selectedIndex_));
    refresh();
}

void WSpeechSetup::onName(TextChangedEvent* event) {
    // The event's text: a refresh between the edit and its delivery resets the box.
    if (SpeechNode* node = selectedNode(); node != nullptr && event != nullptr) node->name = event->text;
    // Rebuilds the list box, whose items carry the node names.
    refresh();
}

void WSpeechSetup::onKind(CheckBoxChangeEvent* event) {
    (void)event;
    if (SpeechNode* node = selectedNode())
        node->kind = floatingBox_->isChecked() ? SpeechNode::Floating : SpeechNode::Windowed;
    refresh();
}

void WSpeechSetup::onDefaultEvent(TextChangedEvent* event) {
    // No refresh follows, as the list box shows names only and the edit box already holds the new
    // text.
    if (SpeechNode* node = selectedNode(); node != nullptr && event != nullptr) node->defaultEvent = event->text;
}

void WSpeechSetup::onLine(WindowEvent* event) {
    SpeechNode* node = selectedNode();
    if (node == nullptr || event == nullptr) return;
    // All the pull-downs share this handler, so the sending window tells which line changed.
    // "None" is stored as plain text like any key.
    for (std::size_t k = 0; k < kLineCount; ++k)
        if (event->window == lineLists_[k]) node->lines[k] = lineLists_[k]->getSelectedText();
}

void WSpeechSetup::onLineEvent(TextChangedEvent* event) {
    SpeechNode* node = selectedNode();
    if (node == nullptr || event == nullptr) return;
    for (std::size_t k = 0; k < kLineCount; ++k)
        if (event->window == eventBoxes_[k]) node->lineEvents[k] = event->text;
}

void WSpeechSetup::onSave(ButtonPressEvent* event) {
    (void)event;
    String path(kSpeechStartPath);
    // The speech editor is a tool window: its dialogs hang from the screen.
    if (!saveFileBox(getRoot(), path, String("Save"))) return;
    saveFileBytes(getRoot(), path, [](File& file) {
        BOStream out(true, &file);
        // A missing World, a failed write or a stream error yields false, which reports to
        // saveFileBytes that the contents are not complete.
        return theWorld != nullptr && theWorld->writeSpeechList(out) && !out.failed();
    });
}

void WSpeechSetup::onLoad(ButtonPressEvent* event) {
    (void)event;
    String path(kSpeechStartPath);
    if (!openFileBox(getRoot(), path, String("Open"))) return;
    Ref<File> file = fileManager().openRef(path, kSpeechFileRead);
    if (!file) {
        errorBox(getRoot(), String("Could Not Open File!"));
        return;
    }
    bool read = false;
    {
        // The stream works on a raw pointer to the file, so this block ends its life before the
        // file is released below.
        BIStream in(true, file.get());
        read = theWorld != nullptr && theWorld->readSpeechList(in);
    }
    file.reset();
    if (!read) errorBox(getRoot(), String("Could Not Read File!"));
    // Runs after a failed read too, so the controls match whatever the World's list holds by then.
    refresh();
}

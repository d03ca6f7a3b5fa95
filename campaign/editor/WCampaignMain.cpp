/*
 * Builds and runs the campaign editor window: a menu row, mode boxes, brush settings, a map view
 * and one side panel for each mode. The current mode decides where map clicks, Ctrl with an arrow
 * key and the map's questions about weights and colours go. Changes are tracked by the undo
 * manager, whose dirty state puts the star behind the file name and decides whether leaving has to
 * ask first. Leaving hides the panels and then calls the function the creator passed in.
 */
#include "campaign/editor/WCampaignMain.h"

#include <algorithm>

#include "campaign/Campaign.h"
#include "campaign/editor/CampaignOperations.h"
#include "campaign/editor/WCampaignPanels.h"
#include "campaign/world_map/WWorldWindow.h"
#include "engine/display/Display.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"

namespace {

constexpr std::int32_t kNoLevelLimit = -1;
// A label's position is its mode number: onModeCheckBox passes the box's index straight to
// selectMode. Reordering the labels alone would put the wrong names on the modes.
constexpr std::array<const char*, WCampaignMain::kModeCount> kCampaignModeLabels{"Pos", "Core", "Special", "Random",
                                                                                 "Landscape"};

/// The linear blend of two colours; the factor is not clamped.
ColorVector blendColours(const ColorVector& from, const ColorVector& to, float factor) {
    return ColorVector(from.r + (to.r - from.r) * factor, from.g + (to.g - from.g) * factor,
                       from.b + (to.b - from.b) * factor);
}

/// The brush boxes take sizes the saved block can hold and strengths the weights can.
std::int32_t clampedBrushValue(std::int32_t value, std::int32_t limit) { return std::clamp(value, 0, limit); }

}  // namespace

WCampaignMain::WCampaignMain(WWindow* parent, std::function<void()> onLeave)
    : WWindow(parent, Rect(0, 0, parent != nullptr ? parent->width() : 0, parent != nullptr ? parent->height() : 0)),
      undo(EventCallback(this, &WCampaignMain::onDirtyChanged), kUndoByteLimit, kNoLevelLimit),
      path(kNoCampaignPath),
      onLeave_(std::move(onLeave)) {
    setText(String("campaign editor"));
    focus();

    // Pairs each label with its handler, so the buttons below need only one loop.
    const std::array<std::pair<const char*, EventCallback>, 4> menus{
        {{"File", EventCallback(this, &WCampaignMain::onFileMenu)},
         {"Edit", EventCallback(this, &WCampaignMain::onEditMenu)},
         {"View", EventCallback(this, &WCampaignMain::onViewMenu)},
         {"Tools", EventCallback(this, &WCampaignMain::onToolsMenu)}}};
    for (std::size_t i = 0; i < menus.size(); ++i) {
        // Buttons are 50 wide and stand side by side from 10 on, so "View", at index 2, runs from
        // 110 to 160.
        const auto left = static_cast<std::int32_t>(10 + 50 * i);
        new WButton(this, Rect(left, 2, left + 50, 22), menus[i].second, String(menus[i].first));
    }

    // Has to exist before the undo manager reports its first change, because onDirtyChanged writes
    // to it through showFileName. The empty rectangles here and below are filled in by
    // onParentResized.
    fileNameText_ = new WText(this, Rect(), path, 1);
    statusText_ = new WText(this, Rect(), String(), 1);
    worldView_ = new WWorldWindow(this, Rect(), true);
    modeGroup_ = new WGroupBox(this, Rect());
    for (std::size_t i = 0; i < modeChecks_.size(); ++i) {
        const auto left = static_cast<std::int32_t>(5 + 100 * i);
        modeChecks_[i] =
            new WCheckBox(modeGroup_, Rect(left, 5, left + 100, 25),
                          EventCallback(this, &WCampaignMain::onModeCheckBox), String(kCampaignModeLabels[i]), false);
    }
    modeGroup_->selectCheckBox(modeChecks_[CampaignPosMode]);

    // The boxes start from the program's brush, so settings made in an earlier editor window carry
    // over.
    const CampaignBrush& brush = campaignBrush();
    brushBoxes_[0] =
        new WIntBox(this, Rect(535, 27, 565, 47), brush.width, EventCallback(this, &WCampaignMain::onBrushWidth));
    brushBoxes_[1] =
        new WIntBox(this, Rect(570, 27, 600, 47), brush.height, EventCallback(this, &WCampaignMain::onBrushHeight));
    brushBoxes_[2] =
        new WIntBox(this, Rect(605, 27, 635, 47), brush.strength, EventCallback(this, &WCampaignMain::onBrushStrength));
    // Three bare numbers say nothing: a label names them and each box's help its part.
    brushLabel_ = new WText(this, Rect(640, 27, 795, 47), String("Brush size and strength"), Style::kLeft);
    brushBoxes_[0]->helpText = String("Brush width in grid cells");
    brushBoxes_[1]->helpText = String("Brush height in grid cells");
    brushBoxes_[2]->helpText = String("Brush strength, added to each weight painted");

    posPanel_ = new WCampaignPosWindow(this);
    corePanel_ = new WCampaignCoreWindow(this);
    specialPanel_ = new WCampaignSpecialWindow(this);
    randomPanel_ = new WCampaignRandomWindow(this);
    landscapePanel_ = new WCampaignLandscapeWindow(this);
    fpsBox_ = new WFPSBox(this);

    // Must come after all the children are made, since it moves each panel, the view and the texts
    // without testing for null. The new campaign then starts in a window that is already laid out.
    onParentResized(Point(width(), height()));
    newCampaign();
}

WCampaignMain::~WCampaignMain() = default;

// ---- Layout and drawing ---------------------------------------------------------------------

void WCampaignMain::onParentResized(const Point& parentSize) {
    // Lets go of held arrow keys. If a key's release were missed during the resize, the view would
    // otherwise go on scrolling by itself.
    worldView_->setKeyScrollLeft(false);
    worldView_->setKeyScrollUp(false);
    worldView_->setKeyScrollRight(false);
    worldView_->setKeyScrollDown(false);
    // The top left corner stays where it is; only the size follows the parent.
    setRect(Rect(rect().left, rect().top, rect().left + parentSize.x, rect().top + parentSize.y));
    const std::int32_t w = parentSize.x;
    const std::int32_t h = parentSize.y;
    // The top row is measured from the right edge. In a window 1000 wide the file name runs from
    // 215 to 820, the status from 825 to 930, and the frame rate box starts at 935.
    fileNameText_->setRect(Rect(215, 0, w - 180, 20));
    statusText_->setRect(Rect(w - 175, 0, w - 70, 20));
    fpsBox_->moveTo(Point(w - 65, 0));
    worldView_->setRect(Rect(200, 52, w - 4, h - 4));
    modeGroup_->setRect(Rect(0, 22, w - 5, 52));
    // All the panels share the strip left of the map. Hidden ones are sized too, so switching
    // modes needs no new layout.
    for (std::int32_t mode = 0; mode < kModeCount; ++mode) panel(mode)->setRect(Rect(0, 52, 200, h));
    invalidate();
}

void WCampaignMain::draw(DrawContext& context) {
    Style* drawStyle = style();
    if (drawStyle == nullptr) return;
    drawStyle->fillRect(context, Rect(0, 0, width(), height()), drawStyle->color_panelFace, true);
    const Rect& view = worldView_->rect();
    // The frame lies 2 pixels outside the view, inside the 4 pixel margin that the layout leaves
    // at the right and bottom.
    drawStyle->drawSunkenFrame(context, Rect(view.left - 2, view.top - 2, view.right + 2, view.bottom + 2), false);
    const Color grey(120, 120, 120, 255);
    for (const WText* text : {fileNameText_, statusText_}) {
        const Rect& box = text->rect();
        context.rect(Rect(box.left - 2, box.top + 1, box.right + 2, box.bottom - 1), grey, 0, nullptr);
    }
}

void WCampaignMain::tick() {
    WWindowManager* manager = windowManager();
    // Edge scrolling belongs to full screen only: in a window the pointer leaves it instead.
    if (manager == nullptr || manager->display() == nullptr || !manager->display()->isFullscreen()) return;
    worldView_->scrollAtEdgesOf(*this);
}

bool WCampaignMain::onMouseMove(const Point&, std::uint16_t) { return true; }
bool WCampaignMain::onMousePress(const Point&, std::uint8_t, std::uint16_t) { return true; }
bool WCampaignMain::onMouseRelease(const Point&, std::uint8_t, std::uint16_t) { return true; }
bool WCampaignMain::onMouseWheel(const Point&, float, std::uint16_t) { return true; }

// The star is added to the shown text only, so path itself stays a plain file name. Code that
// changes path must call this to show it.
void WCampaignMain::showFileName() { fileNameText_->setText(undo.isDirty() ? path + String("*") : path); }

void WCampaignMain::onDirtyChanged(Event* event) {
    (void)event;
    showFileName();
}

// ---- Brush boxes ------------------------------------------------------------------------------

void WCampaignMain::onBrushWidth(TextChangedEvent* event) {
    // The limit is the grid's column count: typing 40 on a grid of 30 columns gives 30. With no
    // campaign the limit is 0, and a brush of that width paints nothing.
    const std::int32_t columns = theCampaign != nullptr ? static_cast<std::int32_t>(theCampaign->grid.size()) : 0;
    campaignBrush().width = clampedBrushValue(event->intValue, columns);
    // Writes the clamped number back, so the box shows what the brush really uses.
    brushWidthBox()->setValue(campaignBrush().width);
}

void WCampaignMain::onBrushHeight(TextChangedEvent* event) {
    // The row count is read from the first column, which stands for all of them. The test for an
    // empty grid has to come before front().
    std::int32_t rows = 0;
    if (theCampaign != nullptr && !theCampaign->grid.empty())
        rows = static_cast<std::int32_t>(theCampaign->grid.front().size());
    campaignBrush().height = clampedBrushValue(event->intValue, rows);
    brushHeightBox()->setValue(campaignBrush().height);
}

void WCampaignMain::onBrushStrength(TextChangedEvent* event) {
    // Strokes keep weights between 0 and 100, so a strength of 100 already fills or clears a cell
    // in one go and more would add nothing.
    campaignBrush().strength = clampedBrushValue(event->intValue, 100);
    brushStrengthBox()->setValue(campaignBrush().strength);
}

// ---- The map view's questions --------------------------------------------------------------

void WCampaignMain::enterMission(const String&, std::int32_t) {}

// Null in the position and core modes, which place things instead of painting weights. The callers
// use that null to tell the two sorts of mode apart.
WCampaignWeightWindow* WCampaignMain::weightPanel() const {
    switch (mode_) {
        case CampaignSpecialMode:
            return specialPanel_;
        case CampaignRandomMode:
            return randomPanel_;
        case CampaignLandscapeMode:
            return landscapePanel_;
        default:
            return nullptr;
    }
}

// The loops over kModeCount use the result without testing it, so a new mode needs its case here
// before the count is raised.
WWindow* WCampaignMain::panel(std::int32_t mode) const {
    switch (mode) {
        case CampaignPosMode:
            return posPanel_;
        case CampaignCoreMode:
            return corePanel_;
        case CampaignSpecialMode:
            return specialPanel_;
        case CampaignRandomMode:
            return randomPanel_;
        case CampaignLandscapeMode:
            return landscapePanel_;
        default:
            return nullptr;
    }
}

// The -1 says that this mode has no weights to show. It cannot be mistaken for a painted weight,
// which is never below 0; cellTotal uses the same mark.
std::int32_t WCampaignMain::cellValue(std::int32_t column, std::int32_t row) {
    const WCampaignWeightWindow* weights = weightPanel();
    return weights != nullptr ? weights->selectedWeight(column, row) : -1;
}

std::int32_t WCampaignMain::cellTotal(std::int32_t column, std::int32_t row) {
    const WCampaignWeightWindow* weights = weightPanel();
    return weights != nullptr ? weights->totalWeight(column, row) : -1;
}

ColorVector WCampaignMain::weightColour(std::int32_t value) {
    if (weightPanel() == nullptr) return ColorVector::white;
    const ColorVector green(0.0f, 1.0f, 0.0f), yellow(1.0f, 1.0f, 0.0f), red(1.0f, 0.0f, 0.0f);
    // The factor 0.02 spreads 50 steps over one blend. A value of 25 lies halfway from green to
    // yellow (0.5, 1, 0), and 75 halfway from yellow to red (1, 0.5, 0). At 50 the second blend
    // starts at pure yellow, so the halves meet without a jump.
    if (value < 50) return blendColours(green, yellow, static_cast<float>(value) * 0.02f);
    return blendColours(yellow, red, static_cast<float>(value - 50) * 0.02f);
}

// Hands the click on unchanged; the panel of the current mode decides what the button and
// modifiers mean.
void WCampaignMain::mapClick(float x, float y, std::uint8_t button, std::uint16_t modifiers) {
    if (mode_ == CampaignPosMode) {
        posPanel_->placePlayer(x, y, button, modifiers);
    } else if (mode_ == CampaignCoreMode) {
        corePanel_->placeSelected(x, y, button, modifiers);
    } else if (WCampaignWeightWindow* weights = weightPanel()) {
        weights->applyBrush(x, y, button, modifiers);
    }
}

// ---- Modes ------------------------------------------------------------------------------------

void WCampaignMain::hidePanels() {
    for (std::int32_t mode = 0; mode < kModeCount; ++mode) panel(mode)->hide();
}

// A number out of range leaves the current mode alone. Otherwise every panel is hidden before the
// chosen one is shown, so two never lie on top of each other in the shared strip.
void WCampaignMain::selectMode(std::int32_t mode) {
    if (mode < 0 || mode >= kModeCount) return;
    hidePanels();
    mode_ = mode;
    // Keeps the boxes in step when the mode was chosen by a number key and not by a click.
    modeGroup_->selectCheckBox(modeChecks_[static_cast<std::size_t>(mode)]);
    WWindow* shown = panel(mode);
    shown->show();
    // The campaign may have changed while the panel was hidden, so its list is filled again at
    // each showing. For a panel without a list the cast gives null and the step is skipped.
    if (auto* list = dynamic_cast<WCampaignListPanel*>(shown)) list->refreshList();
    invalidate();
}

void WCampaignMain::onModeCheckBox(CheckBoxChangeEvent* event) {
    // The event names the box that changed, and its place in the array is the mode. A null event
    // matches no box and changes nothing.
    for (std::size_t i = 0; i < modeChecks_.size(); ++i) {
        if (event != nullptr && event->window == modeChecks_[i]) {
            selectMode(static_cast<std::int32_t>(i));
            invalidate();
            return;
        }
    }
}

// Only the position and core modes have something to move; in the weight modes the key does
// nothing.
void WCampaignMain::moveSelection(std::uint8_t key) {
    if (mode_ == CampaignPosMode) {
        posPanel_->movePlayer(key);
    } else if (mode_ == CampaignCoreMode) {
        corePanel_->moveSelected(key);
    }
}

// ---- Keys ---------------------------------------------------------------------------------------

bool WCampaignMain::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    // Escape leaves as Ctrl+Q does, asking first about unsaved changes; one
    // that dropped a field's typed text does only that.
    if (key == controls::kEscapeKey) {
        // The first Escape may only drop typed text. The next one, with nothing left to drop, asks
        // to leave.
        if (!controls::escapeDroppedTypedText(*this)) tryClose(DialogResult::kCancel);
        return true;
    }
    if (handleKey(key, modifiers)) worldView_->invalidate();
    return true;
}

// The result tells onKeyPress whether to repaint the map, not whether the key was used. Moving a
// selection, scrolling and changing modes return false although they act on the key.
bool WCampaignMain::handleKey(std::uint8_t key, std::uint16_t modifiers) {
    const bool arrow = key == kLeftKey || key == kRightKey || key == kUpKey || key == kDownKey;
    if ((modifiers & kControlHeld) != 0) {
        // Caught before the plain arrow keys below, so Ctrl with an arrow moves the selection
        // without also starting the map scrolling.
        if (arrow) {
            moveSelection(key);
            return false;
        }
        switch (key) {
            case 'N':
                onNew(nullptr);
                return true;
            case 'O':
                onOpen(nullptr);
                return true;
            case 'S':
                onSave(nullptr);
                return true;
            case 'Q':
                tryClose(DialogResult::kCancel);
                return true;
            case 'Y':
                undo.redo();
                return true;
            case 'Z':
                undo.undo();
                return true;
            // Other keys held with Ctrl go on to the tests below, so Ctrl with a mode key still
            // changes the mode.
            default:
                break;
        }
    }
    // Alt works on whole blocks of steps where Ctrl works on single ones. Ctrl is tested first, so
    // with both held Z takes back one step.
    if ((modifiers & kAltHeld) != 0) {
        if (key == 'Y') {
            undo.redoBlock();
            return true;
        }
        if (key == 'Z') {
            undo.undoBlock();
            return true;
        }
    }
    // These flags stay set until onKeyRelease or a resize clears them, so one press scrolls for as
    // long as the key is held. With two arrows held, both flags are on.
    if (key == kLeftKey) worldView_->setKeyScrollLeft(true);
    if (key == kRightKey) worldView_->setKeyScrollRight(true);
    if (key == kUpKey) worldView_->setKeyScrollUp(true);
    if (key == kDownKey) worldView_->setKeyScrollDown(true);
    // The key's distance from kFirstModeKey is the mode number, and the upper test keeps other
    // keys from being read as modes.
    if (key >= kFirstModeKey && key < kFirstModeKey + kModeCount) selectMode(key - kFirstModeKey);
    return false;
}

bool WCampaignMain::onKeyRelease(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    (void)modifiers;
    // Modifiers are ignored on purpose of the order of releases: an arrow let go while Ctrl is
    // down must still stop the scrolling its press began.
    if (key == kLeftKey) worldView_->setKeyScrollLeft(false);
    if (key == kRightKey) worldView_->setKeyScrollRight(false);
    if (key == kUpKey) worldView_->setKeyScrollUp(false);
    if (key == kDownKey) worldView_->setKeyScrollDown(false);
    return true;
}

// ---- Leaving ------------------------------------------------------------------------------------

bool WCampaignMain::canClose() {
    // The question is put only when there are unsaved changes. A false answer ends here, before
    // the panels are hidden, so the editor stays as it was.
    if (undo.isDirty() && !askSaveChanges()) return false;
    hidePanels();
    return true;
}

// The result code is not used. canClose comes first in the condition, so the leave function runs
// only once closing is agreed, and an empty function is not called.
void WCampaignMain::tryClose(std::int32_t result) {
    (void)result;
    // The new title menu on the GUI root closes the editor; a refused request changes nothing.
    if (canClose() && onLeave_) onLeave_();
}

/*
 * Builds the sprite editing window and turns its lists, fields, keys and timer into changes to one
 * Sprite and to the preview box that shares it. selectAnimation and selectSequence rebuild the
 * lists from the sprite, and selectSequence also hands the choice to the preview. Playback is a
 * chain of timer steps, each arming the next with the delay the preview reports. The modified flag
 * decides whether leaving, opening or starting anew asks first; because selectSequence sets it,
 * code that only shows a sprite must put the flag right afterwards. Loading and saving change the
 * stored paths only once they have succeeded, apart from openPath, which takes the chosen name at
 * once.
 */
#include "sprite/WSpriteEditor.h"

#include <algorithm>

#include "common/WSegmentColorPicker.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/SaveFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/WText.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"
#include "engine/window/KeyState.h"
#include "sprite/WSpriteBox.h"

namespace {

constexpr std::int32_t kSpriteFileRead = 1;
// Truncating write: a safe save through a temporary file beside the old one.
constexpr std::int32_t kSlowFirstStep = 400;
// Added, less one, to the direction count for the scroller's maximum: 8 directions give 18, and 18
// less the page of 11 leaves 7, the last direction.
constexpr std::int32_t kRotationPage = 11;
constexpr std::int32_t kListItemHeight = 16;

constexpr std::uint8_t kKeyLeft = 24;
constexpr std::uint8_t kKeyRight = 25;
constexpr std::uint8_t kKeyUp = 26;
constexpr std::uint8_t kKeyDown = 27;
constexpr std::uint8_t kKeyPageUp = 28;
constexpr std::uint8_t kKeyPageDown = 29;
constexpr std::uint8_t kKeySpace = 32;

// The dialogs start in the data tree, which every machine has.
const char* const kDefaultSpritePath = "sprites/.spr";

WStdItem* spriteListItem(const String& text, const EventCallback& onSelect, const EventCallback& onActivate) {
    return new WStdItem(Point(0, kListItemHeight), nullptr, text, onSelect, onActivate, true, 0, false);
}

String decimalText(std::int32_t value) {
    String text;
    text.format("%d", static_cast<int>(value));
    return text;
}

}  // namespace

WSpriteEditor::WSpriteEditor(WWindow* parent, const Rect& rect, LeaveCallback onLeave)
    : WWindow(parent, rect),
      openPath(kDefaultSpritePath),
      savePath(kDefaultSpritePath),
      animationPath("renders/sprites/.png"),
      configPath("renders/sprites/.cfg"),
      onLeave_(std::move(onLeave)),
      playTimer_(EventCallback(this, &WSpriteEditor::onPlayTimer)) {
    // Asks for the keyboard, since the shortcuts in onKeyPress depend on key events reaching this
    // window.
    if (parent != nullptr) parent->requestKeyboardFocus(this);
    auto* background = new WBackground(this, Rect(0, 0, width(), height()));
    if (style() != nullptr) background->setColor(style()->color_panelFace);

    modifiedLabel_ = new WText(this, Rect(10, 5, 150, 15), String(), 0);
    fileLabel_ = new WText(this, Rect(160, 5, 380, 15), savePath, 0);
    new WText(this, Rect(400, 5, 500, 15), String("Current Anim:"), 0);
    animationLabel_ = new WText(this, Rect(500, 5, 800, 15), String(), 0);
    new WText(this, Rect(400, 20, 500, 30), String("Current Seq:"), 0);
    sequenceLabel_ = new WText(this, Rect(500, 20, 800, 30), String(), 0);

    sprite_ = makeRef<Sprite>();
    spriteBox_ = new WSpriteBox(this, Rect(150, 50, 650, 550), false);
    // The editor and the preview hold the same Sprite object, so edits made in place reach both.
    // Whoever replaces sprite_ must call setSprite again, as showSprite does.
    spriteBox_->setSprite(sprite_.get());

    rotationScroller_ =
        new WScroller(this, Rect(650, 50, 660, 550), EventCallback(this, &WSpriteEditor::onRotationScrolled));
    rotationScroller_->setPageSize(kRotationPage);
    new WText(this, Rect(400, 40, 660, 50), String("Rotation"), 0);
    new WText(this, Rect(110, 40, 400, 50), String("Frames"), 0);
    entryList_ = new WListBox(this, Rect(110, 50, 150, 550));

    new WButton(this, Rect(160, 560, 210, 580), EventCallback(this, &WSpriteEditor::onPlayButton), String("Play"));
    new WButton(this, Rect(220, 560, 270, 580), EventCallback(this, &WSpriteEditor::onSlowButton), String("Slow"));
    new WButton(this, Rect(280, 560, 330, 580), EventCallback(this, &WSpriteEditor::onStopButton), String("Stop"));
    // onCheckToggled flips the preview's flags instead of reading the ticks, so each box must
    // start with the value its flag has in WSpriteBox: all on except Loop.
    const EventCallback toggled(this, &WSpriteEditor::onCheckToggled);
    // Each box as wide as its tick and its label need, between Stop and the step size box.
    releaseCheck_ = new WCheckBox(this, Rect(340, 560, 402, 580), toggled, String("Release"), true);
    loopCheck_ = new WCheckBox(this, Rect(406, 560, 450, 580), toggled, String("Loop"), false);
    gridCheck_ = new WCheckBox(this, Rect(454, 560, 498, 580), toggled, String("Grid"), true);
    bboxCheck_ = new WCheckBox(this, Rect(502, 560, 546, 580), toggled, String("BBox"), true);
    extentsCheck_ = new WCheckBox(this, Rect(550, 560, 612, 580), toggled, String("Extents"), true);

    new WButton(this, Rect(670, 60, 790, 80), EventCallback(this, &WSpriteEditor::onAnimationsMenu),
                String("Animations"));
    animationList_ = new WListBox(this, Rect(670, 80, 790, 280));
    new WButton(this, Rect(670, 310, 790, 330), EventCallback(this, &WSpriteEditor::onSequencesMenu),
                String("Sequences"));
    sequenceList_ = new WListBox(this, Rect(670, 330, 790, 530));
    new WText(this, Rect(670, 540, 780, 560), String("Step Size"), 0);
    stepSizeBox_ =
        new WFloatBox(this, Rect(670, 560, 710, 580), 0.0f, EventCallback(this, &WSpriteEditor::onStepSizeChanged));
    new WButton(this, Rect(730, 560, 780, 580), EventCallback(this, &WSpriteEditor::applyStepSizeToAll), String("All"));

    new WText(this, Rect(10, 260, 100, 280), String("Segment Colors"), 0);
    const char* const segmentNames[] = {"Base", "Skin", "Hair", "TC1"};
    for (std::int32_t n = 0; n < 4; ++n) {
        auto* button = new WButton(this, Rect(10, 290 + 20 * n, 100, 310 + 20 * n),
                                   EventCallback(this, &WSpriteEditor::onSegmentButton), String(segmentNames[n]));
        // The id is the index into the preview's segment arrays; onSegmentButton reads it back, so
        // the order of the names must match the order of the segments.
        button->id = n;
    }

    new WText(this, Rect(10, 60, 100, 70), String("Bounding Box"), 0);
    // All five number fields share this handler, which reads every one of them whichever was
    // changed.
    const EventCallback boundsChanged(this, &WSpriteEditor::onBoundsChanged);
    const char* const axisNames[] = {"x:", "y:", "z:"};
    for (int axis = 0; axis < 3; ++axis) {
        const std::int32_t top = 80 + 30 * axis;
        new WText(this, Rect(10, top, 30, top + 20), String(axisNames[axis]), 0);
        bounds_[axis] = new WIntBox(this, Rect(30, top, 100, top + 20), 0, boundsChanged);
    }
    new WText(this, Rect(10, 170, 260, 190), String("Position"), 0);
    for (int axis = 0; axis < 2; ++axis) {
        const std::int32_t top = 200 + 30 * axis;
        new WText(this, Rect(10, top, 30, top + 20), String(axisNames[axis]), 0);
        foot_[axis] = new WIntBox(this, Rect(30, top, 100, top + 20), 0, boundsChanged);
    }

    new WButton(this, Rect(10, 20, 100, 40), EventCallback(this, &WSpriteEditor::onFileMenu), String("File"));
    segmentColorPicker_ = new WSegmentColorPicker(this, Point(3, 400), TintEntry(),
                                                  EventCallback(this, &WSpriteEditor::onSegmentColorChanged), 0);
    new WButton(this, Rect(10, 470, 100, 485), EventCallback(this, &WSpriteEditor::resetSegmentColor), String("Reset"));

    // Has to come after the lists, labels, number fields and preview above, because it refreshes
    // all of them.
    newSprite();
    new WFPSBox(this);
    loadPickerFromBox();
    // Made after the preview, whose background colour it takes as its first swatch.
    backgroundColorButton_ =
        new WColorPickButton(this, Point(10, 490), spriteBox_->backgroundColor,
                             EventCallback(this, &WSpriteEditor::onBackgroundColorChanged), String());
}

WSpriteEditor::~WSpriteEditor() {
    stop();
    // The callback points to this editor, so it is dropped along with the stop; no later tick can
    // then call into a destroyed object.
    playTimer_.callback = EventCallback();
    sprite_.reset();
}

// ---- Lists -------------------------------------------------------------------

std::int32_t WSpriteEditor::selectedSequence() const { return sequenceList_->getSelectedIndex(); }

// Also the entry index within the sequence, because selectSequence makes one list item for each
// entry, commands included.
std::int32_t WSpriteEditor::selectedEntry() const { return entryList_->getSelectedIndex(); }

void WSpriteEditor::selectAnimation(std::int32_t index) {
    std::vector<WListItem*> items;
    for (std::int32_t a = 0; a < sprite_->getAnimationCount(); ++a)
        items.push_back(spriteListItem(sprite_->getAnimationName(a),
                                       EventCallback(this, &WSpriteEditor::onAnimationClicked), EventCallback()));
    animationList_->setItems(items);
    // Chosen silently: a notifying choice would run the click handler, which chooses again.
    animationList_->selectIndex(index, true);
    const std::int32_t count = sprite_->getAnimationCount();
    if (count > 0) {
        String text;
        // The label counts from 1 while the index counts from 0. For an index of -1, which
        // onSequenceActivated passes when there are no sequences, max keeps the name lookup at 0
        // and the number reads 0.
        text.format("%s: %d/%d", sprite_->getAnimationName(std::max(index, 0)).c_str(), static_cast<int>(index + 1),
                    static_cast<int>(count));
        animationLabel_->setText(text);
    }
}

// The one way to change the shown sequence together with its list, label, entries and preview. An
// index outside the list becomes 0: with five sequences both 5 and -1 show the first. The entry is
// passed on without a range check.
void WSpriteEditor::selectSequence(std::int32_t sequence, std::int32_t entry) {
    const std::int32_t count = sprite_->getSequenceCount();
    if (sequence < 0 || sequence >= count) sequence = 0;
    std::vector<WListItem*> items;
    for (std::int32_t s = 0; s < count; ++s)
        items.push_back(spriteListItem(sprite_->getSequenceName(s),
                                       EventCallback(this, &WSpriteEditor::onSequenceClicked),
                                       EventCallback(this, &WSpriteEditor::onSequenceActivated)));
    sequenceList_->setItems(items);
    sequenceList_->selectIndex(sequence, true);
    if (count > 0) {
        String text;
        text.format("%s: %d/%d", sprite_->getSequenceName(sequence).c_str(), static_cast<int>(sequence + 1),
                    static_cast<int>(count));
        sequenceLabel_->setText(text);
    }
    std::vector<WListItem*> entries;
    // Asks for the entry count only when a sequence exists, since sequence may be 0 with an empty
    // list.
    const std::int32_t entryCount = count > 0 ? sprite_->getSequenceFrameCount(sequence) : 0;
    for (std::int32_t e = 0; e < entryCount; ++e)
        entries.push_back(spriteListItem(decimalText(sprite_->getSequenceFrame(sequence, e)),
                                         EventCallback(this, &WSpriteEditor::onEntryClicked), EventCallback()));
    entryList_->setItems(entries);
    entryList_->selectIndex(entry, true);
    // setSequence must come first, because setFrame looks the entry up in the sequence the preview
    // has stored.
    spriteBox_->setSequence(sequence);
    spriteBox_->setFrame(entry);
    spriteBox_->invalidate();
    // Happens on every call, even when only the choice changed. newSprite, openSprite and
    // showAgain therefore settle the flag after their refresh.
    markModified();
}

void WSpriteEditor::onAnimationClicked(Event* event) {
    (void)event;
    if (animationList_->getSelected() != nullptr) selectAnimation(animationList_->getSelectedIndex());
}

void WSpriteEditor::onSequenceClicked(Event* event) {
    (void)event;
    const std::int32_t s = selectedSequence();
    spriteBox_->setSequence(s);
    // Starts at the first real frame rather than at entry 0, which may be a command: for -3, 100,
    // 7 entry 2 is chosen.
    selectSequence(s, spriteBox_->findFirstFrame(s));
    // Reads animationIndex after setSequence has updated it, so the scroller's range fits the
    // animation of the sequence just clicked.
    rotationScroller_->setMaximum(sprite_->getDirectionCount(spriteBox_->animationIndex) + kRotationPage - 1);
    spriteBox_->invalidate();
    rotationScroller_->invalidate();
    showStepSize(0);
}

void WSpriteEditor::onSequenceActivated(Event* event) {
    (void)event;
    // Activating a sequence shows which animation it plays by choosing that one in the animation
    // list.
    selectAnimation(sprite_->getSequenceCount() > 0 ? sprite_->getSequenceAnimation(selectedSequence()) : -1);
}

void WSpriteEditor::onEntryClicked(Event* event) {
    (void)event;
    const std::int32_t e = selectedEntry();
    spriteBox_->setFrame(e);
    // The running offset from playback does not fit an entry chosen freely, so it is summed again
    // from the start of the sequence. setFrame comes first because the sum ends at entryIndex.
    spriteBox_->recomputeGroundOffset();
    showStepSize(e);
    spriteBox_->invalidate();
}

void WSpriteEditor::onRotationScrolled(Event* event) {
    (void)event;
    spriteBox_->direction = rotationScroller_->position();
    spriteBox_->invalidate();
}

void WSpriteEditor::showStepSize(std::int32_t entry) {
    // Uses the sequence stored in the preview, so the preview must already show the right one when
    // this is called.
    stepSizeBox_->setValue(sprite_->getSequenceStep(spriteBox_->sequenceIndex, entry));
}

// ---- Bounds and step sizes ---------------------------------------------------

void WSpriteEditor::refreshBounds() {
    const std::uint8_t* box = sprite_->boundingBox();
    for (int axis = 0; axis < 3; ++axis) bounds_[axis]->setValue(box[axis]);
    // The preview gets the values read back from the fields, so it matches what the fields hold
    // after setValue.
    spriteBox_->setBoundingBox(static_cast<std::uint8_t>(bounds_[0]->getValue()),
                               static_cast<std::uint8_t>(bounds_[1]->getValue()),
                               static_cast<std::uint8_t>(bounds_[2]->getValue()));
    const Point foot = sprite_->footPosition();
    foot_[0]->setValue(foot.x);
    foot_[1]->setValue(foot.y);
    spriteBox_->setFootPosition(Point(foot_[0]->getValue(), foot_[1]->getValue()));
}

void WSpriteEditor::onBoundsChanged(Event* event) {
    (void)event;
    // The sprite keeps a byte per axis: larger values keep their low byte.
    const auto x = static_cast<std::uint8_t>(bounds_[0]->getValue());
    // An entry of 300 is kept as 44, that is 300 - 256.
    const auto y = static_cast<std::uint8_t>(bounds_[1]->getValue());
    const auto z = static_cast<std::uint8_t>(bounds_[2]->getValue());
    sprite_->setBoundingBox(x, y, z);
    // The preview keeps its own copy of the box and the foot, so each change goes to the sprite
    // for saving and to the preview for drawing.
    spriteBox_->setBoundingBox(x, y, z);
    const Point foot(foot_[0]->getValue(), foot_[1]->getValue());
    sprite_->setFootPosition(foot);
    spriteBox_->setFootPosition(foot);
    markModified();
}

void WSpriteEditor::onStepSizeChanged(Event* event) {
    (void)event;
    // Changes the entry the preview stands on, which moves along while a sequence plays.
    sprite_->setSequenceStep(spriteBox_->sequenceIndex, spriteBox_->entryIndex, stepSizeBox_->getValue());
    markModified();
}

void WSpriteEditor::applyStepSizeToAll(Event* event) {
    (void)event;
    if (sprite_->getSequenceCount() == 0) return;
    // Gives the whole sequence the one value in the field, replacing any sizes set entry by entry.
    sprite_->setSequenceSteps(spriteBox_->sequenceIndex, stepSizeBox_->getValue());
    markModified();
}

// Together with clearModified this keeps the flag and its label in step; setting the flag directly
// would leave the label behind.
void WSpriteEditor::markModified() {
    modified = true;
    modifiedLabel_->setText(String("Modified"));
}

void WSpriteEditor::clearModified() {
    modified = false;
    modifiedLabel_->setText(String());
}

// ---- Preview switches and colours --------------------------------------------

void WSpriteEditor::onCheckToggled(CheckBoxChangeEvent* event) {
    // Without an event box is null and matches none of the check boxes, so nothing is flipped.
    WWindow* box = event != nullptr ? event->window : nullptr;
    if (box == gridCheck_) spriteBox_->showGrid = !spriteBox_->showGrid;
    if (box == bboxCheck_) spriteBox_->showBoundingBox = !spriteBox_->showBoundingBox;
    if (box == extentsCheck_) spriteBox_->showExtents = !spriteBox_->showExtents;
    if (box == loopCheck_) spriteBox_->loop = !spriteBox_->loop;
    if (box == releaseCheck_) spriteBox_->showReleasePoint = !spriteBox_->showReleasePoint;
    spriteBox_->invalidate();
}

void WSpriteEditor::onSegmentButton(ButtonPressEvent* event) {
    if (event != nullptr && event->source != nullptr) selectSegment(event->source->id);
}

void WSpriteEditor::selectSegment(std::int32_t segment) {
    // The preview's segment arrays have four elements, and currentSegment_ indexes them without
    // another check.
    if (segment < 0 || segment > 3) return;
    currentSegment_ = segment;
    loadPickerFromBox();
}

void WSpriteEditor::loadPickerFromBox() {
    const auto n = static_cast<std::size_t>(currentSegment_);
    segmentColorPicker_->setColor(
        TintEntry{spriteBox_->segmentColor[n], spriteBox_->segmentTintStrength[n], spriteBox_->segmentDesaturation[n]});
}

void WSpriteEditor::onSegmentColorChanged(Event* event) {
    (void)event;
    // The tint goes only to the preview, not into the sprite, so it does not mark a change. The
    // strength travels as levelA and the desaturation as levelS.
    const TintEntry tint = segmentColorPicker_->getColor();
    const auto n = static_cast<std::size_t>(currentSegment_);
    spriteBox_->segmentColor[n] = tint.color;
    spriteBox_->segmentTintStrength[n] = tint.levelA;
    spriteBox_->segmentDesaturation[n] = tint.levelS;
    spriteBox_->invalidate();
}

void WSpriteEditor::resetSegmentColor(Event* event) {
    (void)event;
    const auto n = static_cast<std::size_t>(currentSegment_);
    // White with both strengths at 0 is the state the preview starts with. The picker is loaded
    // afterwards so that it shows the reset values.
    spriteBox_->segmentColor[n] = ColorVector::white;
    spriteBox_->segmentTintStrength[n] = 0.0f;
    spriteBox_->segmentDesaturation[n] = 0.0f;
    loadPickerFromBox();
    spriteBox_->invalidate();
}

void WSpriteEditor::onBackgroundColorChanged(Event* event) {
    (void)event;
    // Like the segment tints, the background belongs to the preview alone and leaves the sprite
    // unmodified.
    spriteBox_->backgroundColor = backgroundColorButton_->swatchColor;
    spriteBox_->invalidate();
}

// ---- Playback ----------------------------------------------------------------

void WSpriteEditor::armPlayTimer(std::int32_t period) {
    // A delay entry of 0 or less would leave the timer idle for good.
    playTimer_.start(static_cast<std::uint32_t>(std::max(period, 1)), false);
}

// Ends any earlier run and starts over at entry 0; selectSequence also sets the preview's delay
// back to its default of 66. A firstPeriod of 0 means that delay. Any other value holds only for
// the first wait, so the slow start waits 400 and the later steps follow the sequence's own
// delays.
void WSpriteEditor::startPlaying(std::uint32_t firstPeriod) {
    if (sprite_->getSequenceCount() == 0) return;
    stop();
    selectSequence(selectedSequence(), 0);
    armPlayTimer(firstPeriod != 0 ? static_cast<std::int32_t>(firstPeriod) : spriteBox_->frameDelay);
}

void WSpriteEditor::play() { startPlaying(0); }

void WSpriteEditor::playSlow() { startPlaying(kSlowFirstStep); }

// Leaves the entry, the frame and the ground offset alone, so the preview freezes where it stands.
void WSpriteEditor::stop() {
    playTimer_.stop();
    playTimer_.period = 0;
}

void WSpriteEditor::onPlayTimer(Event* event) {
    (void)event;
    // Advancing comes first because it may pass a delay entry, and the timer is then armed with
    // the delay of the frame now shown. The timer is armed again even at the end of a sequence
    // that does not loop; the run goes on until stop.
    spriteBox_->advanceFrame();
    armPlayTimer(spriteBox_->frameDelay);
    // Chosen silently: onEntryClicked would recompute the ground offset and so undo the sliding
    // that playback has built up.
    entryList_->selectIndex(spriteBox_->entryIndex, true);
    spriteBox_->invalidate();
}

// ---- Keys --------------------------------------------------------------------

void WSpriteEditor::stepDirection(std::int32_t delta) {
    std::int32_t d = spriteBox_->direction + delta;
    // The upper limit is applied before the lower one. With no directions it gives -1, which the
    // next line lifts to 0; with 8 directions, a step up from 7 stays at 7.
    d = std::min(d, sprite_->getDirectionCount(0) - 1);
    d = std::max(d, 0);
    spriteBox_->direction = d;
    rotationScroller_->setPosition(d, false);
    spriteBox_->invalidate();
}

void WSpriteEditor::previousEntry() {
    // Goes back one entry in list order without following commands, and stays at 0 when there is
    // nothing before it.
    selectSequence(selectedSequence(), std::max(selectedEntry() - 1, 0));
    // Needs the entry index that selectSequence has just passed to the preview.
    spriteBox_->recomputeGroundOffset();
    showStepSize(selectedEntry());
}

void WSpriteEditor::nextEntry() {
    // Steps as playback does, following jumps and honouring the loop switch, so the next entry
    // need not be the one below in the list.
    spriteBox_->advanceFrame();
    const std::int32_t e = spriteBox_->entryIndex;
    entryList_->selectIndex(e, true);
    // Replaces the offset that advanceFrame changed with the sum for the entry reached, as a click
    // on that entry would give.
    spriteBox_->recomputeGroundOffset();
    selectSequence(selectedSequence(), e);
    showStepSize(e);
}

bool WSpriteEditor::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    const bool control = (modifiers & keymod::kControl) != 0;
    const bool alt = (modifiers & keymod::kAlt) != 0;
    // Turning, stepping and playing do nothing without an animation; the sequence keys work
    // without one.
    const bool hasAnimation = sprite_->getAnimationCount() > 0;
    switch (key) {
        case kKeyLeft:
            if (hasAnimation) stepDirection(-1);
            break;
        case kKeyRight:
            if (hasAnimation) stepDirection(1);
            break;
        case kKeyUp:
            if (hasAnimation) previousEntry();
            break;
        case kKeyDown:
            if (hasAnimation) nextEntry();
            break;
        case kKeyPageUp:
            // Keeps the entry index instead of looking for the first frame. Page Up on the first
            // sequence stays there, and Page Down on the last goes to the first, since
            // selectSequence turns an index outside the list into 0.
            selectSequence(selectedSequence() - 1, spriteBox_->entryIndex);
            break;
        case kKeyPageDown:
            selectSequence(selectedSequence() + 1, spriteBox_->entryIndex);
            break;
        case kKeySpace:
            if (hasAnimation) play();
            break;
        // Needs no modifier. The letters are compared with the key code, not with the character
        // typed.
        case 'B':
            stop();
            break;
        case 'S':
            if (control) save(false);
            break;
        case 'O':
            if (control) onOpen();
            break;
        case 'A':
            if (control) onImportAnimation();
            break;
        case 'Z':
            if (control) onAddSequence();
            break;
        case 'E':
            if (control) onEditSequence();
            break;
        case 'R':
            // Control is tested first, so with both modifiers held R renames.
            if (control) {
                onRenameSequence();
            } else if (alt) {
                onInsertAnimRepeat();
            }
            break;
        case 'D':
            if (control) onAddDodgeSequences();
            break;
        case controls::kEscapeKey:
            // Escape leaves as File, Quit does, asking first about unsaved
            // changes; one that dropped a field's typed text does only that.
            if (!controls::escapeDroppedTypedText(*this)) tryClose(16);
            break;
        default:
            break;
    }
    // Reports every key as handled, including those that did nothing.
    return true;
}

// ---- Files -------------------------------------------------------------------

void WSpriteEditor::newSprite() {
    String folder, extension;
    // Keeps the folder and the extension but drops the name: sprites/a.spr becomes sprites/.spr. A
    // plain save then asks for a name, as long as no file has that bare path.
    FileManager::splitPath(savePath, &folder, nullptr, &extension);
    savePath = FileManager::makePath(folder, String(), extension);
    fileLabel_->setText(savePath);
    // The sprite is emptied in place, so the preview's reference stays good, but anyone else who
    // holds this sprite sees it emptied too. The box and the foot are set before refreshBounds,
    // which copies them into the fields.
    sprite_->setBoundingBox(1, 1, 1);
    sprite_->setFootPosition(Point(0, 0));
    refreshBounds();
    while (sprite_->getAnimationCount() > 0) sprite_->removeAnimation(0);
    while (sprite_->getSequenceCount() > 0) sprite_->removeSequence(0);
    // With nothing left in the sprite these two calls just empty the three lists.
    selectAnimation(0);
    selectSequence(0, 0);
    spriteBox_->invalidate();
    // After the lists' refresh, which marks a change: a new sprite has none to save.
    clearModified();
}

void WSpriteEditor::onNewItem(Event* event) {
    (void)event;
    // askSaveChanges returns false for a cancel and for a save that did not succeed; either way
    // the present sprite stays.
    if (modified && !askSaveChanges()) return;
    newSprite();
}

void WSpriteEditor::onOpen() {
    if (modified && !askSaveChanges()) return;
    // The dialog works on a copy, so cancelling it leaves openPath as it was.
    String path = openPath;
    if (!openFileBox(this, path, String("Open a sprite file"))) return;
    openPath = path;
    openSprite();
    // Shows savePath, which openSprite changes only after a good read; after a failure the label
    // still names the sprite on show.
    fileLabel_->setText(savePath);
}

bool WSpriteEditor::openSprite() {
    // Read into a fresh sprite: a file that fails half way changes nothing.
    Ref<Sprite> fresh = makeRef<Sprite>();
    // Stays false when the file cannot be opened, so a missing file and a broken one end in the
    // same message.
    bool good = false;
    if (Ref<File> file = fileManager().openRef(openPath, kSpriteFileRead)) {
        BIStream in(true, file.get());
        fresh->readWithImages(in);
        good = !in.failed();
    }
    if (!good) {
        errorBox(this, String("Could not open File!"));
        return false;
    }
    // The previews read images on demand from the sprite's own file.
    fresh->setFileName(openPath);
    // Set before showSprite, which writes it into the label.
    savePath = openPath;
    showSprite(fresh);
    // A sprite just read holds nothing to save, whatever the refresh marked.
    clearModified();
    return true;
}

void WSpriteEditor::showSprite(const Ref<Sprite>& sprite) {
    sprite_ = sprite;
    // The preview needs the new sprite before the select calls below, because selectSequence makes
    // it look up sequences and animations in its own reference.
    spriteBox_->setSprite(sprite_.get());
    fileLabel_->setText(savePath);
    refreshBounds();
    selectAnimation(0);
    selectSequence(0, 0);
    rotationScroller_->setMaximum(sprite_->getDirectionCount(0) + kRotationPage - 1);
    spriteBox_->invalidate();
    spriteBox_->setSequence(0);
}

// Holds a reference to the sprite, not a copy: showAgain can bring back a sprite that was
// replaced, but not undo edits made to that same object.
WSpriteEditor::Shown WSpriteEditor::shown() const { return Shown{sprite_, savePath, openPath, modified}; }

void WSpriteEditor::showAgain(const Shown& before) {
    savePath = before.savePath;
    openPath = before.openPath;
    showSprite(before.sprite);
    // Settled last, because showSprite marks a change through selectSequence whatever the state
    // was before.
    if (before.modified)
        markModified();
    else
        clearModified();
}

// True means that nothing is left to save, either because there was no change or because the file
// was written; false means a cancelled dialog or a failed write. Without askName an existing file
// is written again without a question, and a path with no file leads to the dialog.
bool WSpriteEditor::save(bool askName) {
    if (!askName) {
        if (!modified) return true;
        if (fileManager().exists(savePath)) return saveSprite(savePath);
    }
    String path = savePath;
    if (!saveFileBox(this, path, String("Save As"))) return false;
    return saveSprite(path);
}

bool WSpriteEditor::saveSprite(const String& path) {
    const bool good = saveFileBytes(this, path, [this](File& file) {
        BOStream out(true, &file);
        sprite_->write(out);
        // Tells saveFileBytes whether the content was written in full; the path and the modified
        // flag change only if the whole save succeeds.
        return !out.failed();
    });
    // The sprite keeps the name it was last written to until a save under another succeeds.
    if (!good) return false;
    savePath = path;
    sprite_->setFileName(savePath);
    openPath = savePath;
    // Brings the fields back to what the sprite really holds: a box size typed as 300 now reads
    // 44.
    refreshBounds();
    clearModified();
    fileLabel_->setText(savePath);
    return true;
}

bool WSpriteEditor::askSaveChanges() {
    const std::int32_t answer = messageBox(this, String("Sprite Editor"), String("Save Changes?"),
                                           DialogResult::kYes | DialogResult::kNo | DialogResult::kCancel);
    // True means the caller may go on. No gives up the changes without clearing the flag, which is
    // left to whatever the caller shows next; Yes goes on only if the save succeeds.
    if (answer == DialogResult::kNo) return true;
    if (answer == DialogResult::kYes) return save(false);
    return false;
}

// ---- Leaving -----------------------------------------------------------------

bool WSpriteEditor::canClose() { return !modified || askSaveChanges(); }

void WSpriteEditor::tryClose(std::int32_t result) {
    (void)result;
    // Asked before anything else, so a cancel leaves the editor open and a running preview
    // playing.
    if (!canClose()) return;
    stop();
    // The title menu goes on the root; the editor must not stay under it.
    if (onLeave_) onLeave_();
    close(16);
}

void WSpriteEditor::onFileMenu(Event* event) {
    (void)event;
    // Opens directly below the File button, whose lower edge is at 40.
    auto* menu = new WPullDown(this, Rect(10, 40, 100, 50));
    const auto item = [&](const char* text, const EventCallback& action) {
        menu->addEntry(new WPullDownItem(Point(0, 18), nullptr, String(text), EventCallback(), action, false));
    };
    item("New", EventCallback(this, &WSpriteEditor::onNewItem));
    menu->addEntry(new WPullDownSeperator(Point(0, 8)));
    item("Open", EventCallback(this, &WSpriteEditor::onOpenItem));
    item("Save", EventCallback(this, &WSpriteEditor::onSaveItem));
    item("Save As", EventCallback(this, &WSpriteEditor::onSaveAsItem));
    menu->addEntry(new WPullDownSeperator(Point(0, 8)));
    item("Quit", EventCallback(this, &WSpriteEditor::onQuitItem));
}

WSpriteEditor* openSpriteEditor(WWindow* root, WSpriteEditor::LeaveCallback onLeave) {
    if (root == nullptr) return nullptr;
    // Covers the whole root, with the size read once at this moment.
    return new WSpriteEditor(root, Rect(0, 0, root->width(), root->height()), std::move(onLeave));
}

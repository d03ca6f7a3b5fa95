#pragma once
// The sprite editor: a full-screen window on the GUI root in which a sprite's
// sequences are played in any direction in the preview box, its bounding box,
// foot position and step sizes are tuned and it is opened and saved. It has
// no undo: every change sets a modified flag, and leaving or replacing a
// modified sprite asks "Save Changes?".

#include <cstdint>
#include <functional>

#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"
#include "engine/sprite/Sprite.h"
#include "engine/time/TimeManager.h"

class ButtonPressEvent;
class Status;
class CheckBoxChangeEvent;
class Event;
class WButton;
class WCheckBox;
class WColorPickButton;
class WFloatBox;
class WIntBox;
class WListBox;
class WScroller;
class WSegmentColorPicker;
class WSpriteBox;
class WText;

class WSpriteEditor : public WWindow {
public:
    /// Called when the editor is left, before it closes (opens the title menu).
    using LeaveCallback = std::function<void()>;

    WSpriteEditor(WWindow* parent, const Rect& rect, LeaveCallback onLeave);
    ~WSpriteEditor() override;

    /// True when nothing is modified, else what "Save Changes?" answers.
    bool canClose() override;
    /// With canClose's consent: the leave callback, then close(16).
    void tryClose(std::int32_t result) override;
    /// Every key counts as handled.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    void selectAnimation(std::int32_t index);
    /// Also marks the sprite modified.
    void selectSequence(std::int32_t sequence, std::int32_t entry);
    void refreshBounds();
    void markModified();
    /// Nothing to save: after a new sprite, an open or a save.
    void clearModified();
    void newSprite();
    /// The Open command: asks to save a modified sprite, then the dialog.
    void onOpen();
    /// Reads openPath into a fresh sprite; on failure keeps everything.
    bool openSprite();
    /// Writes the sprite to the path through the editors' save; on success
    /// the path becomes savePath and the sprite counts as unchanged.
    bool saveSprite(const String& path);
    bool save(bool askName);
    /// Yes saves; No goes on; Cancel (or a failed save) answers false.
    bool askSaveChanges();
    void play();
    void playSlow();
    void stop();

    // Imports: animations from render folders and single frames, the box,
    // foot and material from import configurations, and a folder of
    // single-frame renders converted into sprite files.
    /// Applies an import configuration; nothing changes when the box or foot cannot be read.
    bool importConfig(const String& path);
    /// Builds an animation from the render folder of the path (or the one file) and appends it.
    bool importAnimation(const String& path, bool singleFile);
    bool replaceAnimation(const String& path, std::int32_t index);
    /// Converts every configuration of the path's folder into a ".spr" beside
    /// it; a sprite not saved (declined or failed) leaves the editor as it was.
    bool importFolder(const String& path, Status& status);
    void onImportAnimation(Event* event = nullptr);
    void onImportSingleFrame(Event* event = nullptr);
    void onImportConfig(Event* event = nullptr);
    void onImportFolder(Event* event = nullptr);

    // The Animations and Sequences menus, rebuilt at each press.
    void onAnimationsMenu(Event* event = nullptr);
    void onSequencesMenu(Event* event = nullptr);
    void onKeyFrameMenu(Event* event = nullptr);
    void onReplaceAnimation(Event* event = nullptr);
    void onDeleteAnimation(Event* event = nullptr);
    void onDeleteUnusedAnimations(Event* event = nullptr);
    void onRenameAnimation(Event* event = nullptr);
    void onAddSequence(Event* event = nullptr);
    void onDeleteSequence(Event* event = nullptr);
    void onEditSequence(Event* event = nullptr);
    void onAddToSequence(Event* event = nullptr);
    void onRenameSequence(Event* event = nullptr);
    void onFindSequence(Event* event = nullptr);
    void onSortSequences(Event* event = nullptr);
    void onAddDodgeSequences(Event* event = nullptr);
    void onCheckSequenceNames(Event* event = nullptr);

    // Key-frame events put into the selected sequence.
    void onInsertLeftFootstep(Event* event = nullptr);
    void onInsertRightFootstep(Event* event = nullptr);
    void onInsertSoundStart(Event* event = nullptr);
    void onInsertWeaponFire(Event* event = nullptr);
    void onInsertWeaponRelease(Event* event = nullptr);
    void onInsertAnimRepeat(Event* event = nullptr);
    void onInsertAnimGoto(Event* event = nullptr);
    void onInsertAnimDelay(Event* event = nullptr);
    void onInsertAnimRate(Event* event = nullptr);
    void onInsertStartOverlay(Event* event = nullptr);
    void onInsertPickup(Event* event = nullptr);
    void onInsertSpecialKeys(Event* event = nullptr);

    // List, box and button handlers.
    void onAnimationClicked(Event* event);
    void onSequenceClicked(Event* event);
    void onSequenceActivated(Event* event);
    void onEntryClicked(Event* event);
    void onRotationScrolled(Event* event);
    void onBoundsChanged(Event* event);
    void onStepSizeChanged(Event* event);
    void applyStepSizeToAll(Event* event);
    void selectSegment(std::int32_t segment);
    void onSegmentColorChanged(Event* event);
    void resetSegmentColor(Event* event);
    void onBackgroundColorChanged(Event* event);
    void onPlayTimer(Event* event);
    void onFileMenu(Event* event);
    void onSegmentButton(ButtonPressEvent* event);
    /// A check box flips its flag of the box; its own state is not read.
    void onCheckToggled(CheckBoxChangeEvent* event);
    void onPlayButton(Event* event) {
        (void)event;
        play();
    }
    void onSlowButton(Event* event) {
        (void)event;
        playSlow();
    }
    void onStopButton(Event* event) {
        (void)event;
        stop();
    }
    void onNewItem(Event* event);
    void onOpenItem(Event* event) {
        (void)event;
        onOpen();
    }
    void onSaveItem(Event* event) {
        (void)event;
        save(false);
    }
    void onSaveAsItem(Event* event) {
        (void)event;
        save(true);
    }
    void onQuitItem(Event* event) {
        (void)event;
        tryClose(16);
    }

    Sprite* sprite() const { return sprite_.get(); }
    WSpriteBox* spriteBox() const { return spriteBox_; }
    WListBox* animationList() const { return animationList_; }
    WListBox* sequenceList() const { return sequenceList_; }
    WListBox* entryList() const { return entryList_; }
    WScroller* rotationScroller() const { return rotationScroller_; }
    WIntBox* boundsBox(int axis) const { return bounds_[axis]; }
    WIntBox* footBox(int axis) const { return foot_[axis]; }
    WFloatBox* stepSizeBox() const { return stepSizeBox_; }
    WText* modifiedLabel() const { return modifiedLabel_; }
    WText* fileLabel() const { return fileLabel_; }
    WText* animationLabel() const { return animationLabel_; }
    WText* sequenceLabel() const { return sequenceLabel_; }
    WSegmentColorPicker* segmentColorPicker() const { return segmentColorPicker_; }
    const RepeatTimer& playTimer() const { return playTimer_; }
    std::int32_t currentSegment() const { return currentSegment_; }

    String openPath;
    String savePath;
    String animationPath;
    String configPath;
    bool modified = false;

private:
    /// What the editor shows and edits: put back when an imported sprite is not saved.
    struct Shown {
        Ref<Sprite> sprite;
        String savePath;
        String openPath;
        bool modified = false;
    };
    Shown shown() const;
    void showAgain(const Shown& before);
    /// Puts the sprite in the editor as openSprite does; the lists start at their first entries.
    void showSprite(const Ref<Sprite>& sprite);
    void startPlaying(std::uint32_t firstPeriod);
    void armPlayTimer(std::int32_t period);
    void stepDirection(std::int32_t delta);
    void previousEntry();
    void nextEntry();
    void showStepSize(std::int32_t entry);
    void loadPickerFromBox();
    std::int32_t selectedSequence() const;
    std::int32_t selectedEntry() const;
    std::int32_t selectedAnimation() const;
    /// Runs the animation loader behind a progress screen; null when it failed (after "failed load").
    Ref<SpriteAnimation> loadAnimation(const String& path, bool singleFile);
    /// Whether the folder conversion writes the sprite at savePath.
    /// The event code at the selected entry, then the prompt's values after it.
    void insertKeyFrame(std::int16_t code, const char* prompt, bool list);

    LeaveCallback onLeave_;
    RepeatTimer playTimer_;
    Ref<Sprite> sprite_;
    std::int32_t currentSegment_ = 0;
    WText* fileLabel_ = nullptr;
    WText* modifiedLabel_ = nullptr;
    WText* animationLabel_ = nullptr;
    WText* sequenceLabel_ = nullptr;
    WCheckBox* gridCheck_ = nullptr;
    WCheckBox* bboxCheck_ = nullptr;
    WCheckBox* extentsCheck_ = nullptr;
    WCheckBox* loopCheck_ = nullptr;
    WCheckBox* releaseCheck_ = nullptr;
    WListBox* animationList_ = nullptr;
    WListBox* sequenceList_ = nullptr;
    WSpriteBox* spriteBox_ = nullptr;
    WScroller* rotationScroller_ = nullptr;
    WListBox* entryList_ = nullptr;
    WFloatBox* stepSizeBox_ = nullptr;
    WIntBox* bounds_[3] = {nullptr, nullptr, nullptr};
    WIntBox* foot_[2] = {nullptr, nullptr};
    WSegmentColorPicker* segmentColorPicker_ = nullptr;
    WColorPickButton* backgroundColorButton_ = nullptr;
};

/// Builds the sprite editor over the whole of the root window; onLeave runs
/// when it is left (the title menu's opener).
WSpriteEditor* openSpriteEditor(WWindow* root, WSpriteEditor::LeaveCallback onLeave);

// The sprite editor's "Insert Key Frame" menu: event codes, some with typed
// parameters, put into the selected sequence.

#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "sprite/SpriteSequences.h"
#include "sprite/WSpriteEditor.h"

namespace {

// Event codes of sequence entries.
constexpr std::int16_t kCodeAnimDelay = -2;
// Takes one typed number as the entry after it, as do the delay and goto codes; the weapon release
// code takes a typed list.
constexpr std::int16_t kCodeAnimRate = -3;
constexpr std::int16_t kCodeAnimRepeat = -4;
constexpr std::int16_t kCodeAnimGoto = -5;
constexpr std::int16_t kCodeStartOverlay = -6;
constexpr std::int16_t kCodeLeftFootstep = -40;
constexpr std::int16_t kCodeRightFootstep = -41;
constexpr std::int16_t kCodeWeaponFire = -42;
constexpr std::int16_t kCodeWeaponRelease = -43;
constexpr std::int16_t kCodeSoundStart = -44;
constexpr std::int16_t kCodePickup = -45;
/// "Special Key" has no code of its own: the typed list goes in raw.
constexpr std::int16_t kNoKeyFrameCode = 0;

}  // namespace

void WSpriteEditor::onKeyFrameMenu(Event* event) {
    (void)event;
    auto* menu = new WPullDown(this, Rect(520, 400, 670, 420));
    // The first callback of a row stays empty; the insert handler goes in the second.
    const auto item = [&](const char* text, const EventCallback& action) {
        menu->addEntry(new WPullDownItem(Point(0, 18), nullptr, String(text), EventCallback(), action, false));
    };
    item("Left Footstep", EventCallback(this, &WSpriteEditor::onInsertLeftFootstep));
    item("Right Footstep", EventCallback(this, &WSpriteEditor::onInsertRightFootstep));
    item("Sound start", EventCallback(this, &WSpriteEditor::onInsertSoundStart));
    item("Weapon Fire", EventCallback(this, &WSpriteEditor::onInsertWeaponFire));
    item("Weapon Release", EventCallback(this, &WSpriteEditor::onInsertWeaponRelease));
    item("Anim Repeat", EventCallback(this, &WSpriteEditor::onInsertAnimRepeat));
    item("Anim Goto", EventCallback(this, &WSpriteEditor::onInsertAnimGoto));
    item("Anim Delay", EventCallback(this, &WSpriteEditor::onInsertAnimDelay));
    item("Anim Rate", EventCallback(this, &WSpriteEditor::onInsertAnimRate));
    item("Start Overlay", EventCallback(this, &WSpriteEditor::onInsertStartOverlay));
    item("Pickup", EventCallback(this, &WSpriteEditor::onInsertPickup));
    item("Special Key", EventCallback(this, &WSpriteEditor::onInsertSpecialKeys));
}

// Puts the code at the selected entry and the typed values right behind it, each as an entry of
// its own. With entry 4 selected, the rate code and an answer of 100, -3 goes in at 4 and 100 at
// 5, ahead of what stood at 4. A null prompt means the code stands alone.
void WSpriteEditor::insertKeyFrame(std::int16_t code, const char* prompt, bool list) {
    const std::int32_t sequence = selectedSequence();
    // Without a sequence to insert into, the prompt isn't shown either.
    if (sprite_->getSequenceCount() == 0 || sequence < 0) return;
    // A negative selection means that no entry is selected; the insert then goes to the front.
    std::int32_t at = std::max(selectedEntry(), 0);
    // The position moves on only when a code went in, so a raw list starts at the selected entry
    // itself.
    if (code != kNoKeyFrameCode) sprite_->insertSequenceFrame(sequence, at++, code);
    if (prompt != nullptr) {
        // The code is in before the prompt shows; however it closes, its text counts.
        const String answer = inputBox(this, String(prompt), String());
        // A single prompt puts in exactly one entry whatever the text is, while a list puts in as
        // many as entryList returns.
        const std::vector<std::int16_t> values = list
                                                     ? spritesequences::entryList(answer)
                                                     : std::vector<std::int16_t>{spritesequences::decimalEntry(answer)};
        for (const std::int16_t value : values) sprite_->insertSequenceFrame(sequence, at++, value);
    }
    // The selection returns to the first entry, so the next insert goes there unless another entry
    // is picked first.
    selectSequence(sequence, 0);
    markModified();
}

void WSpriteEditor::onInsertLeftFootstep(Event* event) {
    (void)event;
    insertKeyFrame(kCodeLeftFootstep, nullptr, false);
}

void WSpriteEditor::onInsertRightFootstep(Event* event) {
    (void)event;
    insertKeyFrame(kCodeRightFootstep, nullptr, false);
}

void WSpriteEditor::onInsertSoundStart(Event* event) {
    (void)event;
    insertKeyFrame(kCodeSoundStart, nullptr, false);
}

void WSpriteEditor::onInsertWeaponFire(Event* event) {
    (void)event;
    insertKeyFrame(kCodeWeaponFire, nullptr, false);
}

void WSpriteEditor::onInsertWeaponRelease(Event* event) {
    (void)event;
    insertKeyFrame(kCodeWeaponRelease, "Type in Release Point", true);
}

// Does without insertKeyFrame, which would insert at the selected entry. An index equal to the
// entry count appends: with 5 entries, numbered from 0, the code becomes entry 5.
void WSpriteEditor::onInsertAnimRepeat(Event* event) {
    (void)event;
    const std::int32_t sequence = selectedSequence();
    if (sprite_->getSequenceCount() == 0 || sequence < 0) return;
    // Always last, whatever entry is selected.
    sprite_->insertSequenceFrame(sequence, sprite_->getSequenceFrameCount(sequence), kCodeAnimRepeat);
    selectSequence(sequence, 0);
    markModified();
}

void WSpriteEditor::onInsertAnimGoto(Event* event) {
    (void)event;
    insertKeyFrame(kCodeAnimGoto, "Type in frame to jump to", false);
}

void WSpriteEditor::onInsertAnimDelay(Event* event) {
    (void)event;
    // The number is stored as a signed 16-bit entry, so 32767 ms, a little under 33 seconds, is
    // the longest delay it can hold.
    insertKeyFrame(kCodeAnimDelay, "Type in ms to delay", false);
}

void WSpriteEditor::onInsertAnimRate(Event* event) {
    (void)event;
    insertKeyFrame(kCodeAnimRate, "Type in ms rate for animation to play", false);
}

void WSpriteEditor::onInsertStartOverlay(Event* event) {
    (void)event;
    insertKeyFrame(kCodeStartOverlay, nullptr, false);
}

void WSpriteEditor::onInsertPickup(Event* event) {
    (void)event;
    insertKeyFrame(kCodePickup, nullptr, false);
}

void WSpriteEditor::onInsertSpecialKeys(Event* event) {
    (void)event;
    insertKeyFrame(kNoKeyFrameCode, "Type in Special Key List", true);
}

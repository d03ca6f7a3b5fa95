// The sprite editor's Animations and Sequences menus and their commands.

#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "sprite/SpriteSequences.h"
#include "sprite/WSpriteBox.h"
#include "sprite/WSpriteEditor.h"

namespace {

// Height handed to every item through addMenuItem, so both menus below keep the same row size.
constexpr std::int32_t kMenuItemHeight = 18;

// Hands a new item to the menu and keeps no pointer to it. The shortcut is passed along as text
// beside the label; no key is bound here. The first callback slot stays default-constructed and
// the action goes into the second.
void addMenuItem(WPullDown* menu, const char* text, const char* shortcut, const EventCallback& action) {
    menu->addEntry(new WPullDownItem(Point(0, kMenuItemHeight), nullptr, String(text), String(shortcut),
                                     EventCallback(), action, false));
}

// Only an explicit Yes gives true; whatever else the box returns counts as a refusal, so callers
// can simply return on false.
bool askYesNo(WWindow* parent, const char* title, const char* text) {
    return messageBox(parent, String(title), String(text), DialogResult::kYes | DialogResult::kNo) ==
           DialogResult::kYes;
}

}  // namespace

std::int32_t WSpriteEditor::selectedAnimation() const { return animationList_->getSelectedIndex(); }

// Builds a new menu on each call and binds its items to this editor's own handlers. Those handlers
// ignore their event argument, which is why they can also be called with none.
void WSpriteEditor::onAnimationsMenu(Event* event) {
    (void)event;
    // Wide enough for "Dir of Single frame sprites" in the menu font.
    auto* menu = new WPullDown(this, Rect(600, 80, 790, 90));
    addMenuItem(menu, "Import Animation", "Ctrl+A", EventCallback(this, &WSpriteEditor::onImportAnimation));
    addMenuItem(menu, "Import Single Frame", "", EventCallback(this, &WSpriteEditor::onImportSingleFrame));
    addMenuItem(menu, "Import Sprite Cfg", "", EventCallback(this, &WSpriteEditor::onImportConfig));
    addMenuItem(menu, "Replace Animation", "", EventCallback(this, &WSpriteEditor::onReplaceAnimation));
    addMenuItem(menu, "Delete Animation", "", EventCallback(this, &WSpriteEditor::onDeleteAnimation));
    addMenuItem(menu, "Delete Unused Animations", "", EventCallback(this, &WSpriteEditor::onDeleteUnusedAnimations));
    addMenuItem(menu, "Rename Animation", "", EventCallback(this, &WSpriteEditor::onRenameAnimation));
    addMenuItem(menu, "Dir of Single frame sprites", "", EventCallback(this, &WSpriteEditor::onImportFolder));
}

void WSpriteEditor::onSequencesMenu(Event* event) {
    (void)event;
    // Same left and right edges as the Animations menu (600 to 790), placed 250 lower.
    auto* menu = new WPullDown(this, Rect(600, 330, 790, 340));
    addMenuItem(menu, "Add Sequence", "Ctrl+Z", EventCallback(this, &WSpriteEditor::onAddSequence));
    addMenuItem(menu, "Delete Sequence", "", EventCallback(this, &WSpriteEditor::onDeleteSequence));
    addMenuItem(menu, "Edit Sequence", "Ctrl+E", EventCallback(this, &WSpriteEditor::onEditSequence));
    addMenuItem(menu, "Add to Sequence", "", EventCallback(this, &WSpriteEditor::onAddToSequence));
    addMenuItem(menu, "Rename Sequence", "Ctrl+R", EventCallback(this, &WSpriteEditor::onRenameSequence));
    addMenuItem(menu, "Find Sequence", "", EventCallback(this, &WSpriteEditor::onFindSequence));
    addMenuItem(menu, "Sort Sequences", "", EventCallback(this, &WSpriteEditor::onSortSequences));
    addMenuItem(menu, "Add Dodge Sequences", "Ctrl+D", EventCallback(this, &WSpriteEditor::onAddDodgeSequences));
    addMenuItem(menu, "Check Sequence Names", "", EventCallback(this, &WSpriteEditor::onCheckSequenceNames));
    // Unlike the other items, this one leads to a further menu handler rather than to a command on
    // the sequence.
    addMenuItem(menu, "Insert Key Frame", "", EventCallback(this, &WSpriteEditor::onKeyFrameMenu));
}

// ---- Animations ----------------------------------------------------------------

void WSpriteEditor::onReplaceAnimation(Event* event) {
    (void)event;
    // Read once, before the dialogs, so that the replacement and the later reselection use the
    // same index.
    const std::int32_t selected = selectedAnimation();
    if (sprite_->getAnimationCount() == 0 || selected < 0) {
        errorBox(this, String("You must have an animation selected to replace"));
        return;
    }
    if (!askYesNo(this, "Replace Animation?",
                  "Are you sure? Replace an animation could break sequences that use this animation."))
        return;
    // Playback ends before the file dialog opens, so it stays stopped even if the user then
    // cancels.
    stop();
    // The dialog works on a copy, so cancelling leaves animationPath alone. Once a file is chosen
    // the path is remembered, even if loading it fails afterwards.
    String path = animationPath;
    if (!openFileBox(this, path, String("Import an animation"))) return;
    animationPath = path;
    // A failed replacement returns before the modified flag is set.
    if (!replaceAnimation(animationPath, selected)) return;
    selectAnimation(selected);
    markModified();
}

void WSpriteEditor::onDeleteAnimation(Event* event) {
    (void)event;
    const std::int32_t selected = selectedAnimation();
    // The last animation stays.
    if (sprite_->getAnimationCount() == 1 || selected < 0) return;
    if (!askYesNo(this, "Delete Animation?",
                  "Are you sure? Deleting an animation will delete sprite sequences that use this animation."))
        return;
    stop();
    // The sequence index is taken before the removal, because removing an animation can also
    // delete sequences that use it and so shift the rows.
    const std::int32_t sequence = selectedSequence();
    sprite_->removeAnimation(static_cast<std::uint16_t>(selected));
    selectAnimation(selected - 1);
    selectSequence(sequence - 1, 0);
    spriteBox_->invalidate();
    markModified();
}

void WSpriteEditor::onDeleteUnusedAnimations(Event* event) {
    (void)event;
    if (!askYesNo(this, "Delete Unused Animations?",
                  "Are you sure? Deleting an animation will delete sprite sequences that use this animation."))
        return;
    sprite_->removeUnusedAnimations();
    // Rows may have moved or gone, so both lists restart at their first entries. The modified flag
    // is not set directly here; selectSequence is declared to set it as well.
    selectAnimation(0);
    selectSequence(0, 0);
}

void WSpriteEditor::onRenameAnimation(Event* event) {
    (void)event;
    if (sprite_->getAnimationCount() == 0) return;
    const std::int32_t selected = selectedAnimation();
    // The current name is offered as the starting text, and the answer is stored as it comes back,
    // without a test for empty or duplicate names.
    const String name = inputBox(this, String("Rename Animation?"), sprite_->getAnimationName(selected));
    sprite_->setAnimationName(selected, name);
    selectAnimation(selected);
    markModified();
}

// ---- Sequences -----------------------------------------------------------------

void WSpriteEditor::onAddSequence(Event* event) {
    (void)event;
    const std::int32_t animation = selectedAnimation();
    if (sprite_->getAnimationCount() == 0 || animation < 0) {
        errorBox(this, String("You must have at least one animation selected\nto make a sequence"));
        return;
    }
    // The checks run in this order: an existing name is reported as an error, while an empty name
    // that passes that test ends the command silently.
    const String name = inputBox(this, String("Sequence Name"), String());
    if (sprite_->hasSequence(name)) {
        errorBox(this, String("Sequence already exists!"));
        return;
    }
    if (name.length() == 0) return;
    const std::int32_t frames = sprite_->getAnimationFrameCount(animation);
    // No separate call creates the sequence; it comes from storing frames under the new name. The
    // result plays the animation straight through: 3 frames give the entries 0, 1, 2. An animation
    // without frames stores nothing.
    for (std::int32_t i = 0; i < frames; ++i)
        sprite_->setSequenceFrame(i, static_cast<std::int16_t>(i), static_cast<std::uint16_t>(animation), name);
    // The new sequence is taken to be the last one, hence count - 1.
    selectSequence(sprite_->getSequenceCount() - 1, 0);
}

void WSpriteEditor::onDeleteSequence(Event* event) {
    (void)event;
    const std::int32_t selected = selectedSequence();
    if (sprite_->getSequenceCount() == 0 || selected < 0) return;
    if (messageBox(this, String("Are you sure?"), String("Delete Sequence?"), DialogResult::kYes | DialogResult::kNo) !=
        DialogResult::kYes)
        return;
    markModified();
    sprite_->removeSequence(selected);
    selectSequence(selected - 1, 0);
}

void WSpriteEditor::onEditSequence(Event* event) {
    (void)event;
    const std::int32_t selected = selectedSequence();
    if (selected < 0 || selected >= sprite_->getSequenceCount()) return;
    // The present entries are shown as text for editing. The answer replaces the whole list: the
    // old entries are removed from the front until none remain, then the parsed ones are inserted
    // in order at 0, 1, 2 and so on.
    const String answer =
        inputBox(this, String("Edit Sequence"), spritesequences::entryListText(sprite_->getSequence(selected).frames));
    while (sprite_->getSequenceFrameCount(selected) > 0) sprite_->removeSequenceFrame(selected, 0);
    const std::vector<std::int16_t> entries = spritesequences::entryList(answer);
    for (std::size_t i = 0; i < entries.size(); ++i)
        sprite_->insertSequenceFrame(selected, static_cast<int>(i), entries[i]);
    selectSequence(selected, 0);
    markModified();
}

void WSpriteEditor::onAddToSequence(Event* event) {
    (void)event;
    const std::int32_t selected = selectedSequence();
    if (selected < 0 || selected >= sprite_->getSequenceCount()) return;
    const String answer = inputBox(this, String("Add to Sequence"), String());
    // The frame count is read again for each entry, so every insertion lands at the current end
    // and the typed order is kept. A sequence of 4 entries receives the new ones at 4, 5, 6.
    for (const std::int16_t entry : spritesequences::entryList(answer))
        sprite_->insertSequenceFrame(selected, sprite_->getSequenceFrameCount(selected), entry);
    selectSequence(selected, 0);
    markModified();
}

void WSpriteEditor::onRenameSequence(Event* event) {
    (void)event;
    if (sprite_->getSequenceCount() == 0) return;
    // Without a selection the negative index is raised to 0, so the first sequence is the one
    // renamed.
    const std::int32_t selected = std::max(selectedSequence(), 0);
    const String name = inputBox(this, String("Rename Sequence?"), sprite_->getSequenceName(selected));
    if (name.length() == 0) return;
    // Unlike renameSequence, a name another sequence has is accepted.
    sprite_->setSequenceName(selected, name);
    selectSequence(selected, 0);
    markModified();
}

void WSpriteEditor::onFindSequence(Event* event) {
    (void)event;
    const String name = inputBox(this, String("Enter Sequence"), String());
    // The list's texts, so a nameless sequence is found as "empty".
    for (std::int32_t i = 0; i < sprite_->getSequenceCount(); ++i) {
        // The comparison is exact and the first match wins. When nothing matches, the loop runs
        // out and the selection stays as it was, with no message.
        if (sprite_->getSequenceName(i).compare(name) == 0) {
            selectSequence(i, 0);
            return;
        }
    }
}

void WSpriteEditor::onSortSequences(Event* event) {
    (void)event;
    sprite_->sortSequences();
    // Sorting changes which sequence an index refers to, so the old selection is dropped in favour
    // of the first row.
    selectSequence(0, 0);
}

void WSpriteEditor::onAddDodgeSequences(Event* event) {
    (void)event;
    if (sprite_->getSequenceCount() == 0) return;
    // Each row names a get-up sequence to read and a dodge sequence to write. A missing get-up is
    // reported and only its row is skipped, whereas an animation index out of range ends the whole
    // command, keeping the dodges already written.
    for (const spritesequences::DodgeRow& row : spritesequences::dodgeRows()) {
        // Exactly as the list shows it: findSequence would ignore letter case.
        std::int32_t found = -1;
        // The count is read on every pass because earlier rows can have added sequences.
        for (std::int32_t i = 0; i < sprite_->getSequenceCount() && found < 0; ++i)
            if (sprite_->getSequenceName(i).compare(String(row.getUp)) == 0) found = i;
        if (found < 0) {
            String text;
            text.format("Could not find sequence: %s", row.getUp);
            errorBox(this, text);
            continue;
        }
        const std::int32_t animation = sprite_->getSequenceAnimation(found);
        if (animation < 0 || animation >= sprite_->getAnimationCount()) {
            errorBox(this, String("Could not find animation"));
            return;
        }
        const std::int32_t n = sprite_->getAnimationFrameCount(animation);
        // Short get-ups would give negative entries, which play as events: hold at frame 0.
        const auto frameBack = [n](std::int32_t back) { return static_cast<std::int16_t>(std::max(n - back, 0)); };
        // An event code first, then the end of the get-up played backwards and forwards again.
        // With n = 10 the frames are 9, 8, 7, 7, 8, 8, 9, 9; with n = 2 they are 1, 0, 0, 0, 0, 0,
        // 1, 1, since the lower bound holds them at 0.
        const std::int16_t entries[9] = {-44,          frameBack(1), frameBack(2), frameBack(3), frameBack(3),
                                         frameBack(2), frameBack(2), frameBack(1), frameBack(1)};
        for (int i = 0; i < 9; ++i)
            sprite_->setSequenceFrame(i, entries[i], static_cast<std::uint16_t>(animation), String(row.dodge));
    }
    selectSequence(sprite_->getSequenceCount() - 1, 0);
}

void WSpriteEditor::onCheckSequenceNames(Event* event) {
    (void)event;
    if (sprite_->getSequenceCount() == 0) return;
    String missing("Missing Names\n\n");
    String unknown("UnknownNames\n\n");
    const auto& names = spritesequences::standardSequenceNames();
    // First pass: standard names the sprite lacks. The second pass goes the other way and collects
    // the sprite's sequences whose stored name equals no standard name exactly.
    for (const char* name : names) {
        if (sprite_->hasSequence(String(name))) continue;
        missing += String(name);
        missing += '\n';
    }
    for (const SpriteSequence& sequence : sprite_->sequences()) {
        bool standard = false;
        for (const char* name : names) standard = standard || sequence.name.compare(String(name)) == 0;
        if (standard) continue;
        unknown += sequence.name;
        unknown += '\n';
    }
    // Both boxes appear one after the other even when nothing was found; an empty result shows
    // just its heading. The sprite itself is only read.
    errorBox(this, missing);
    errorBox(this, unknown);
}

#pragma once
// The sprite editor on a headless screen for the menu command tests: a sprite
// built in memory, prompts and message boxes answered by scripted steps, and
// every error box's text collected.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/DialogFixture.h"
#include "platform/window/Window.h"
#include "sprite/WSpriteEditor.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"
#include "tests/support/gui/ScreenDriver.h"

namespace spritecommands {

inline std::string plain(const String& s) { return std::string(s.c_str(), s.length()); }

/// The raw text of a text list's laid-out lines, joined.
inline std::string shownText(const WTextList* list) {
    std::string all;
    for (const MarkupLine& line : list->markup().lines()) all += plain(line.text);
    return all;
}

class SpriteCommandTest : public dialogtest::DialogTest {
protected:
    SpriteCommandTest() {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        editor = openSpriteEditor(manager.root(), [] {});
    }
    ~SpriteCommandTest() override {
        EXPECT_TRUE(loop.script.empty()) << "a scripted answer found no dialog";
        manager.flushDeletes();
        while (WWindow* child = manager.root()->firstChild()) delete child;
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    Sprite& sprite() { return *editor->sprite(); }
    /// Appends an animation of the frames (no images) under the name.
    void addAnimation(const char* name, std::int32_t frames, std::int32_t directions = 8) {
        Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
        animation->resize(frames, directions);
        animation->setName(String(name));
        sprite().addAnimation(animation.get());
    }
    void addSequence(const char* name, std::uint16_t animation, std::vector<std::int16_t> entries) {
        SpriteSequence sequence;
        sequence.name = String(name);
        sequence.animation = animation;
        sequence.steps.assign(entries.size(), 0.5f);
        sequence.frames = std::move(entries);
        sprite().addSequence(sequence);
    }
    /// Shows the sprite's lists with the animation and sequence selected.
    void showLists(std::int32_t animation, std::int32_t sequence) {
        editor->selectAnimation(animation);
        editor->selectSequence(sequence, 0);
    }
    std::vector<std::int16_t> entries(std::int32_t sequence) { return sprite().getSequence(sequence).frames; }
    std::vector<std::string> sequenceNames() {
        std::vector<std::string> names;
        for (const SpriteSequence& s : sprite().sequences()) names.push_back(plain(s.name));
        return names;
    }

    /// Types the text into the next prompt and closes it; its message is kept.
    void answerPrompt(const char* text) {
        then([this, text] {
            auto* box = guidrive::findWindow<WInputBox>(*manager.root());
            ASSERT_NE(box, nullptr) << "no prompt";
            prompts.push_back(shownText(box->promptText()));
            // The entry takes the keys as the box opens, with its text selected: the typing replaces it.
            auto* entry = dynamic_cast<WEditBox*>(box->entryBox());
            ASSERT_NE(entry, nullptr);
            ASSERT_TRUE(entry->isEditing()) << "the entry does not take the keys as the box opens";
            // An empty answer: the selected text rubbed out.
            if (*text == '\0') driver.pressKey(platform::vk::kBack);
            driver.type(text);
            driver.pressKey(platform::vk::kReturn);
        });
    }
    /// Presses the button of the next message box (1 is the first).
    void pressButton(std::int32_t button) {
        then([this, button] {
            auto* box = guidrive::findWindow<WMessageBox>(*manager.root());
            ASSERT_NE(box, nullptr) << "no message box";
            boxTitles.push_back(plain(box->titleText()->text()));
            clickBoxButton(*box, button);
        });
    }
    /// Closes the next error boxes, keeping their texts and the messages they
    /// logged. Each step waits for its box: progress screens run frames first.
    void closeErrorBoxes(int count) {
        for (int i = 0; i < count; ++i) then([this] { closeErrorBoxStep(); });
    }
    void closeErrorBoxStep() {
        auto* box = guidrive::findWindow<WMessageBox>(*manager.root());
        if (box == nullptr) {
            loop.script.push_front([this] { closeErrorBoxStep(); });
            return;
        }
        EXPECT_EQ(plain(box->titleText()->text()), "Error");
        shownErrors.push_back(shownText(box->messageText()));
        const std::string line = warnings.lines().empty() ? std::string() : warnings.lines().back();
        std::string message = line.substr(line.find("warning: ") + 9);
        if (!message.empty() && message.back() == '\n') message.pop_back();
        errors.push_back(message);
        clickBoxButton(*box, 1);
    }
    /// Clicks the box's button (1 is the first).
    void clickBoxButton(WMessageBox& box, std::int32_t button) {
        ASSERT_GE(button, 1);
        ASSERT_LE(static_cast<std::size_t>(button), box.buttons().size());
        EXPECT_TRUE(driver.click(*box.buttons()[static_cast<std::size_t>(button - 1)]))
            << "the button lies under another window";
    }

    testsupport::TempDrive drive{'F'};
    testsupport::WarningCapture warnings;
    guidrive::ScreenDriver driver{manager};
    WSpriteEditor* editor = nullptr;
    std::vector<std::string> prompts;
    std::vector<std::string> boxTitles;
    std::vector<std::string> errors;
    /// The error boxes' texts as laid out.
    std::vector<std::string> shownErrors;
};

}  // namespace spritecommands

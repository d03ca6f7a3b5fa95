#pragma once
// The entity editor on a headless screen over the starter data (read through
// the search path) and a temporary drive C for everything it writes; file
// dialogs, message boxes and error boxes are answered by scripted steps.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/DialogFixture.h"
#include "game/core/GameData.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/gui/widgets/WToolBar.h"
#include "game/world/World.h"
#include "platform/window/Window.h"
#include "sprite/entity_editor/WEntityEditor.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"
#include "tests/support/gui/ScreenDriver.h"

namespace entityeditortest {

inline std::string plain(const String& s) { return std::string(s.c_str(), s.length()); }

inline std::string starterBytes(const std::string& relative) {
    std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class EntityEditorTest : public dialogtest::DialogTest {
protected:
    EntityEditorTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        // The editor's smallest screen: its dialogs' buttons are clicked only where they show.
        manager.closeDisplay();
        EXPECT_TRUE(display->setMode(800, 600, 0));
        EXPECT_TRUE(manager.openDisplay(display.get()));
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
        gameData().load();
        previousWorld_ = theWorld;
        theWorld = new World();
        theWorld->reset();
        WEntityEditor::showSprite = true;
        editor = openEntityEditor(manager.root(), [this] { ++leaves; });
    }
    ~EntityEditorTest() override {
        EXPECT_TRUE(loop.script.empty()) << "a scripted answer found no dialog";
        manager.flushDeletes();
        while (WWindow* child = manager.root()->firstChild()) delete child;
        delete theWorld;
        theWorld = previousWorld_;
        gameData().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    /// Types the path into the name box of the next file dialog and takes it
    /// with Enter, as a person does; its title is kept.
    void choosePath(const std::string& path) {
        then([this, path] {
            auto* dialog = guidrive::findWindow<WFileDialog>(*manager.root());
            ASSERT_NE(dialog, nullptr) << "no file dialog";
            dialogTitles.push_back(plain(dialog->titleText()->text()));
            // A click in the box selects what it holds: the typing replaces it.
            ASSERT_TRUE(driver.click(*dialog->nameBox())) << "the name box lies under another window";
            driver.type(path);
            driver.pressKey(platform::vk::kReturn);
        });
    }
    void cancelFileDialog() {
        then([this] {
            auto* dialog = guidrive::findWindow<WFileDialog>(*manager.root());
            ASSERT_NE(dialog, nullptr) << "no file dialog";
            dialogTitles.push_back(plain(dialog->titleText()->text()));
            EXPECT_TRUE(driver.click(*dialog->cancelButton())) << "Cancel lies under another window";
        });
    }
    /// Clicks the button of the next message box (1 is the first) and keeps its text.
    void pressButton(std::int32_t button) {
        then([this, button] {
            auto* box = guidrive::findWindow<WMessageBox>(*manager.root());
            ASSERT_NE(box, nullptr) << "no message box";
            std::string shown;
            for (const MarkupLine& line : box->messageText()->markup().lines()) shown += plain(line.text);
            // The box centres its text with a markup tag.
            if (shown.rfind("<Jc>", 0) == 0) shown.erase(0, 4);
            boxTexts.push_back(shown);
            ASSERT_GE(button, 1);
            ASSERT_LE(static_cast<std::size_t>(button), box->buttons().size()) << shown;
            EXPECT_TRUE(driver.click(*box->buttons()[static_cast<std::size_t>(button - 1)]))
                << "the button lies under another window: " << shown;
        });
    }
    /// The rows the toolbar shows now, by label and text value.
    std::vector<std::string> rowLabels() const {
        std::vector<std::string> labels;
        for (const ToolBarParam& row : editor->toolBar()->params()) labels.push_back(plain(row.label));
        return labels;
    }
    /// The index of the first row with the label; -1 when none.
    std::int32_t rowOf(const char* label) const {
        const auto& rows = editor->toolBar()->params();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].label == label) return static_cast<std::int32_t>(i);
        return -1;
    }
    /// Changes the row as the toolbar would after the user edited it.
    void changeRow(std::int32_t index, const ToolBarParam& value) {
        ToolBarParamChangedEvent event(editor->toolBar(), index, value);
        editor->onPropertyChanged(&event);
        while (eventManager()._flushEvents()) {
        }
    }
    /// Clicks a control of the toolbar, its wheel turned to it first.
    void clickInToolBar(WWindow& control) {
        const Point wheelAt = guidrive::centreOnScreen(*editor->toolBar());
        for (int turns = 0; !driver.click(control); ++turns) {
            ASSERT_LT(turns, 60) << "the control cannot be brought under the pointer";
            driver.turnWheel(wheelAt, control.screenOrigin().y > wheelAt.y ? -1 : 1);
            while (eventManager()._flushEvents()) {
            }
        }
        while (eventManager()._flushEvents()) {
        }
    }
    /// Types the text into the row's box, as a person does: a click in the
    /// box (the toolbar's wheel turned to it first), the text, Enter.
    void changeText(const char* label, const char* text) {
        const std::int32_t index = rowOf(label);
        ASSERT_GE(index, 0) << label;
        auto* box = dynamic_cast<WEditBox*>(editor->toolBar()->params()[static_cast<std::size_t>(index)].editor);
        ASSERT_NE(box, nullptr) << label << " has no text box";
        // A row in a closed group shows once its heading is opened, the outermost first.
        for (;;) {
            WPopupFrame* closed = nullptr;
            for (WWindow* holder = box->parent(); holder != nullptr; holder = holder->parent())
                if (auto* group = dynamic_cast<WPopupFrame*>(holder); group != nullptr && group->isCollapsed())
                    closed = group;
            if (closed == nullptr) break;
            ASSERT_NE(closed->expandButton(), nullptr);
            clickInToolBar(*closed->expandButton());
            if (testing::Test::HasFatalFailure()) return;
        }
        clickInToolBar(*box);
        if (testing::Test::HasFatalFailure()) return;
        driver.type(text);
        driver.pressKey(platform::vk::kReturn);
        while (eventManager()._flushEvents()) {
        }
    }

    testsupport::TempDrive drive{'C'};
    testsupport::WarningCapture warnings;
    guidrive::ScreenDriver driver{manager};
    WEntityEditor* editor = nullptr;
    int leaves = 0;
    std::vector<std::string> dialogTitles;
    std::vector<std::string> boxTexts;

private:
    Dictionary::FileOpener previousOpener_;
    World* previousWorld_ = nullptr;
};

}  // namespace entityeditortest

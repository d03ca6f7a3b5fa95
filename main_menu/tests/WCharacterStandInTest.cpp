// The character window's stand-in as the player uses it: its button runs the
// perk chooser for the unit and the line under it names the chosen perk.
#include <gtest/gtest.h>

#include <string>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELText.h"
#include "common/tests/WidgetFixture.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/tests/DialogFixture.h"
#include "game/core/GameData.h"
#include "game/core/tests/RulesFixture.h"
#include "game/gui/pick/WPickList.h"
#include "main_menu/WCharacterStandIn.h"
#include "tests/support/MemoryFiles.h"

namespace {

using dialogtest::DialogTest;
using widgettest::solidZar;

// Each test starts with fresh file and image managers, and every image comes from `files`, so
// nothing is read from disk. The constructor also fills in the texts and the unit that the cases
// look for.
class CharacterStandInTest : public DialogTest {
protected:
    CharacterStandInTest() {
        // The managers and the language tables are global, so they are reset here as well as in
        // the destructor. State left by an earlier test in the same process would otherwise leak
        // in.
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().setFileOpener(files.opener());
        files.set("gui/back/Perks.zar", solidZar(Point(620, 220), Color(40, 40, 40, 255)));
        // Registers 22 button images, variants 0 to 10 in both sizes, for example
        // gui/btn/med/10.zar.
        for (const char* size : {"small", "med"})
            for (int v = 0; v < 11; ++v)
                files.set(std::string("gui/btn/") + size + "/" + std::to_string(v) + ".zar",
                          solidZar(Point(120, 20), Color(0, 0, 90, 255)));
        Language::resetForTests();
        Language::interfaceTexts.insert(String("char_pickPerk"), String("Choose a perk"));
        Language::gameTexts.insert(String("name_headStart"), String("Head Start"));
        unit = rulestest::Character::create();
        unit->level = 1;
    }
    ~CharacterStandInTest() override {
        Language::resetForTests();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    // Looks at the direct children only and returns the first button in child order, or null if
    // there is none.
    static WQELButton* pickButton(WWindow& window) {
        for (WWindow* child = window.firstChild(); child != nullptr; child = child->next())
            if (auto* button = dynamic_cast<WQELButton*>(child)) return button;
        return nullptr;
    }

    testsupport::MemoryFiles files;
    // Members are destroyed in reverse order, so the rule tables go before the world.
    worldtest::ScopedWorld world;
    rulestest::ScopedRuleTables tables;
    rulestest::Character* unit = nullptr;
};

TEST_F(CharacterStandInTest, theButtonRunsThePerkChooserForTheUnitAndTheLineNamesTheChosenPerk) {
    struct Case {
        const char* name;
        bool unitThere;
        std::uint8_t key;
        bool chooser;
        const char* line;
    };
    // At level 1 the only perk open is the instant level.
    const Case cases[] = {{"escape", true, WPickList::kEscapeKey, true, ""},
                          {"return", true, WPickList::kReturnKey, true, "Head Start"},
                          {"no unit", false, WPickList::kReturnKey, false, ""}};
    WWindow board(&manager, Rect(0, 0, 640, 480));
    for (const Case& c : cases) {
        ASSERT_NE(unit, nullptr);
        auto* standIn = new WCharacterStandIn(&board, c.unitThere ? unit->getHandle() : EntityHandle(), 2);
        bool chooserRan = false;
        std::string line;
        // The steps are queued before execute() because the test gets control back only when the
        // window has closed. They capture locals by reference, which is sound since those outlive
        // the execute() call.
        then([&] { click(pickButton(*standIn)); });
        then([&] {
            // Without a unit the top modal window is not a WPickPerk, the cast gives null and no
            // key is sent.
            auto* chooser = dynamic_cast<WPickPerk*>(manager.topModal());
            chooserRan = chooser != nullptr && chooser->parent() == &board;
            if (chooserRan) key(c.key);
        });
        then([&] {
            line = standIn->choiceLine()->text().c_str();
            standIn->close(0);
        });
        standIn->execute();
        EXPECT_EQ(chooserRan, c.chooser) << c.name << ": over the window that holds the stand-in";
        EXPECT_EQ(line, c.line) << c.name;
        manager.flushDeletes();
    }
}

}  // namespace

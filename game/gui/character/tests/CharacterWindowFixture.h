#pragma once
// The character window over the headless window manager: the rule tables, a
// World with one actor to edit, the window's pictures as solid fills in
// memory, and the texts it shows.

#include <gtest/gtest.h>

#include <string>

#include "common/Language.h"
#include "common/WQELListBox.h"
#include "common/WQELMessageBox.h"
#include "common/tests/WidgetFixture.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/DialogFixture.h"
#include "game/core/CharacterSheet.h"
#include "game/core/GameData.h"
#include "game/core/tests/RulesFixture.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/pick/WPickList.h"
#include "tests/support/MemoryFiles.h"

namespace charactertest {

inline const Color kReviewColour(20, 60, 100, 255);
inline const Color kCreateColour(100, 60, 20, 255);

class CharacterWindowTest : public dialogtest::DialogTest {
protected:
    CharacterWindowTest() {
        using widgettest::solidZar;
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().setFileOpener(files.opener());
        files.set("gui/back/Perks.zar", solidZar(Point(620, 220), Color(40, 40, 40, 255)));
        files.set("gui/back/CharReview.zar", solidZar(Point(800, 472), kReviewColour));
        files.set("gui/back/CharCreate.zar", solidZar(Point(800, 472), kCreateColour));
        files.set("gui/back/Char_filler.zar", solidZar(Point(800, 128), Color(0, 0, 0, 255)));
        files.set("gui/back/CharRightFill.zar", solidZar(Point(200, 472), Color(0, 0, 0, 255)));
        for (const char* size : {"small", "med"})
            for (int v = 0; v < 11; ++v)
                files.set(std::string("gui/btn/") + size + "/" + std::to_string(v) + ".zar",
                          solidZar(Point(120, 20), Color(0, 0, 90, 255)));
        for (const char* button : {"splus_up", "splus_dn", "sminus_up", "sminus_dn"})
            files.set(std::string("gui/btn/") + button + ".zar", solidZar(Point(14, 11), Color(200, 200, 0, 255)));
        files.set("gui/btn/tag_up.zar", solidZar(Point(11, 9), Color(0, 90, 0, 255)));
        files.set("gui/btn/tag_dn.zar", solidZar(Point(11, 9), Color(0, 200, 0, 255)));
        files.set("gui/btn/sk_slider.zar", solidZar(Point(40, 28), Color(90, 90, 90, 255)));
        Language::resetForTests();
        for (const char* key :
             {"char_nameerror", "char_tagsused", "char_statsused", "char_statsrange", "char_invalid", "char_pickPerk",
              "char_pickTrait", "char_loseTrait", "char_pickTag", "char_pickRace", "genericGui_done",
              "genericGui_cancel", "genericGui_save", "char_tagserr", "char_traitserr"})
            Language::interfaceTexts.insert(String(key), String("shown:") + key);
        manager.setSize(Point(800, 600));
    }
    ~CharacterWindowTest() override {
        Language::resetForTests();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    /// An actor of the race made by the creation rules, with the record's
    /// stats and no other change.
    Actor* makeActor(const char* race = "QEL") {
        Actor* actor = Actor::createRegistered();
        EXPECT_NE(actor, nullptr);
        if (actor == nullptr) return nullptr;
        actor->itemType = String(race);
        CharacterSheet fresh;
        fresh.resetForCreation(String(race));
        fresh.recalculate();
        actor->setAttributes(fresh.base);
        actor->status.hitPoints = 10;
        return actor;
    }

    /// Sets the actor at the level with the perks to take.
    static void raise(Actor* actor, std::int32_t level, std::int32_t perks) {
        Attributes base = actor->getBaseAttributes();
        base.traits[Traits::Experience] = experienceForLevel(level);
        base.traits[Traits::PerksToTake] = perks;
        actor->setAttributes(base);
    }

    /// The text of the top modal message box; empty when the top is no message box.
    std::string topMessage() {
        auto* box = dynamic_cast<WQELMessageBox*>(manager.topModal());
        if (box == nullptr) return std::string();
        std::string text;
        for (WWindow* child = box->firstChild(); child != nullptr; child = child->next()) {
            if (auto* list = dynamic_cast<WTextList*>(child)) {
                for (const MarkupLine& line : list->markup().lines()) text += line.text.c_str();
            }
        }
        // The box centres its text with a leading markup tag.
        return text.rfind("<Jc>", 0) == 0 ? text.substr(4) : text;
    }

    /// A click on the widget after the pointer has been away, as a player's
    /// second press on a window opened where the last one closed.
    void press(WWindow* widget) {
        MouseMoveEvent away(799, 599, 0, 0);
        manager.evtMouseMove(&away);
        click(widget);
    }

    /// Selects the row of the key in the top pick list and confirms it; false when there is none.
    bool choose(const char* chosenKey) {
        auto* list = dynamic_cast<WPickList*>(manager.topModal());
        if (list == nullptr) return false;
        for (std::int32_t i = 0; list->choices->itemAt(i) != nullptr; ++i) {
            if (list->choices->itemAt(i)->name == chosenKey) {
                list->choices->selectIndex(i, true);
                key(WPickList::kReturnKey);
                return true;
            }
        }
        return false;
    }

    testsupport::MemoryFiles files;
    worldtest::ScopedWorld world;
    rulestest::ScopedRuleTables tables;
};

}  // namespace charactertest

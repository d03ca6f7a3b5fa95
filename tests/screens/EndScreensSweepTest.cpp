// The screens at a game's ends, at each screen size, reached as a player
// reaches them on the starter data: the victory screen after the first
// tutorial is won (the squad walked into its goal), left with a key for the
// tutorial menu; the disc prompt of an install that left its missions on the
// discs, for a tutorial and for a campaign's place, answered with Cancel,
// which leaves the player at a menu; and the wrist computer's list of the
// campaign's places, a place done among them, in a camp of the player's own
// making added to the starter campaign: the page lists the places only in a
// base or in an encounter without objectives, and the starter campaign has
// no base while its landscapes bring an objective.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/WCDScreen.h"
#include "common/WQELMessageBox.h"
#include "data/generators/art/SkirmishArt.h"
#include "data/generators/campaigns/CampaignMissions.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WKavdexScreen.h"
#include "game/gui/screens/WTutor.h"
#include "game/world/World.h"
#include "main_menu/WEndScreen.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WSingleMain.h"
#include "main_menu/tests/RunWorld.h"
#include "platform/window/Window.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

/// The first tutorial on the tutorial menu.
constexpr const char* kFirstTutorial = "Moving Out";
/// The middle of the first tutorial's goal, on its ground.
const Vector3 kFirstTutorialGoal(25.0f, static_cast<float>(skirmishart::kGroundHeight) * 0.25f, 25.0f);

class EndScreensSweep : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {};

/// From the title menu over the single player menu to the tutorial menu,
/// where the first tutorial is started.
void startTheFirstTutorial(sweep::Reach& reach) {
    sweep::waitForTheTitleMenu(reach.script, reach.root);
    reach.click("title menu", "Single Player");
    WWindow& root = reach.root;
    reach.script.waitFor("the single player menu", [&root] { return findWindow<WSingleMain>(root) != nullptr; });
    reach.script.settle(5);
    reach.click("single player menu", "Tutorials");
    reach.script.waitFor("the tutorial menu", [&root] { return findWindow<WTutMain>(root) != nullptr; });
    reach.script.settle(5);
    reach.click("tutorial menu", kFirstTutorial);
}

/// Clicks the first control showing one of the texts, a try every ten frames,
/// until the window it belongs to has gone.
void closeBy(ScriptWindow& script, ScreenDriver& driver, const std::string& what, std::function<bool()> shown,
             std::vector<std::string> controls) {
    auto frames = std::make_shared<int>(0);
    script.waitFor(
        what + " closed by its own button",
        [&driver, frames, shown = std::move(shown), controls = std::move(controls)] {
            if (!shown()) return true;
            if (++*frames % 10 == 1)
                for (const std::string& control : controls)
                    if (driver.click(control)) break;
            return false;
        },
        120);
}

/// The lines a box's message shows, run together.
std::string shownLines(WWindow& box) {
    std::string text;
    for (WWindow* child = box.firstChild(); child != nullptr; child = child->next())
        if (auto* lines = dynamic_cast<WTextList*>(child))
            for (const MarkupLine& line : lines->markup().lines()) text += line.text.c_str();
    return text;
}

TEST_P(EndScreensSweep, theVictoryScreenOfAWonTutorialPassesTheLayoutCheckAndAKeyLeavesItForTheTutorialMenu) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    bool leftForTheMenu = false, pointerBack = false;
    const std::string failure = sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver,
                                                            WWindowManager& windows) {
        WWindow& root = windows;
        sweep::Reach reach{script, driver, findings, root, at};
        startTheFirstTutorial(reach);
        sweep::waitForTheSquad(script, 2000);
        // The lesson's hint comes first, as the game starts: read and put away.
        script.waitFor(
            "the lesson's hint", [&root] { return findWindow<WTutor>(root) != nullptr; }, 600);
        script.settle(5);
        closeBy(script, driver, "the lesson's hint", [&root] { return findWindow<WTutor>(root) != nullptr; },
                {"~Done", "Done"});
        // The whole squad sent into the goal, clicked again while it stands.
        script.then([&driver] { driver.pressKey('A'); });
        sweep::glideTo(script, kFirstTutorialGoal);
        auto frames = std::make_shared<int>(0);
        script.waitFor(
            "the victory screen",
            [&driver, &root, frames] {
                if (findWindow<WEndScreen>(root) != nullptr) return true;
                if (WGameMain::current() != nullptr && theWorld != nullptr && ++*frames % 200 == 1)
                    driver.clickAt(sweep::screenPointOf(kFirstTutorialGoal));
                return false;
            },
            4000);
        script.settle(10);
        script.then([&findings, &root, at] { findings.check("victory screen after the first tutorial" + at, root); });
        // Any key leaves it once it takes input, a moment after it shows.
        script.waitFor("the victory screen to take input", [&root] {
            WEndScreen* end = findWindow<WEndScreen>(root);
            return end == nullptr || end->inputEnabled();
        });
        guidrive::leaveScreen(
            script, "victory screen" + at,
            [&driver] {
                driver.pressKey(platform::vk::kSpace, ' ');
                return true;
            },
            [&root] { return findWindow<WEndScreen>(root) == nullptr; });
        script.waitFor("the tutorial menu again", [&windows, &root, &leftForTheMenu, &pointerBack] {
            pointerBack = windows.cursorVisible();
            return leftForTheMenu = findWindow<WTutMain>(root) != nullptr;
        });
    });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_TRUE(leftForTheMenu) << "the victory screen gave way to the tutorial menu";
    EXPECT_TRUE(pointerBack) << "with the pointer shown on it";
    sweep::report(findings);
}

/// A mission a medium install left on its first disc, started as a player
/// starts it, and the screen a cancelled prompt leaves the player at.
struct DiscCase {
    const char* name;
    /// The mission's key in the disc table.
    const char* mission;
    std::function<void(sweep::Reach&)> start;
    const char* leftAt;
    std::function<bool(WWindow& root)> isLeftThere;
};

const DiscCase kDiscCases[] = {
    {"tutorial", "tut1", startTheFirstTutorial, "the tutorial menu",
     [](WWindow& root) { return findWindow<WTutMain>(root) != nullptr; }},
    // A place of a campaign loaded from the title menu: a cancelled prompt ends the campaign.
    {"campaignPlace", "outpost",
     [](sweep::Reach& reach) {
         Findings& findings = reach.findings;
         WWindow& root = reach.root;
         reach.script.then([&findings] {
             if (!sweep::writeStarterCampaignSave(String("/c:/at the outpost.sav")))
                 findings.missed("world map", "the starter campaign could not be saved");
         });
         sweep::openLoadScreen(reach.script, reach.driver, findings, root);
         sweep::loadTheCampaignSave(reach.script, reach.driver, findings, root);
         sweep::clickThePartyUntil(reach.script, reach.driver, root, "the outpost's disc asked for",
                                   [&root] { return findWindow<WCDScreen>(root) != nullptr; });
     },
     "the title menu", [](WWindow& root) { return findWindow<WMainMenu>(root) != nullptr; }},
};

class DiscPromptSweep : public sweep::SweepFixture, public testing::WithParamInterface<sweep::CaseAndSize> {};

TEST_P(DiscPromptSweep, theDiscPromptAskedOnceAndAgainPassesTheLayoutCheckAndItsCancelLeavesTheGameForAScreen) {
    const DiscCase& c = kDiscCases[std::get<0>(GetParam())];
    const ScreenSize size = std::get<1>(GetParam());
    const std::string at = std::string(" for the ") + c.name + " at " + sweep::sizeName(size);
    // What a medium install leaves in its data folder: the discs' place,
    // where no disc is in, and the disc of each mission.
    std::filesystem::create_directories(drive.path() / "cdrom");
    drive.write("core/cd.cfg",
                "cdPath = \"" + (drive.path() / "cdrom").string() + "\"\r\ninstallType = \"medium\"\r\n");
    drive.write("core/campaigns/mission_to_cd.txt", std::string(c.mission) + " = \"1\"\r\n");
    Findings findings;
    bool promptShown = false, askedAgain = false, leftThere = false;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::Reach reach{script, driver, findings, root, at};
            c.start(reach);
            script.waitFor("the disc prompt",
                           [&root, &promptShown] { return promptShown = findWindow<WCDScreen>(root) != nullptr; });
            script.settle(5);
            script.then([&findings, &root, at] { findings.check("disc prompt" + at, root); });
            // OK with no disc in: asked again, the wrong disc said above (the longest text it shows).
            script.then([&driver, &findings] {
                if (!driver.click("OK")) findings.missed("disc prompt", "its OK takes no click");
            });
            script.waitFor("the disc prompt again, saying the disc is not the one", [&root, &askedAgain] {
                auto* box = findWindow<WQELMessageBox>(root);
                return askedAgain = box != nullptr && findWindow<WCDScreen>(root) != nullptr &&
                                    shownLines(*box).find("That is not the disc asked for.") != std::string::npos;
            });
            script.settle(5);
            script.then([&findings, &root, at] { findings.check("disc prompt, asked again" + at, root); });
            closeBy(script, driver, "the disc prompt", [&root] { return findWindow<WCDScreen>(root) != nullptr; },
                    {"~Cancel", "Cancel"});
            script.waitFor(std::string("back at ") + c.leftAt, [&root, &leftThere, &c] {
                return leftThere = c.isLeftThere(root) && WGameMain::current() == nullptr;
            });
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_TRUE(promptShown) << "the mission asks for its disc";
    EXPECT_TRUE(askedAgain) << "OK without the disc asks again";
    EXPECT_TRUE(leftThere) << "cancelled, the player is at " << c.leftAt << ", the program running";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiscPromptSweep, sweep::casesAtBothSizes(kDiscCases),
                         sweep::caseAndSizeName(kDiscCases));

/// Where the player's camp stands on the world map: open land west of the river.
constexpr std::int32_t kCampX = 300;
constexpr std::int32_t kCampY = 380;
constexpr const char* kCampMission = "campaigns/missions/camp.mis";

/// A camp of the player's own, as the level editor makes one: the starter
/// fields marked as the squad's base, written where the data folders find it.
bool writeCampMission(const std::filesystem::path& dataFolder) {
    std::string bytes;
    {
        const menutest::RunWorld making;
        if (!campaignmissiongen::fillLandscape(*theWorld, 0)) return false;
        theWorld->isBunker = 1;
        bytes = skirmishgen::starterMissionBytes(*theWorld);
    }
    const std::filesystem::path file = dataFolder / kCampMission;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty();
}

/// The starter campaign with the camp added as a place of its own, the party in it.
void addTheCamp(Campaign& campaign) {
    CoreMission camp;
    camp.name = "qel_camp";
    camp.locX = kCampX;
    camp.locY = kCampY;
    camp.missionFile = kCampMission;
    camp.state = CoreMission::UnCovered;
    camp.isBunker = true;
    campaign.coreMissions.push_back(camp);
    campaign.partyX = static_cast<float>(kCampX);
    campaign.partyY = static_cast<float>(kCampY);
}

TEST_P(EndScreensSweep, theWristComputersListOfPlacesWithOneDonePassesTheLayoutCheckAndItsOffLeavesIt) {
    const ScreenSize size = GetParam();
    const std::string at = " at " + sweep::sizeName(size);
    Findings findings;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            script.then([this, &findings] {
                if (!writeCampMission(drive.path() / "core") ||
                    !sweep::writeStarterCampaignSave(String("/c:/at the camp.sav"), addTheCamp))
                    findings.missed("world map", "the campaign with the camp could not be saved");
            });
            sweep::openLoadScreen(script, driver, findings, root);
            sweep::loadTheCampaignSave(script, driver, findings, root);
            sweep::enterFromTheWorldMap(script, driver, root, "the camp", [] { return theWorld->isBunker != 0; });
            script.settle(20);
            // In the camp the wrist computer's briefings list the campaign's places.
            script.then([&driver, &root] {
                if (findWindow<WKavdexScreen>(root) == nullptr) driver.pressKey('D');
            });
            script.waitFor("the wrist computer", [&root] { return findWindow<WKavdexScreen>(root) != nullptr; });
            script.settle(5);
            script.then([&driver, &findings] {
                if (!driver.click("Briefings")) findings.missed("wrist computer", "its Briefings takes no click");
            });
            script.settle(5);
            script.then([&findings, &root, at] {
                if (findWindow<WCompleteItem>(root) == nullptr)
                    findings.missed("wrist computer", "its briefings list no place done");
                findings.check("wrist computer, the campaign's places, one done" + at, root);
            });
            closeBy(script, driver, "the wrist computer",
                    [&root] { return findWindow<WKavdexScreen>(root) != nullptr; }, {"Off"});
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EndScreensSweep, sweep::bothSizes(), sweep::sizeTestName);

}  // namespace

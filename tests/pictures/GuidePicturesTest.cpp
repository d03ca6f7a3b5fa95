// The guides' pictures (docs/pictures) are what the program shows now: each is
// made again here, headless at 800 x 600 on the starter data, as a person
// walks to its screen, and compared pixel for pixel with the file. A change
// that alters what a picture shows fails here until the picture is made again
// (scripts/screenshots, which runs this program with QEL_WRITE_PICTURES set to
// the folder to write them into).
//
// The program's clock is stepped by its own readings, not the wall's, the
// world map's calendar is fixed, and so is the build date the title menu
// shows: every build draws the same frames on every machine, at every speed
// and on every day.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "campaign/world_map/WWorldWindow.h"
#include "common/AppTexts.h"
#include "editor/WEditorMain.h"
#include "engine/time/Clock.h"
#include "game/gui/screens/WTutor.h"
#include "game/gui/setup/WGameSetup.h"
#include "platform/gfx/Presenter.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "std_app/StandardApplication.h"
#include "tests/pictures/PngFile.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidepictures::RgbPicture;
using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;

constexpr sweep::ScreenSize kScreen{800, 600};

/// Where the pointer rests while a picture is taken: the screen's last pixel,
/// over no control, so no help box opens and nothing shows hovered.
const Point kPointerAside(799, 599);

/// The build date the pictures show, in the compiler's form.
constexpr const char* kPicturesBuildDate = "Dec 17 2026";

/// Walks from the program's start to the picture's screen.
using Walk = std::function<void(ScriptWindow& script, ScreenDriver& driver, WWindow& root, sweep::Findings& findings)>;

struct Shot {
    const char* name;  ///< the file under docs/pictures, without ".png"
    std::vector<const char*> arguments;
    Walk walk;
};

void toTheTitleMenu(ScriptWindow& script, ScreenDriver&, WWindow& root, sweep::Findings&) {
    sweep::waitForTheTitleMenu(script, root);
}

void toTheLobby(ScriptWindow& script, ScreenDriver& driver, WWindow& root, sweep::Findings&) {
    sweep::waitForTheTitleMenu(script, root);
    script.then([&driver] { driver.pressKey(static_cast<std::uint8_t>(platform::vk::kF1 + 9)); });
    script.waitFor("F10 to open a local game's lobby", [&root] { return findWindow<WGameSetup>(root) != nullptr; });
}

void toTheLevelEditor(ScriptWindow& script, ScreenDriver& driver, WWindow& root, sweep::Findings& findings) {
    sweep::waitForTheTitleMenu(script, root);
    script.then([&driver, &findings] {
        if (!driver.click("Level Editor")) findings.missed("title menu", "its Level Editor takes no click");
    });
    script.waitFor(
        "the level editor", [&root] { return findWindow<WEditorMain>(root) != nullptr; }, 600);
}

/// The first tutorial with its greeting hint read and put away by Return.
void toTheFirstTutorial(ScriptWindow& script, ScreenDriver& driver, WWindow& root, sweep::Findings&) {
    sweep::waitForTheGameAndItsSquad(script);
    script.waitFor(
        "the lesson's hint", [&root] { return findWindow<WTutor>(root) != nullptr; }, 600);
    script.settle(5);
    script.then([&driver] { driver.pressKey(platform::vk::kReturn); });
    script.waitFor("Return to put the hint away", [&root] { return findWindow<WTutor>(root) == nullptr; });
}

void toTheWorldMap(ScriptWindow& script, ScreenDriver& driver, WWindow& root, sweep::Findings& findings) {
    sweep::openTheStarterWorldMap(script, driver, findings, root);
}

const Shot kShots[] = {
    {"title-menu", {}, toTheTitleMenu},
    {"lobby", {}, toTheLobby},
    {"level-editor", {}, toTheLevelEditor},
    {"mission", {"-mission", "campaigns/missions/tutorials/tut1.mis"}, toTheFirstTutorial},
    {"world-map", {}, toTheWorldMap},
};

/// The picture the headless window shows now.
RgbPicture shownPicture(WWindowManager& windows) {
    RgbPicture picture;
    platform::HeadlessWindow* native = guidrive::headlessWindowOf(windows);
    if (native == nullptr) return picture;
    picture.width = native->screenWidth();
    picture.height = native->screenHeight();
    picture.pixels.reserve(native->screen().size());
    for (const std::uint32_t pixel : native->screen()) picture.pixels.push_back(pixel & 0xFFFFFF);
    return picture;
}

/// A clock that moves a millisecond at each reading: as many readings, as many
/// milliseconds, whatever the machine's speed.
class SteppedClock {
public:
    SteppedClock() {
        platform::setTickSource([now = std::make_shared<std::uint32_t>(1000)] { return (*now)++; });
        WWorldWindow::setCalendarClockForTests([] { return std::int64_t{1'700'000'000}; });
    }
    ~SteppedClock() {
        platform::setTickSource(nullptr);
        WWorldWindow::setCalendarClockForTests(nullptr);
        resetClockForTests();
    }
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;
};

/// What differs between the file and the picture made now; empty when nothing does.
std::string difference(const RgbPicture& file, const RgbPicture& now) {
    if (file.width != now.width || file.height != now.height)
        return "it is " + std::to_string(file.width) + " x " + std::to_string(file.height) + ", the screen " +
               std::to_string(now.width) + " x " + std::to_string(now.height);
    std::size_t differing = 0;
    std::int32_t left = now.width, top = now.height, right = -1, bottom = -1;
    for (std::int32_t y = 0; y < now.height; ++y) {
        for (std::int32_t x = 0; x < now.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(now.width) +
                                  static_cast<std::size_t>(x);
            if (file.pixels[i] == now.pixels[i]) continue;
            ++differing;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " pixels differ, within x " + std::to_string(left) + ".." +
           std::to_string(right) + ", y " + std::to_string(top) + ".." + std::to_string(bottom);
}

class GuidePictures : public sweep::SweepFixture, public testing::WithParamInterface<std::size_t> {
protected:
    // What the user starts with: the starter data alone, no data folder in the working folder.
    GuidePictures() { std::filesystem::remove_all(drive.path() / "core"); }
};

TEST_P(GuidePictures, eachPictureShowsWhatTheProgramShowsNow) {
    const Shot& shot = kShots[GetParam()];
    RgbPicture made;
    sweep::Findings findings;
    std::string failure;
    {
        const SteppedClock clock;
        failure = sweep::runProgram(
            kScreen,
            [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
                WWindow& root = windows;
                // Set before the title menu is made, which writes it under the version.
                appBuildDate = buildDateText(kPicturesBuildDate);
                shot.walk(script, driver, root, findings);
                script.then([&driver] { driver.moveTo(kPointerAside); });
                // Long enough for openings to finish and a hovered look to fade.
                script.settle(60);
                script.then([&windows, &made] {
                    platform::gfx::presentScreenChanges();
                    made = shownPicture(windows);
                });
            },
            shot.arguments);
    }
    ASSERT_EQ(failure, "") << shot.name;
    ASSERT_EQ(findings.misses, "") << shot.name;
    ASSERT_EQ(made.width, kScreen.width);
    ASSERT_EQ(made.height, kScreen.height);

    const std::string file = std::string(QEL_GUIDE_PICTURES) + "/" + shot.name + ".png";
    if (const char* folder = std::getenv("QEL_WRITE_PICTURES")) {
        const std::string written = std::string(folder) + "/" + shot.name + ".png";
        ASSERT_TRUE(guidepictures::writePng(written, made)) << "could not write " << written;
        std::printf("wrote %s\n", written.c_str());
        return;
    }
    RgbPicture onDisk;
    std::string error;
    ASSERT_TRUE(guidepictures::readPng(file, onDisk, error)) << file << ": " << error;
    EXPECT_EQ(difference(onDisk, made), "")
        << file << " is not what the program shows now: make the pictures again with scripts/screenshots";
}

INSTANTIATE_TEST_SUITE_P(Docs, GuidePictures, testing::Range<std::size_t>(0, std::size(kShots)),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             std::string name = kShots[info.param].name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace

#pragma once
// What the sweep's tests share: the program run headless on the starter data
// at one screen size with a script on its GUI root, and the findings of the
// layout check on each screen the script opens, faults already known to the
// sweep listed apart (printed, never hidden) from new ones.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/Options.h"
#include "engine/gui/WWindowManager.h"
#include "engine/math/Vector3.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/gui/LayoutCheck.h"
#include "tests/support/gui/ScreenDriver.h"

class Campaign;
class Client;
class Entity;
class Font;
class WGameWorld;
class WListBox;
class WPlayerList;
struct Vector3;

namespace sweep {

/// A fresh process state whose interface files are the starter data's own:
/// the fixture's small test font would measure every text too narrow.
class SweepFixture : public apptest::AppFixture {
protected:
    SweepFixture() { std::filesystem::remove_all(drive.path() / "core" / "gui"); }
};

struct ScreenSize {
    int width;
    int height;
};

inline std::string sizeName(const ScreenSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

/// The two sizes every screen is checked at, as a test's parameters: the
/// smallest the program opens (it raises a smaller one), and a larger.
inline testing::internal::ParamGenerator<ScreenSize> bothSizes() {
    return testing::Values(ScreenSize{Options::kSmallestWidth, Options::kSmallestHeight}, ScreenSize{1024, 768});
}

/// A test at one size is named by it.
inline std::string sizeTestName(const testing::TestParamInfo<ScreenSize>& info) { return sizeName(info.param); }

using CaseAndSize = std::tuple<std::size_t, ScreenSize>;

/// Every row of a table of cases, each at both sizes.
template <typename Table>
testing::internal::ParamGenerator<CaseAndSize> casesAtBothSizes(const Table& table) {
    return testing::Combine(testing::Range<std::size_t>(0, std::size(table)), bothSizes());
}

/// A case at a size is named by the row's name and the size.
template <typename Table>
auto caseAndSizeName(const Table& table) {
    return [&table](const testing::TestParamInfo<CaseAndSize>& info) {
        return std::string(table[std::get<0>(info.param)].name) + "_" + sizeName(std::get<1>(info.param));
    };
}

/// A fault the sweep finds and lists instead of failing on: one another
/// change mends. Matched by the screen's name and parts of the path and rule.
struct KnownFault {
    const char* screen;
    const char* path;
    const char* rule;
    const char* why;
};

/// The faults the sweep knows of (KnownFaults.cpp).
const std::vector<KnownFault>& knownFaults();

class Findings {
public:
    /// Runs the check on the tree as it is now, under the screen's name.
    void check(const std::string& screen, WWindow& root, const guicheck::LayoutCheckOptions& options = {});
    /// A screen the script could not reach, and why.
    void missed(const std::string& screen, const std::string& why);

    std::vector<std::string> checked;
    /// "screen: path: rule" lines.
    std::string newFaults;
    std::string knownFound;
    std::string misses;
};

/// What a sweep's script reaches its screens through: clicks that note a
/// miss in the findings instead of stopping the script.
struct Reach {
    guidrive::ScriptWindow& script;
    guidrive::ScreenDriver& driver;
    Findings& findings;
    WWindow& root;
    std::string at;  ///< " at 800x600"

    /// Clicks the control showing the text, noting a miss when none takes the click.
    void click(const std::string& screen, const std::string& text) {
        guidrive::ScreenDriver& d = driver;
        Findings& f = findings;
        script.then([&d, &f, screen, text] {
            if (!d.click(text)) f.missed(screen, "no control \"" + text + "\" takes a click");
        });
    }
    /// Clicks the window the finder gives, noting a miss when there is none or it takes no click.
    void clickFound(const std::string& screen, const std::string& what, std::function<WWindow*()> find) {
        guidrive::ScreenDriver& d = driver;
        Findings& f = findings;
        script.then([&d, &f, screen, what, find = std::move(find)] {
            WWindow* window = find();
            if (window == nullptr || !d.click(*window)) f.missed(screen, what + " takes no click");
        });
    }
};

/// Where the game view draws the point of the world, on the screen.
Point onScreen(WGameWorld& view, const Vector3& point);

/// Steps that bring the game view to the entity the finder gives (as a person
/// scrolls it there), rest the pointer on its body until the view shows it
/// hovered, and click there with the button; a miss in the findings when the
/// finder gives none. Every step is passed over once done() holds.
void clickEntity(
    Reach& reach, const std::string& name, std::function<Entity*()> find, int button = 1,
    std::function<bool()> done = [] { return false; });

/// The script's part: steps added to the script, acting through the driver.
using Script =
    std::function<void(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, WWindowManager& windows)>;

/// Runs the program headless on the starter data at the size; the script
/// runs on its GUI root from the first frame, and the program quits when it
/// ends. More arguments follow the data path's (the starter data unless given). The sound is off
/// unless asked for (the headless sound layer must then let the sound manager start). Answers the
/// script's failure (empty when it ran through).
std::string runProgram(const ScreenSize& size, const Script& script, const std::vector<const char*>& arguments = {},
                       const std::string& dataPath = QEL_STARTER_DATA, bool withSound = false);

/// Runs the program as runProgram does on the generated skirmish, written
/// under the folder: a human squad for the viewer with the starter data's
/// sprites. The script runs once the game shows the squad. More arguments
/// follow the mission's. Answers the script's failure (empty when it ran through).
std::string runOnTheSkirmish(const ScreenSize& size, const std::filesystem::path& folder, const Script& script,
                             const std::vector<const char*>& arguments = {});

/// Waits for the title menu, where a run from the front end starts, and lets it settle.
void waitForTheTitleMenu(guidrive::ScriptWindow& script, WWindow& root);

/// Waits, up to the frames, until the game view shows the viewer's squad.
void waitForTheSquad(guidrive::ScriptWindow& script, int frames);

/// The starter campaign with a squad of two, its party at the first place,
/// every story place visited with its briefing in the journal and the first
/// one done (the fullest mission lists), changed further as given, saved as a
/// campaign game at the path; false when it could not be made.
bool writeStarterCampaignSave(const String& path, const std::function<void(Campaign&)>& change = {});

/// Opens the title menu's load screen and waits for it.
void openLoadScreen(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, Findings& findings, WWindow& root);

/// Loads the load screen's selected campaign save with its Load button and
/// waits for the world map.
void loadTheCampaignSave(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, Findings& findings,
                         WWindow& root);

/// On the world map, the party clicked, as a player clicks it to go in,
/// until done answers true.
void clickThePartyUntil(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, WWindow& root,
                        const std::string& what, std::function<bool()> done);

/// From the world map into the party's place, as a player goes in: the party
/// clicked until a game shows the squad and arrived answers true.
void enterFromTheWorldMap(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, WWindow& root,
                          const std::string& place, std::function<bool()> arrived);

/// Where the game view draws a point of the world, on the screen.
Point screenPointOf(const Vector3& at);

/// Glides the game view over the point, as a player scrolls it there.
void glideTo(guidrive::ScriptWindow& script, const Vector3& at);
/// Waits for the game, then for its squad, and lets the view settle.
void waitForTheGameAndItsSquad(guidrive::ScriptWindow& script);

/// What a sweep does over the skirmish at a point of its script.
using SweepSteps = std::function<void(Reach& reach)>;

/// Sweeps the generated skirmish at the size (written under the folder): the
/// first steps run once the game shows the squad, the others once the squad is
/// selected with its key; fails on what the script missed or the check found.
void sweepTheSkirmish(const ScreenSize& size, const std::filesystem::path& folder, const SweepSteps& withTheSquad,
                      const SweepSteps& withTheSquadSelected);

/// Presses the key that selects members and waits until one is selected.
void selectByKey(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, std::uint8_t key);

/// The live entity of the tag, or null.
Entity* tagged(const char* tag);

/// Where the map draws an entity's feet, on the screen.
Point screenPointOf(Entity& entity);

/// Points the mouse about a place on the screen, resting on each point
/// near it a few frames, and clicks where the game view takes the click as
/// wanted. The view picks what lies under the pointer as it draws: a move is
/// seen a frame or two later, so each point is looked at after three.
class ClickWhenTaken {
public:
    /// Where to aim, false while there is nothing to aim at.
    using Aim = std::function<bool(Point&)>;
    /// Whether the view takes a click at the pointer as wanted.
    using Taken = std::function<bool(WGameWorld&)>;

    ClickWhenTaken(guidrive::ScreenDriver& driver, Aim aim, Taken taken, std::vector<Point> offsets)
        : driver_(driver),
          aim_(std::move(aim)),
          taken_(std::move(taken)),
          offsets_(std::move(offsets)),
          state_(std::make_shared<State>()) {}

    /// Answers true once it clicked.
    bool operator()();

private:
    /// The script runs each step from a copy: what the clicks remember is shared.
    struct State {
        Point at;
        std::size_t next = 0;
        int frame = 0;
    };
    guidrive::ScreenDriver& driver_;
    Aim aim_;
    Taken taken_;
    std::vector<Point> offsets_;
    std::shared_ptr<State> state_;
};

/// A click about the tagged entity's feet where the view hovers it: what a
/// player does to send the selected member to it.
ClickWhenTaken clickOnEntity(guidrive::ScreenDriver& driver, const char* tag);

/// The view glided over the point the function gives (none: no glide), as a player scrolls it there.
void glideOver(guidrive::ScriptWindow& script, const std::string& what, std::function<std::optional<Vector3>()> where);

/// The view glided over the tagged entity, then a click on it as a player sends the selected member there.
void sendTo(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, const char* tag, const std::string& what);

/// The starter campaign carrying a member of each name, its party at the
/// place, saved as a campaign game at the path.
bool writeCampaignSave(const char* path, const char* place, const std::vector<std::string>& names);

/// From the world map into the party's place, as a player goes in: the
/// party clicked until the place's tagged entity is there with the squad.
void enterFromTheWorldMap(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, WWindow& root,
                          const char* tag, const char* place);

/// Past the briefing the wrist computer opens a mission on: its button starts the mission.
void leaveTheBriefing(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, WWindow& root);

/// Types the name into the name box of the file dialog taking input and
/// presses Return, noting a miss under the screen when it has no name box.
void typeIntoFileDialog(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, Findings& findings,
                        WWindow& root, const std::string& screen, const std::string& name);
/// The world map of the starter campaign's save, loaded from the title menu's
/// load screen as a person loads it, and let settle.
void openTheStarterWorldMap(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, Findings& findings,
                            WWindow& root);

/// Opens the world map's menu by its button and lets it settle.
void openTheWorldMapsMenu(guidrive::ScriptWindow& script, guidrive::ScreenDriver& driver, Findings& findings,
                          WWindow& root);

/// Calls the action on each window of the tree, shown or not.
void forEachWindow(WWindow& window, const std::function<void(WWindow&)>& action);

/// A point on a tool strip's left edge, beside its rows: a list among the rows would take the wheel.
Point stripEdge(const WWindow& strip);

/// Prints what was checked and found, then fails on new faults and misses.
void report(const Findings& findings);

/// Checks a screen that stands only while work runs inside one call (a wait
/// screen, a progress box): the work paints its frames itself, so no step of
/// the script sees it. The first frame painted with the window the finder
/// gives on the screen, once its work starts, is checked under its name.
/// Until then the clock runs on 150 ms at each reading, as on a slow machine,
/// so the work paints at each step it reports whatever the real time.
class WorkScreenWatch : public std::enable_shared_from_this<WorkScreenWatch> {
public:
    using Finder = std::function<WWindow*(WWindow& root)>;

    /// Watches the manager's painted frames for as long as the manager lives.
    static std::shared_ptr<WorkScreenWatch> install(WWindowManager& windows, Findings& findings, Finder find);

    /// Steps: the action that starts the work, then a wait for the work's
    /// screen to have been painted and to have gone with the work (the
    /// script fails naming the screen otherwise).
    void seeDuring(guidrive::ScriptWindow& script, const std::string& screen, std::function<void()> startWork,
                   int frames = 600);
    /// The first of those steps; the steps added before the wait run in the
    /// frames the work runs (a box the work opens and waits on). The action
    /// given runs on the window once it is checked (a click on its own
    /// Cancel), and the work's next frame takes it: the clock then runs on
    /// until the work ends.
    void start(guidrive::ScriptWindow& script, const std::string& screen, std::function<void()> startWork,
               std::function<void(WWindow& shown)> whenPainted = {});
    /// The second.
    void waitUntilGone(guidrive::ScriptWindow& script, const std::string& screen, int frames = 600);

    WorkScreenWatch(WWindowManager& windows, Findings& findings, Finder find);
    /// The clock runs at its real pace again.
    ~WorkScreenWatch();

private:
    void painted();

    WWindowManager& windows_;
    Findings& findings_;
    Finder find_;
    std::string expected_;
    std::function<void(WWindow& shown)> whenPainted_;
    bool seen_ = false;
};

// ---- Network games: netpeer processes as the other machines --------------------------

/// Frames (16 ms each) a script waits on the network and the loading.
constexpr int kNetworkWait = 1200;

/// Processes of the repo's netpeer, each writing what it printed to a file
/// of its own; any still running when this goes is ended by its id.
class NetPeers {
public:
    explicit NetPeers(std::filesystem::path folder);
    ~NetPeers();
    NetPeers(const NetPeers&) = delete;
    NetPeers& operator=(const NetPeers&) = delete;

    /// Starts netpeer with the arguments, the "NAME=value" assignments
    /// replacing the test's own environment; false when it could not be started.
    bool start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
    /// A quiet guest (netpeer --guest) joining the game at the address under
    /// the name, playing the ready-made character, holding its squad back
    /// until the go file exists when one is named, on the mission's team
    /// when one is given.
    bool startGuest(const std::string& address, const std::string& name, const std::string& goFile,
                    const char* character = kGuestCharacter, int team = 0);
    /// What the peer printed so far.
    std::string heard(std::size_t peer) const;
    std::size_t size() const { return pids_.size(); }

    /// A ready-made character each guest plays.
    static constexpr const char* kGuestCharacter = "entities/mplayer/mp_hm04.chr";

private:
    std::filesystem::path outputPath(std::size_t peer) const;
    std::filesystem::path folder_;
    std::vector<pid_t> pids_;
};

/// The address the host's game is reached at, as its transport has it.
std::string hostedAddress(Client& client);

/// A text a list row draws itself, measured in the font against the box it
/// is drawn in: a fault when it runs past the box, or the box past the row.
void checkRowText(const std::string& screen, const WWindow& row, Font& font, const String& text, const Rect& box,
                  const char* what, Findings& findings);

/// The texts the rows of a player list (waiting, scores, teams) draw, each
/// against the column it is drawn in.
void checkPlayerRows(const std::string& screen, WListBox& list, Findings& findings);

/// From the title menu, a game hosted as a player hosts one: the multiplayer
/// screen, the player's name typed over the one it offers (unless empty),
/// Host and the host's box's OK, until the game's lobby, whose client the
/// session is from then. The host's box is checked when asked.
void hostAGame(Reach& reach, const std::string& playerName, Client*& session, bool checkTheHostsBox);

/// In the host's lobby: the guests started through the function (given the
/// game's address; false when one could not be), a wait until all of them
/// and the host are ready, and Start.
void startWithGuests(Reach& reach, Client*& session, std::size_t guests,
                     std::function<bool(const std::string& address)> startGuests);

/// The game's player list while it shows, else null.
WPlayerList* shownPlayerList();

/// On the squad selection: the first character the points pay for, scrolled
/// into view with the wheel where it lies further down, hired and taken;
/// the screen checked as it opens and with the character hired when asked.
void hireTheFirstAffordable(Reach& reach, bool checkScreens);

}  // namespace sweep

/*
 * Brings the program up, runs the steps of each frame and takes it down again. init builds in a
 * fixed order: world and campaign, file manager and search path, settings, the other managers,
 * display and render, windows, and last the sound. A failure returns false at once and leaves what
 * was built standing, which is why uninit tests what exists as it works back. The frame loop calls
 * processEvents, process, draw and waitForNextFrame in turn; without a window manager, process and
 * draw do nothing and return false.
 */
#include "std_app/StandardApplication.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignWorldServices.h"
#include "common/CommandLine.h"
#include "common/DiscLocator.h"
#include "common/GameCursors.h"
#include "common/Language.h"
#include "common/Options.h"
#include "common/WCDScreen.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/DisplayManager.h"
#include "engine/display/win32/Win32Window.h"
#include "engine/event/EventManager.h"
#include "engine/file/LogStream.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/FilterManager.h"
#include "engine/render/DirectX7_Render/DirectX7Render.h"
#include "engine/render/RenderManager.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/StyleManager.h"
#include "engine/time/TimeManager.h"
#include "engine/window/KeyEvent.h"
#include "game/core/GameData.h"
#include "game/world/World.h"
#include "game/world/WorldMapServices.h"
#include "platform/os/Os.h"
#include "std_app/ApplicationOptionsServices.h"
#include "std_app/StdAppInternal.h"

namespace {

using stdappinternal::kStdAppSource;

/// Writes a start-up progress line to the log stream.
void logProgress(const char* text) { getLogStream()->write(text, static_cast<std::int32_t>(std::strlen(text))); }

/// The first file a start reads: a search path without it holds no data.
constexpr const char* kStartFile = "locale/gui/gui_text.txt";

/// Whether the search path holds data. Without it the run cannot go on, and
/// a first run learns in one line where the data was looked for and how to
/// give it; with it, each folder the player named that is not there is named
/// (the "core" looked for after them is only a default).
bool dataFoldersFound(std::size_t namedFolders) {
    const std::vector<FileManager::SearchFolder> folders = fileManager().searchFolders();
    if (!fileManager().exists(String(kStartFile))) {
        String searched;
        for (const FileManager::SearchFolder& folder : folders) {
            if (!searched.empty()) searched += ", ";
            searched += folder.root;
        }
        reportFatal(kStdAppSource, __LINE__,
                    "No game data found (searched %s): give a data folder with -path <folder>, put a core folder in "
                    "the working folder, or start the program with ./scripts/run",
                    searched.c_str());
        return false;
    }
    // The named folders come first in the search path: for "a;b" the path is "a;b;core" and
    // namedFolders is 2, so index 2, the default core, is never warned about.
    for (std::size_t i = 0; i < folders.size() && i < namedFolders; ++i) {
        if (!folders[i].found) {
            reportWarning(kStdAppSource, __LINE__, "The data folder %s was not found", folders[i].root.c_str());
        }
    }
    return true;
}

}  // namespace

// The compiler pads a one-digit day with a space, which the scan skips: "Jan  5 2024" comes out as
// "Jan 5 2024". A text without all three parts is returned as it came, and null gives an empty
// string.
String buildDateText(const char* compilerDate) {
    char month[4] = {};
    int day = 0;
    int year = 0;
    if (compilerDate == nullptr || std::sscanf(compilerDate, "%3s %d %d", month, &day, &year) != 3) {
        return String(compilerDate != nullptr ? compilerDate : "");
    }
    String text;
    text.format("%s %d %d", month, day, year);
    return text;
}

// The services get a reference to an object still being built, so they must do no more than store
// it here. The services installed before are kept for the destructor.
StandardApplication::StandardApplication() : optionsServices_(std::make_unique<ApplicationOptionsServices>(*this)) {
    previousOptionsServices_ = setOptionsServices(optionsServices_.get());
}

// Puts the earlier services back only while this object's own are installed; others set in the
// meantime stay.
StandardApplication::~StandardApplication() {
    if (&optionsServices() == optionsServices_.get()) setOptionsServices(previousOptionsServices_);
}

// Windows waiting to be deleted go before new events are handed out, so none of those events can
// reach them.
bool StandardApplication::processEvents() {
    if (windowManager_) windowManager_->flushDeletes();
    return eventManager().processEvents();
}

bool StandardApplication::process() {
    if (!windowManager_) return false;
    windowManager_->tick();
    return true;
}

bool StandardApplication::draw() {
    if (!display_ || !display_->canDraw() || !windowManager_) return false;
    // The refresh times itself, under its own name.
    windowManager_->refresh();
    return true;
}

// Keeps frames kFramePeriodMs apart by waiting out what events, process and draw left of the
// period. The first call never waits, as there is no start tick to measure from. The unsigned
// difference stays right when the tick counter wraps: a start at 0xFFFFFFF0 and a tick of 0x10
// give 0x20, so 32 ms.
void StandardApplication::waitForNextFrame() {
    const std::uint32_t spent = platform::tickCount() - frameStartTick_;
    if (frameStarted_ && spent < kFramePeriodMs) {
        if (display_) {
            display_->waitForInput(kFramePeriodMs - spent);
        } else {
            platform::sleepMs(kFramePeriodMs - spent);
        }
    }
    frameStarted_ = true;
    frameStartTick_ = platform::tickCount();
}

bool StandardApplication::init() {
    theWorld = new World();
    WorldMapServices::install(true);
    theCampaign = new Campaign();
    CampaignWorldServices::install(true);

    if (!fileManager().create()) return false;
    // Settings, text tables and every other dictionary read through the file manager.
    previousDictionaryOpener_ =
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    // The opener replaced may be empty, so a flag of its own records that there is something to
    // put back.
    dictionaryOpenerInstalled_ = true;

    const StartState& start = startState();
    String searchPath;
    std::size_t namedFolders = 0;
    if (!start.searchPathOption.empty()) {
        searchPath = start.searchPathOption;
        searchPath += ";core";
        std::vector<String> named;
        // Counts the player's part alone, without the core added above.
        start.searchPathOption.split(String(";"), named);
        namedFolders = named.size();
    } else {
        searchPath = "core";
    }
    fileManager().setSearchPath(searchPath);
    if (!dataFoldersFound(namedFolders)) return false;
    // Said once the data is known to be there: a run without it prints its one line only.
    logProgress("Done: fileManager.create()\n");
    logProgress("Done: fileManager.setSearchPath()\n");

    DiscLocator::load();
    DiscLocator::setPrompt(&gameDiscPrompt());
    Options::instance().load();
    optionsLoaded_ = true;
    logProgress("Done: options.loadConfig()\n");

    // The managers come first: one of them makes the display, and the window's title is a text
    // read at the end of initManagers.
    if (!initManagers()) return false;
    if (!initDisplay()) return false;

    eventManager().connect(EventCallback(this, &StandardApplication::onKeyPress), KeyPressEvent::eventType());
    eventManager().connect(EventCallback(this, &StandardApplication::onKeyRelease), KeyReleaseEvent::eventType());

    windowManager_ = std::make_unique<WWindowManager>(this, styleManager().findStyle(String()));
    windowManager_->openDisplay(display_.get());
    windowManager_->setCursorMode(Options::instance().cursorMode);
    logProgress("Done: new WWindowManager()\n");
    theWorld->map.setRender(render_.get());

    initSound();
    return true;
}

bool StandardApplication::initManagers() {
    if (!eventManager().create()) return false;
    logProgress("Done: eventManager.create()\n");
    if (!timeManager().create()) return false;
    logProgress("Done: timeManager.create()\n");

    const StartState& start = startState();
    displayManager().setChoice({start.useDirectX7, start.useDirectX3, start.useGdi, start.useHardware});
    if (!displayManager().create()) return false;
    logProgress("Done: displayManager.create()\n");

    if (!imageFormatManager().create()) return false;
    FilterManager::create();
    logProgress("Done: imageFormatManager.create()\n");

    RenderManager::setDirectX7RenderInit(directX7RenderInit);
    if (!renderManager().create()) return false;
    logProgress("Done: renderManager.create()\n");

    if (!styleManager().createDefaultStyle()) return false;
    logProgress("Done: styleManager.create()\n");

    gameCursors.load();
    logProgress("Done: gameCursors.create()\n");

    // A load can fail over one rule table or for another cause. Only the first is reported here,
    // with damaged kept apart from not found; either way init stops.
    if (!gameData().load()) {
        // Without its rules nothing can be played: the fatal path other missing data takes.
        if (!gameData().missingTable().empty())
            reportFatal(kStdAppSource, __LINE__,
                        gameData().missingTableUnreadable() ? "The rule table %s could not be read: it is damaged"
                                                            : "The rule table %s was not found in the data",
                        gameData().missingTable().c_str());
        return false;
    }
    logProgress("Done: gameData.create()\n");

    appTitle = Language::interfaceTexts.Find(String("title"));
    appNoticeText = Language::interfaceTexts.Find(String("copyright"));
    appBuildDate = buildDateText(__DATE__);
    appVersion = "v1.26";
    return true;
}

bool StandardApplication::initDisplay() {
    // The window carries the program's title from the text tables.
    Win32Window::setProgramTitle(appTitle.empty() ? String("qel") : appTitle);
    display_ = displayManager().createDisplay(String());
    if (!display_) {
        // The run ends here: say so, or it would end without a word.
        const String& reason = displayManager().noDeviceReason();
        reportWarning(kStdAppSource, __LINE__, "No display could be opened, so nothing is shown: %s",
                      reason.empty() ? "no display device was found" : reason.c_str());
        return false;
    }
    logProgress("Done: displayManager.createDisplay()\n");

    if (!setInitialMode()) return false;
    logProgress("Done: display->setMode()\n");

    const StartState& start = startState();
    render_ = renderManager().createRender(display_.get(), start.useDirectX7 && start.useHardware);
    logProgress("Done: renderManager.createRender()\n");
    return static_cast<bool>(render_);
}

// Settles the mode in three steps: the settings are raised to the smallest size, the command line
// is laid over them for this run, then the result is tried, and after it the smallest size at
// depths 32, 16 and 0. Returns false only when none of the four attempts works.
bool StandardApplication::setInitialMode() {
    Options& options = Options::instance();
    const std::int32_t smallestWidth = Options::kSmallestWidth, smallestHeight = Options::kSmallestHeight;
    // Remembers that a warning was given, so a size still too small below brings no second one.
    bool raised = false;
    // The screens are laid out for no less: a smaller mode in the file is
    // raised, and saved so.
    if (options.width < smallestWidth || options.height < smallestHeight) {
        reportWarning(kStdAppSource, __LINE__,
                      "The settings' screen mode %d x %d is smaller than the screens are laid out for: %d x %d is "
                      "used",
                      options.width, options.height, smallestWidth, smallestHeight);
        raised = true;
        options.width = smallestWidth;
        options.height = smallestHeight;
    }
    // -window, -width, -height and -bpp last one run: the settings file keeps its mode.
    const StartState& start = startState();
    // Each side is chosen by itself: a width alone on the command line goes with the height from
    // the settings. Zero or less counts as not given.
    std::int32_t width = start.requestedWidth > 0 ? start.requestedWidth : options.width;
    std::int32_t height = start.requestedHeight > 0 ? start.requestedHeight : options.height;
    // A window keeps the desktop's depth.
    const std::int32_t runDepth = !start.fullScreen ? 0 : start.requestedBpp > 0 ? start.requestedBpp : options.bpp;
    if (width < smallestWidth || height < smallestHeight) {
        if (!raised)
            reportWarning(kStdAppSource, __LINE__,
                          "The screen mode %d x %d is smaller than the screens are laid out for: %d x %d is used",
                          width, height, smallestWidth, smallestHeight);
        // One side too small replaces both, so a wide but too low mode loses its width as well.
        width = smallestWidth;
        height = smallestHeight;
    }
    // Holds the mode for this run only if it differs from the settings. With 32 bits in the
    // settings a windowed run has depth 0, which differs, so the file keeps its 32.
    if (width != options.width || height != options.height || runDepth != options.bpp)
        options.useModeForThisRun(width, height, runDepth);
    if (display_->setMode(options.width, options.height, options.bpp)) return true;
    // The settings keep whichever mode works, so it is saved at shutdown (unless this run's own).
    for (const std::int32_t depth : {32, 16, 0}) {
        if (options.storedMode.held) {
            options.useModeForThisRun(smallestWidth, smallestHeight, depth);
        } else {
            options.width = smallestWidth;
            options.height = smallestHeight;
            options.bpp = depth;
        }
        if (display_->setMode(options.width, options.height, options.bpp)) return true;
    }
    reportWarning(kStdAppSource, 327, "Failed initial mode");
    reportFatal(kStdAppSource, 328, "Failed mode");
    return false;
}

void StandardApplication::initSound() {
    // Not const: a failed init below clears the switches in the shared start state, so later
    // readers see sound as off.
    StartState& start = startState();
    if (!start.soundEnabled) return;
    soundManager().setSoundWarnings(start.soundWarnings);
    soundManager().setMusicEnabled(start.musicEnabled);
    soundManager().setOutputDevice(Options::instance().soundDevice);
    if (soundManager().init()) {
        Options::instance().applySound();
    } else {
        // Not an error: the program runs silent.
        start.soundEnabled = false;
        start.musicEnabled = false;
    }
    soundManager().setMenuMusic(true);
}

// Takes down whatever init got to, also after a failure halfway, so pointers and most managers are
// tested first. The order runs roughly backwards, with users gone before what they use.
void StandardApplication::uninit() {
    // Settings never read must not replace the file on disk with defaults.
    if (optionsLoaded_) Options::instance().save();
    optionsLoaded_ = false;

    if (display_) display_->destroy();
    // The window manager was given the display as a bare pointer, so it goes before display_ is
    // released.
    windowManager_.reset();
    // The map's reference goes too, so the render is released before the display.
    if (theWorld != nullptr) theWorld->map.setRender(nullptr);
    render_.reset();
    display_.reset();

    soundManager().stopMusic(false);
    soundManager().uninit();

    gameData().release();
    gameCursors.release();

    if (styleManager().isCreated()) styleManager().destroy();
    if (renderManager().isCreated()) renderManager().destroy();
    if (imageFormatManager().isCreated()) imageFormatManager().destroy();
    if (FilterManager::isCreated()) FilterManager::destroy();
    if (displayManager().isCreated()) displayManager().destroy();
    if (timeManager().isCreated()) timeManager().destroy();
    if (eventManager().isCreated()) eventManager().destroy();

    DiscLocator::reset();
    DiscLocator::setPrompt(nullptr);
    // The installed opener reads through the file manager, so the earlier one is put back before
    // that is destroyed.
    if (dictionaryOpenerInstalled_) {
        Dictionary::setFileOpener(std::move(previousDictionaryOpener_));
        // A moved-from value is unspecified, so it is emptied by hand.
        previousDictionaryOpener_ = nullptr;
        dictionaryOpenerInstalled_ = false;
    }
    if (fileManager().isCreated()) fileManager().destroy();

    // The services are taken out while world and campaign still exist, so nothing can reach a
    // deleted one through them. The pointers are cleared afterwards, which makes a second delete
    // do nothing, here or in the test reset.
    WorldMapServices::install(false);
    CampaignWorldServices::install(false);
    delete theWorld;
    theWorld = nullptr;
    delete theCampaign;
    theCampaign = nullptr;
}

void StandardApplication::resetGuardsForTests() { modeChangeUnderway_ = false; }

#include "main_menu/WMainMenu.h"

#include "campaign/Campaign.h"
#include "campaign/editor/WCampaignMain.h"
#include "common/AppTexts.h"
#include "common/CommandLine.h"
#include "common/FileProcessor.h"
#include "common/FrontEndState.h"
#include "common/Language.h"
#include "common/WGrapher.h"
#include "common/WLog.h"
#include "common/WPopupHelp.h"
#include "common/WQELButton.h"
#include "common/WQELMessageBox.h"
#include "common/WQELText.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/File.h"
#include "engine/file/LogStream.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/SaveFile.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WStatus.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/ImageZAR.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BOStream.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WCreditsRoller.h"
#include "main_menu/WEndScreen.h"
#include "main_menu/WSingleMain.h"
#include "platform/fs/Fs.h"
#include "sprite/WSpriteEditor.h"
#include "sprite/entity_editor/WEntityEditor.h"
#include "tile/WTileMain.h"

namespace {

/// The big face's size, for a button whose art is missing: it still takes clicks.
constexpr std::int32_t kBigFaceWidth = 232;
constexpr std::int32_t kBigFaceHeight = 41;
/// The key lines start this far above the menu's foot, over the title and notice lines.
constexpr std::int32_t kKeyLinesAbove = 56;
constexpr std::int32_t kMediumFaceWidth = 150;
constexpr std::int32_t kMediumFaceHeight = 23;
/// The check boxes left of the "PNG To ZAR" row.
constexpr std::int32_t kCheckBoxLeft = 420;
constexpr std::int32_t kCheckBoxHeight = 20;
// Source lines of the menu's warnings.
constexpr long kInvalidMissionLine = 327;
constexpr long kInvalidSaveLine = 366;
constexpr long kPngOpenLine = 598;
constexpr long kZarConvertLine = 605;
constexpr long kZarOpenLine = 612;

/// Whether the entry at the engine path is itself a symbolic link. The
/// converter reads and writes no link: one could lead out of the folder chosen.
bool isLinkEntry(const String& path) {
    std::string host = fileManager().fullPath(path).c_str();
    char letter = 0;
    std::string rest;
    if (platform::splitDrivePath(host, letter, rest)) {
        const platform::ResolvedPath resolved = platform::resolveDrivePath(host);
        // A dangling link counts as missing to the resolver, yet is a link all the same.
        if (resolved.result == platform::ResolveResult::Refused) return false;
        host = resolved.path;
    }
    platform::FileStatus status;
    return platform::statusOf(host, status) && status.kind == platform::EntryKind::SymbolicLink;
}

void clearWorldMenuFlags() {
    if (theWorld == nullptr) return;
    theWorld->singlePlayerSetup = 0;
    theWorld->editorOpen = 0;
}

}  // namespace

WQELButton* addTitleMenuButton(WWindow* menu, std::int32_t y, const EventCallback& onPress, const String& label,
                               std::int32_t sizeKind) {
    auto* button = new WQELButton(menu, Point(WMainMenu::kButtonX, y), onPress, label, sizeKind);
    if (button->width() == 0) {
        button->setSize(sizeKind == WQELButton::kBig ? Point(kBigFaceWidth, kBigFaceHeight)
                                                     : Point(kMediumFaceWidth, kMediumFaceHeight));
    }
    return button;
}

WMainMenu::WMainMenu(WWindow* parent) : WWindow(parent, Rect(0, 0, kWidth, kHeight)) {
    firstTick_.callback = EventCallback(this, &WMainMenu::onFirstTick);
    World::recreate();
    if (theCampaign != nullptr) theCampaign->clear();
    clearWorldMenuFlags();
    if (frontEndState().titleLaidOutAtOnce) {
        layout();
        return;
    }
    firstTick_.start(1, false);
}

WMainMenu::~WMainMenu() { firstTick_.stop(); }

void WMainMenu::onFirstTick(Event* event) {
    (void)event;
    layout();
    runStartChecks();
}

void WMainMenu::layout() {
    if (laidOut_) return;
    laidOut_ = true;
    if (WWindowManager* manager = windowManager()) manager->setTooltipWindow(new WPopupHelp(style()));
    new WPicture(this, Point(0, 0), String("gui/back/title_screen.jpg"));
    addTitleFooter(this, style());
    // Every key the menu takes, on two lines above the footer.
    const char* keyTexts[2] = {"mainMenu_keys", "mainMenu_toolKeys"};
    for (std::int32_t line = 0; line < 2; ++line) {
        const std::int32_t top = height() - kKeyLinesAbove + 12 * line;
        keyLines_[line] =
            new WQELText(this, Rect(10, top, 790, top + 12), Language::interfaceTexts.Find(String(keyTexts[line])), 0);
        if (style() != nullptr) keyLines_[line]->setFont(style()->font_console);
        keyLines_[line]->setColor(ColorVector(1.0f, 1.0f, 1.0f));
    }

    const auto text = [](const char* key) { return Language::interfaceTexts.Find(String(key)); };
    // Rows close up: each button follows the one above; Exit stands one empty row below the last.
    std::int32_t y = kFirstRowY;
    const auto row = [&](WQELButton* button) {
        y += button->height() + kRowGap;
        return button;
    };
    // The ways into a game come first.
    singlePlayer_ = row(
        addTitleMenuButton(this, y, EventCallback(this, &WMainMenu::onSinglePlayer), text("mainMenu_singlePlayer")));
    multiplayer_ =
        row(addTitleMenuButton(this, y, EventCallback(this, &WMainMenu::onJoinGame), text("mainMenu_multiplayer")));
    loadGame_ = row(addTitleMenuButton(this, y, EventCallback(this, &WMainMenu::onLoadGame), text("mainMenu_load")));
    // The editors and the converter in smaller rows, so that every row fits the menu.
    campaignEditor_ = row(addTitleMenuButton(this, y, EventCallback(this, &WMainMenu::onCampaignEditor),
                                             text("mainMenu_campaignEditor"), WQELButton::kMedium));
    levelEditor_ = row(addTitleMenuButton(this, y, EventCallback(this, &WMainMenu::onLevelEditor),
                                          text("mainMenu_levelEditor"), WQELButton::kMedium));
    entityEditor_ = row(addTitleMenuButton(this, y, EventCallback(this, &WMainMenu::onEntityEditor),
                                           text("mainMenu_entityEditor"), WQELButton::kMedium));
    const std::int32_t pngRow = y;
    pngToZar_ = row(addTitleMenuButton(this, y, EventCallback(this, &WMainMenu::onPngToZar), String("PNG To ZAR"),
                                       WQELButton::kMedium));
    convertDirectory_ = new WCheckBox(this, Rect(kCheckBoxLeft, pngRow, kButtonX, pngRow + kCheckBoxHeight),
                                      EventCallback(), String("convert directory"), false);
    recurse_ =
        new WCheckBox(this, Rect(kCheckBoxLeft, pngRow + kCheckBoxHeight, kButtonX, pngRow + 2 * kCheckBoxHeight),
                      EventCallback(), String("recurse"), false);
    options_ = row(addTitleMenuButton(this, y, EventCallback(this, &WMainMenu::onOptions), text("mainMenu_options")));
    credits_ = row(addTitleMenuButton(this, y, EventCallback(this, &WMainMenu::onCredits), text("mainMenu_credits")));
    y += credits_->height() + kRowGap;
    exit_ = addTitleMenuButton(this, y, EventCallback(this, &WWindow::closeCancel), text("mainMenu_exit"));
    exit_->helpText = "title_exit";

    if (frontEndStaysOpen(windowManager())) {
        getLogStream()->printf(
            "Title menu: Exit or Escape quits; F1 single player, F2 multiplayer, F3 load game, F4 sprite editor, F5 "
            "tile tool, F6 default mission, F7 or Alt+L quick load, F8 message log, F9 intro movies, F10 local game, "
            "Ctrl+G generator test\n");
    } else if (!startsSomethingElse()) {
        announceFrames();
    }
}

void WMainMenu::announceFrames() {
    getLogStream()->printf("Title menu: running %d frames\n", static_cast<int>(kFrontEndFrames));
}

bool WMainMenu::startsSomethingElse() {
    // The start checks replace this menu at once: it does not run its frames then.
    const StartState& start = startState();
    return start.autoloadDefaultMission || start.autoloadQuickSave || !start.startMissionPath.empty() ||
           !start.startSavePath.empty();
}

namespace {

/// The mission "/c:/def_mission.txt" names as its "def_mission"; empty without one.
String defaultMissionPath() {
    Dictionary defaults;
    defaults.Load(String("/c:/def_mission.txt"));
    return defaults.Find(String("def_mission"));
}

}  // namespace

void WMainMenu::runStartChecks() {
    StartState& start = startState();
    if (start.autoloadDefaultMission) {
        start.autoloadDefaultMission = false;
        start.startMissionPath = defaultMissionPath();
    }
    // A run without a window that was told to start something and could not
    // ends with a failure code once the title menu's frames are done.
    const bool watched = frontEndStaysOpen(windowManager());
    if (!start.startMissionPath.empty()) {
        start.autoloadQuickSave = false;
        start.startSavePath = String();
        const String path = start.startMissionPath;
        // Cleared before the start: a failed one brings a box and a new title
        // menu, whose first tick would otherwise start it again, and again.
        start.startMissionPath = String();
        if (!fileManager().exists(path)) {
            reportWarning("main_menu", kInvalidMissionLine, "%s is an invalid mission", path.c_str());
            if (!watched) {
                start.exitCode = 1;
                announceFrames();
            }
            return;
        }
        // The game replaces this menu, which may be gone when the call returns.
        if (!startMissionFromMenu(path) && !watched) startState().exitCode = 1;
        return;
    }
    if (start.autoloadQuickSave) {
        start.autoloadQuickSave = false;
        start.startSavePath = quickSavePath();
        if (!fileManager().exists(start.startSavePath)) {
            qelErrorBox(this, Language::interfaceTexts.Find(String("quickSave_noFile")));
            if (!frontEndStaysOpen(windowManager())) announceFrames();
            return;
        }
    }
    if (!start.startSavePath.empty()) {
        const String path = savedGamePathOf(start.startSavePath);
        start.startSavePath = String();
        if (!fileManager().exists(path)) {
            reportWarning("main_menu", kInvalidSaveLine, "%s is an invalid save game", path.c_str());
            if (!watched) {
                start.exitCode = 1;
                announceFrames();
            }
            return;
        }
        if (!loadSavedGame(frontEndState().guiRoot, path, false, false) && !watched) startState().exitCode = 1;
    }
}

void WMainMenu::tryClose(std::int32_t result) {
    (void)result;
    if (canClose()) quitApplicationOf(this);
}

const std::vector<WMainMenu::KeyAction>& WMainMenu::keyActions() {
    static const std::vector<KeyAction> actions = {
        {kEscapeKey, 0, [](WMainMenu& menu) { menu.tryClose(16); }},
        {kDefaultMissionKey, 0, [](WMainMenu& menu) { menu.startDefaultMission(); }},
        {kQuickLoadKey, 0, [](WMainMenu& menu) { menu.startQuickLoad(); }},
        {kLetterL, kAltHeld, [](WMainMenu& menu) { menu.startQuickLoad(); }},
        {kSinglePlayerKey, 0, [](WMainMenu& menu) { menu.onSinglePlayer(nullptr); }},
        {kJoinGameKey, 0, [](WMainMenu& menu) { menu.onJoinGame(nullptr); }},
        {kLocalGameKey, 0, [](WMainMenu& menu) { menu.onSinglePlayerSetup(); }},
        {kLoadGameKey, 0, [](WMainMenu& menu) { menu.onLoadGame(nullptr); }},
        {kLogKey, 0, [](WMainMenu& menu) { menu.onLogWindow(); }},
        {kIntroKey, 0, [](WMainMenu& menu) { menu.onIntroMovie(); }},
        {kSpriteEditorKey, 0, [](WMainMenu& menu) { menu.onSpriteEditor(); }},
        {kTileToolKey, 0, [](WMainMenu& menu) { menu.onTileTool(); }},
        {kLetterG, kControlHeld, [](WMainMenu& menu) { menu.onGrapher(); }},
    };
    return actions;
}

bool WMainMenu::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    for (const KeyAction& action : keyActions()) {
        if (action.key != key || (action.modifiers != 0 && (modifiers & action.modifiers) == 0)) continue;
        action.run(*this);
        break;
    }
    return true;
}

void WMainMenu::startDefaultMission() {
    // The key asks for the default mission: nothing named must say so.
    if (defaultMissionPath().empty()) {
        // The player knows the folder, not the engine's drive letter.
        String text = Language::interfaceTexts.Find(String("defaultMission_none"));
        if (const auto folder = platform::driveFolder('c')) text = text + " " + folder->c_str();
        qelErrorBox(this, text);
        return;
    }
    startState().autoloadDefaultMission = true;
    runStartChecks();
}

void WMainMenu::startQuickLoad() {
    startState().autoloadQuickSave = true;
    runStartChecks();
}

void WMainMenu::tick() {
    ++frames_;
    if (frames_ == kFrontEndFrames && !frontEndStaysOpen(windowManager())) {
        getLogStream()->printf("Title menu: done after %d frames\n", static_cast<int>(frames_));
        quitApplicationOf(this);
    }
}

void WMainMenu::onOptions(Event* event) {
    (void)event;
    (new WOptionsWindow(this))->execute();
}

void WMainMenu::onCredits(Event* event) {
    (void)event;
    runCreditsRollers(this);
}

void WMainMenu::onSinglePlayer(Event* event) {
    (void)event;
    WWindow* root = frontEndState().guiRoot != nullptr ? frontEndState().guiRoot : parent();
    if (root != nullptr) new WSingleMain(root);
}

void WMainMenu::onJoinGame(Event* event) {
    (void)event;
    runClientSession(Client::MultiplayerMode);
}

void WMainMenu::onSinglePlayerSetup() { runClientSession(Client::SinglePlayerMode); }

void WMainMenu::runClientSession(std::int32_t mode) {
    // The client's screens replace this menu on the root: nothing of the menu is used after the run.
    WWindow* root = frontEndState().guiRoot != nullptr ? frontEndState().guiRoot : parent();
    {
        Client client;
        client.windowManager = windowManager();
        client.start(mode);
    }
    returnFromGame(root, String(), false, false);
}

void WMainMenu::onLoadGame(Event* event) {
    (void)event;
    auto* screen = new WSaveLoad(this, false, nullptr, nullptr, nullptr);
    if (screen->execute() != WSaveLoad::kResultOk) return;
    // The game replaces this menu; the root outlives it.
    loadSavedGame(frontEndState().guiRoot != nullptr ? frontEndState().guiRoot : parent(), screen->path, false, false);
}

void WMainMenu::onLogWindow() { new WLog(this); }

void WMainMenu::onLevelEditor(Event* event) {
    (void)event;
    // The client hosts a local server and runs the editor registered at start-up.
    Client client;
    client.windowManager = windowManager();
    client.start(Client::EditorMode);
}

void WMainMenu::onCampaignEditor(Event* event) {
    (void)event;
    WWindow* root = frontEndState().guiRoot != nullptr ? frontEndState().guiRoot : parent();
    if (root != nullptr) new WCampaignMain(root, [] { openTitleMenu(); });
}

void WMainMenu::onSpriteEditor() {
    WWindow* root = frontEndState().guiRoot != nullptr ? frontEndState().guiRoot : parent();
    openSpriteEditor(root, [] { openTitleMenu(); });
}

void WMainMenu::onTileTool() {
    WWindow* root = frontEndState().guiRoot != nullptr ? frontEndState().guiRoot : parent();
    openTileTool(root, [] { openTitleMenu(); });
}

void WMainMenu::onEntityEditor(Event* event) {
    (void)event;
    // On the root, outside the title menu's holder: leaving it opens a new title menu there.
    WWindow* root = windowManager() != nullptr ? windowManager()->root() : parent();
    if (theWorld != nullptr) theWorld->editorOpen = 1;
    openEntityEditor(root, [] { openTitleMenu(); });
}

void WMainMenu::onGrapher() {
    WWindow* root = frontEndState().guiRoot != nullptr ? frontEndState().guiRoot : parent();
    if (root == nullptr) return;
    // On the menu manager the new screen closes this menu; closing it opens a new one.
    new WGrapher(root, Rect(0, 0, root->width(), root->height()));
}

void WMainMenu::onPngToZar(Event* event) {
    (void)event;
    String path(".png");
    if (!openFileBox(this, path, String("Open png to convert"))) return;
    convertChosen(path);
}

void WMainMenu::convertChosen(const String& path) {
    if (convertDirectory_ == nullptr || !convertDirectory_->isChecked()) {
        convertPngToZar(this, path);
        return;
    }
    String folder;
    FileManager::splitPath(path, &folder, nullptr, nullptr);
    FileProcessor files(folder, String("png"), recurse_ != nullptr && recurse_->isChecked());
    auto* progress = new WStatus(this);
    files.process([this](String& file) { return convertPngToZar(this, file); }, *progress);
    progress->close(0);
}

bool convertPngToZar(WWindow* parent, const String& path) {
    String folder, name;
    FileManager::splitPath(path, &folder, &name, nullptr);
    const String target = FileManager::makePath(folder, name, String("zar"));
    const Ref<Image> image = isLinkEntry(path) ? Ref<Image>() : imageFormatManager().loadImage(path);
    if (!image) {
        reportWarning("main_menu", kPngOpenLine, "Couldn't open png");
        return true;
    }
    const Ref<ImageZAR> zar = makeRef<ImageZAR>(*image, false);
    if (zar->width() == 0 && image->width() != 0) {
        reportWarning("main_menu", kZarConvertLine, "Couldn't convert to ZAR");
        return true;
    }
    // A link is neither read nor written through: it could lead out of the folder chosen.
    if (isLinkEntry(target)) {
        reportWarning("main_menu", kZarOpenLine, "Couldn't open ZAR file");
        return true;
    }
    // The safe save: the old file is replaced only once every byte is written.
    const bool written = saveFileBytes(parent, target, [&zar](File& file) {
        BOStream out(true, &file);
        zar->write(out);
        return !out.failed();
    });
    if (!written) reportWarning("main_menu", kZarOpenLine, "Couldn't open ZAR file");
    return true;
}

void addTitleFooter(WWindow* window, Style* style) {
    const std::int32_t h = window->height();
    String title = appTitle;
    title += ".  ";
    title += appVersion;
    title += ", ";
    title += appBuildDate;
    const String lines[2] = {title, appNoticeText};
    for (std::int32_t row = 0; row < 2; ++row) {
        const std::int32_t top = h - 32 + 12 * row;
        auto* text = new WQELText(window, Rect(10, top, 790, top + 12), lines[row], 0);
        if (style != nullptr) text->setFont(style->font_console);
        text->setColor(ColorVector(1.0f, 1.0f, 1.0f));
    }
}

#pragma once
// The title menu: the first screen of the front end and the one every game,
// editor and end screen returns to. On its first tick it lays itself out
// and carries out the start requests of the command line (a mission, the
// default mission, the quick save, a saved game). Single Player,
// Multiplayer and Load Game lead into a game (also F1, F2 and F3); Exit and
// Escape quit the program; F4 to F10, Alt+L and Ctrl+G reach the rest. Two
// lines above the footer name every key.

#include <cstdint>
#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/time/TimeManager.h"

class Style;
class WCheckBox;
class WQELButton;
class WQELText;

class WMainMenu : public WWindow {
public:
    static constexpr std::int32_t kWidth = 800;
    static constexpr std::int32_t kHeight = 600;
    // Key codes the menu acts on.
    static constexpr std::uint8_t kEscapeKey = 11;
    static constexpr std::uint8_t kDefaultMissionKey = 134;  // F6
    static constexpr std::uint8_t kQuickLoadKey = 135;       // F7
    static constexpr std::uint8_t kLogKey = 136;             // F8
    static constexpr std::uint8_t kIntroKey = 137;           // F9
    static constexpr std::uint8_t kSpriteEditorKey = 132;    // F4
    static constexpr std::uint8_t kTileToolKey = 133;        // F5
    static constexpr std::uint8_t kSinglePlayerKey = 129;    // F1
    static constexpr std::uint8_t kJoinGameKey = 130;        // F2
    static constexpr std::uint8_t kLoadGameKey = 131;        // F3
    static constexpr std::uint8_t kLocalGameKey = 138;       // F10
    static constexpr std::uint8_t kLetterL = 76;
    static constexpr std::uint8_t kLetterG = 71;
    static constexpr std::uint16_t kAltHeld = 0x40;
    static constexpr std::uint16_t kControlHeld = 0x08;
    /// A key the menu acts on: the code, the modifiers that must be held
    /// (any of them; 0 for none) and what it does.
    struct KeyAction {
        std::uint8_t key;
        std::uint16_t modifiers;
        void (*run)(WMainMenu& menu);
    };
    /// Every key the menu acts on, in the order they are tested; onKeyPress reads it.
    static const std::vector<KeyAction>& keyActions();
    /// Where the buttons' column starts and the gap between rows.
    static constexpr std::int32_t kButtonX = 550;
    static constexpr std::int32_t kFirstRowY = 50;
    static constexpr std::int32_t kRowGap = 6;

    /// 800 x 600 on the parent (the GUI root); lays out now or on its first tick.
    explicit WMainMenu(WWindow* parent);
    ~WMainMenu() override;

    /// Quits the program when the menu may close.
    void tryClose(std::int32_t result) override;
    /// Every key is taken.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    /// Counts frames: without a window that stays open the menu quits after a few.
    void tick() override;

    /// Builds the widgets: background, footer, the buttons in their rows.
    void layout() override;
    /// The start requests of the front-end state, in order.
    /// Whether the start checks will replace this menu with a game or a save.
    static bool startsSomethingElse();
    /// The headless run's line saying how long the menu runs.
    static void announceFrames();
    void runStartChecks();
    /// F6: the default mission, or a box saying none is named.
    void startDefaultMission();
    /// F7 and Alt+L: the quick save.
    void startQuickLoad();

    void onFirstTick(Event* event);
    void onPngToZar(Event* event);
    /// The campaign editor in the menu's place; leaving it brings a new title menu.
    void onCampaignEditor(Event* event);
    /// The level editor in the menu's place, through the client's editor mode.
    void onLevelEditor(Event* event);
    /// The entity editor over the whole screen; leaving it brings a new title menu.
    void onEntityEditor(Event* event);
    /// The message log window over the menu; one open before goes.
    void onLogWindow();
    /// The options window, modally over the menu.
    void onOptions(Event* event);
    /// The credits roller (Shift: the quotes; Control: the two caption texts), modally over the menu.
    void onCredits(Event* event);
    /// The multiplayer entry in the title menu's place, through the client's
    /// multiplayer mode; a new title menu follows whatever it ends with.
    void onJoinGame(Event* event);
    /// F10: the lobby of a game on this machine alone, where a mission is picked and played.
    void onSinglePlayerSetup();
    /// The single-player menu in the title menu's place.
    void onSinglePlayer(Event* event);
    /// The save and load screen over the menu; a chosen save starts at once.
    void onLoadGame(Event* event);
    /// The sprite editor replaces the title menu; leaving it brings a new one.
    void onSpriteEditor();
    /// The tile tool over the title menu; leaving it brings a new one.
    void onTileTool();
    /// The generator test window (Ctrl+G) over the whole GUI root, in the menu's place.
    void onGrapher();
    /// The intro movies over the menu once the disc with mission "A" is in
    /// (asking for it if need be); all sound stops first and the music goes on after.
    void onIntroMovie();
    /// As onIntroMovie, asking for the disc only until the intro has been
    /// played once; then lays out the menu and notes the intro as played.
    void playIntroAndLayout();
    /// The movies the intro plays, in order.
    static constexpr const char* kIntroMovies[] = {"movie/intro.bik", "movie/ss00.bik"};

    bool laidOut() const { return laidOut_; }
    std::int32_t frames() const { return frames_; }
    WQELButton* singlePlayerButton() const { return singlePlayer_; }
    WQELButton* multiplayerButton() const { return multiplayer_; }
    WQELButton* loadGameButton() const { return loadGame_; }
    WQELButton* campaignEditorButton() const { return campaignEditor_; }
    WQELButton* levelEditorButton() const { return levelEditor_; }
    WCheckBox* convertDirectoryBox() const { return convertDirectory_; }
    WCheckBox* recurseBox() const { return recurse_; }
    WQELButton* entityEditorButton() const { return entityEditor_; }
    WQELButton* pngToZarButton() const { return pngToZar_; }
    WQELButton* optionsButton() const { return options_; }
    WQELButton* creditsButton() const { return credits_; }
    WQELButton* exitButton() const { return exit_; }
    /// The two lines above the footer that name the menu's keys.
    WQELText* keyLine(std::int32_t line) const { return line == 0 || line == 1 ? keyLines_[line] : nullptr; }

    /// Converts the chosen file, or every PNG of its folder (and below with
    /// recurse), each to a ".zar" beside it.
    void convertChosen(const String& path);

private:
    /// A client session of this mode in the title menu's place; a new title menu follows it.
    void runClientSession(std::int32_t mode);
    RepeatTimer firstTick_;
    WCheckBox* convertDirectory_ = nullptr;
    WCheckBox* recurse_ = nullptr;
    WQELButton* singlePlayer_ = nullptr;
    WQELButton* multiplayer_ = nullptr;
    WQELButton* loadGame_ = nullptr;
    WQELButton* campaignEditor_ = nullptr;
    WQELButton* levelEditor_ = nullptr;
    WQELButton* entityEditor_ = nullptr;
    WQELButton* pngToZar_ = nullptr;
    WQELButton* options_ = nullptr;
    WQELButton* credits_ = nullptr;
    WQELButton* exit_ = nullptr;
    WQELText* keyLines_[2] = {};
    bool laidOut_ = false;
    std::int32_t frames_ = 0;
};

/// Converts one PNG (any image the formats read) to "<zar>" beside it,
/// replacing an older one through the editors' save: a write that fails says
/// why in a box over the parent, and the old ".zar" stays. A picture that
/// cannot be read or converted is a warning in the message log. Always true:
/// a folder conversion goes on.
bool convertPngToZar(WWindow* parent, const String& path);

/// A button of the title menu's column at y, big unless told (the menus that look like it share it).
WQELButton* addTitleMenuButton(WWindow* menu, std::int32_t y, const EventCallback& onPress, const String& label,
                               std::int32_t sizeKind = 0);

/// The title line over the notice line at the window's foot, in the style's console font, white.
void addTitleFooter(WWindow* window, Style* style);

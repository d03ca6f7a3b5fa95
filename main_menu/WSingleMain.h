#pragma once
// The single-player menu and the tutorial menu: front-end screens on the GUI
// root that look like the title menu. The single-player menu leads to the
// tutorials, a new standard or custom campaign, the load screen and back to
// the title menu; the tutorial menu starts one of the
// four tutorial missions and leads back to the single-player menu. A game
// started from either comes back to a new one of the same kind.

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/string/String.h"

class WQELButton;

/// Escape and Alt+L as both menus take them: Escape closes with cancel,
/// Alt+L quick-loads (the game returns to the title menu).
bool singleMenuKeyPress(WWindow* menu, std::uint8_t key, std::uint16_t modifiers);

class WSingleMain : public WWindow {
public:
    explicit WSingleMain(WWindow* parent);
    ~WSingleMain() override;

    /// Opens a title menu in this menu's place.
    void tryClose(std::int32_t result) override;
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    void onTutorials(Event* event);
    /// Loads the standard campaign for a new game and shows the character
    /// selection; a campaign that cannot be loaded leaves the menu with an error box.
    void onNewCampaign(Event* event);
    /// As onNewCampaign for a campaign file the player chooses.
    void onCustomCampaign(Event* event);
    /// Loads the campaign file behind a wait screen and, when it loads, shows
    /// the character selection; false (the menu stays) when it does not.
    bool beginCampaign(const String& path);
    /// The save and load screen over the menu; a chosen save starts at once
    /// and its game comes back to this menu.
    void onLoadGame(Event* event);

    WQELButton* tutorialsButton() const { return tutorials_; }
    WQELButton* newCampaignButton() const { return newCampaign_; }
    WQELButton* customCampaignButton() const { return customCampaign_; }
    WQELButton* loadButton() const { return load_; }
    WQELButton* backButton() const { return back_; }

private:
    WQELButton* tutorials_ = nullptr;
    WQELButton* newCampaign_ = nullptr;
    WQELButton* customCampaign_ = nullptr;
    WQELButton* load_ = nullptr;
    WQELButton* back_ = nullptr;
};

class WTutMain : public WWindow {
public:
    static constexpr std::int32_t kTutorialCount = 4;
    /// The mission file of a tutorial (0 to 3).
    static String missionPath(std::int32_t index);

    explicit WTutMain(WWindow* parent);
    ~WTutMain() override;

    /// Opens the single-player menu in this menu's place.
    void tryClose(std::int32_t result) override;
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    /// Plays the tutorial once its disc is there; afterwards a new tutorial
    /// menu (or the end screen before it) replaces this one.
    void playTutorial(std::int32_t index);

    WQELButton* tutorialButton(std::int32_t index) const { return tutorials_[index]; }
    WQELButton* backButton() const { return back_; }

private:
    void onTutorial0(Event* event);
    void onTutorial1(Event* event);
    void onTutorial2(Event* event);
    void onTutorial3(Event* event);

    WQELButton* tutorials_[kTutorialCount] = {};
    WQELButton* back_ = nullptr;
};

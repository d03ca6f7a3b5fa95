#pragma once
// The world map screen's menu: save, load, options, leaving the campaign and
// back to the map. A blinking encounter holds while it is open and goes on
// when it closes, unless the screen is left.

#include <cstdint>

#include "engine/gui/WPicture.h"

class Client;
class WCampaignWindow;
class WQELButton;
class WWorldWindow;

class WWorldMenu : public WPicture {
public:
    static constexpr std::int32_t kClosed = 16;

    WWorldMenu(WCampaignWindow* screen, WWorldWindow* worldView, Client* client);
    ~WWorldMenu() override;
    /// Escape is done; every key stops here.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    void onSave(Event* event);
    void onLoad(Event* event);
    void onOptions(Event* event);
    void onExit(Event* event);
    void onDone(Event* event);

    WQELButton* saveButton() const { return saveButton_; }
    WQELButton* loadButton() const { return loadButton_; }
    WQELButton* optionsButton() const { return optionsButton_; }
    WQELButton* exitButton() const { return exitButton_; }
    WQELButton* doneButton() const { return doneButton_; }
    bool resumesEncounter() const { return resumeEncounter_; }

private:
    WCampaignWindow* screen() const;

    WWorldWindow* worldView_;
    Client* client_;
    bool resumeEncounter_ = false;
    WQELButton* saveButton_ = nullptr;
    WQELButton* loadButton_ = nullptr;
    WQELButton* optionsButton_ = nullptr;
    WQELButton* exitButton_ = nullptr;
    WQELButton* doneButton_ = nullptr;
};

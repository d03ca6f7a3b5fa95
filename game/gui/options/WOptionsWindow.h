#pragma once
// The options window: the game, display and sound pages under three tabs.
// The pages change the settings at once; Cancel puts back the copy taken at
// opening and applies it again. The World stays paused while it exists.

#include <functional>

#include "common/Options.h"
#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"
#include "game/world/WorldPauseHolder.h"

class Event;
class Image;
class WDisplayOptions;
class WGameOptions;
class WQELLargeText;
class WSoundOptions;
class WTab;
class WTabGroup;

class WOptionsWindow : public WWindow {
public:
    static constexpr const char* kTabSound = "sound/game/BUTN_Tab.wav";

    /// 800 x 600 at the parent's corner; run modally, or left open in a mission.
    explicit WOptionsWindow(WWindow* parent);
    ~WOptionsWindow() override;

    void draw(DrawContext& context) override;

    /// Shows the selected tab's page and title.
    void showCurrentTab(Event* event = nullptr);
    /// Keeps the changes; the World takes the match settings.
    void onDone(Event* event = nullptr);
    /// Puts the settings back as they were at opening, then as Done.
    void onCancel(Event* event = nullptr);
    /// Puts the settings back as they were at opening and applies them.
    void undoChanges();
    /// Escape is Cancel, over the title menu, the world map and in a mission alike.
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    Ref<Image> topImage;
    Ref<Image> bottomImage;
    /// A copy of the whole record; never default-built, which would switch the language filter off.
    Options savedOptions;
    WQELLargeText* title = nullptr;
    WTabGroup* tabGroup = nullptr;
    WTab* soundTab = nullptr;
    WTab* displayTab = nullptr;
    WTab* gameTab = nullptr;
    WSoundOptions* soundPage = nullptr;
    WDisplayOptions* displayPage = nullptr;
    WGameOptions* gamePage = nullptr;

    /// Set by the game main window of a single-player mission: Done hands the
    /// match settings to the tick through it, so the replay sees them too.
    /// Without it Done copies them into the World at once.
    std::function<void(const GameSettings&)> sendGameSettings;

private:
    /// Hands the settings as they stand to the World and the services.
    void applySettings();
    void finish();

    WorldPauseHolder worldPause_;
};

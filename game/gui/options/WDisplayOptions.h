#pragma once
// The display page of the options window: the offered screen modes, the two
// anti-alias switches, the cursor knob and a default button.

#include <vector>

#include "engine/gui/WPicture.h"

class Event;
class WListBox;
class WQELCheckBox;
class WRadioButton;
struct DisplayMode;

class WDisplayOptions : public WPicture {
public:
    /// The source the page's warnings carry.
    static constexpr const char* kWarningSource = "game/gui/woptions_menu";

    explicit WDisplayOptions(WWindow* parent);
    ~WDisplayOptions() override;

    /// Not flagged, 800 x 600 or 1024 x 768, at 16 or 32 bits.
    static bool isOfferedMode(const DisplayMode& mode);
    /// The offered modes of the list, in its order.
    static std::vector<DisplayMode*> offeredModes(const std::vector<DisplayMode*>& modes);
    /// The knob's position for a cursor mode.
    static std::int32_t cursorKnobPosition(const String& cursorMode);

    /// Selects the row of the mode the screen is in.
    void selectCurrentMode();
    void onModeSelected(Event* event);
    void onAntiAliasTiles(Event* event);
    void onAntiAliasSprites(Event* event);
    void onCursorMode(Event* event);
    void onDefault(Event* event);

    WListBox* modeList = nullptr;
    WQELCheckBox* antiAliasTilesBox = nullptr;
    WQELCheckBox* antiAliasSpritesBox = nullptr;
    WRadioButton* cursorKnob = nullptr;

private:
    std::vector<DisplayMode*> displayModes() const;
};

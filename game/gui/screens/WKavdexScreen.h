#pragma once
// The wrist computer, in-game window 11: one framed screen with four pages,
// the briefings (the mission's objectives, or the campaign's briefings), the
// dialogue records, the mission map with its markers and the archives of
// movies seen. It holds the World paused while open, plays the mission's
// briefing speech at its first draw and reopens where the player left it
// (the class-wide state of WKavdex).

#include <array>
#include <cstdint>
#include <vector>

#include "engine/gui/WListBox.h"
#include "engine/gui/WPicture.h"
#include "engine/image/Color.h"
#include "engine/object/Ref.h"
#include "game/world/WorldPauseHolder.h"

class ButtonPressEvent;
class Image;
class WButton;
class WTextList;
class WindowEvent;

/// A finished campaign mission's row: its name and, at the right, a second text.
class WCompleteItem : public WStdItem {
public:
    WCompleteItem(const Point& size, const String& text, const String& completeText);
    ~WCompleteItem() override;
    void draw(DrawContext& context) override;

    String completeText;
};

class WKavdexScreen : public WPicture {
public:
    /// The map area, in the window's coordinates: 510 x 330 pixels.
    static constexpr std::int32_t kMapLeft = 250;
    static constexpr std::int32_t kMapTop = 60;
    static constexpr std::int32_t kMapRight = 760;
    static constexpr std::int32_t kMapBottom = 390;

    /// How one map marker is drawn.
    struct MarkerLook {
        /// The centre's square of the half size.
        Rect rect;
        ColorVector colour;
        /// 0 small, 1 medium, 2 large.
        std::int32_t sizeIndex = 1;
        /// The objective's number, empty for none.
        String number;
    };

    explicit WKavdexScreen(WWindow* parent);
    /// Releases the pause and stops the briefing speech; a start-mission opening is over.
    ~WKavdexScreen() override;

    void draw(DrawContext& context) override;
    /// Inside the map area, on any page: the first marker under the press becomes the selection.
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    void onClose() override;
    /// The wells the background picture draws: the screen, the marker text's strip, the page buttons' panel.
    std::vector<Rect> drawnFrames() const override;

    // Page buttons and list callbacks.
    void showBriefings(ButtonPressEvent* event);
    void showDialogue(ButtonPressEvent* event);
    void showMap(ButtonPressEvent* event);
    void showArchives(ButtonPressEvent* event);
    void showEntry(WindowEvent* event);
    void onBackPressed(ButtonPressEvent* event);
    void onOffPressed(ButtonPressEvent* event);

    /// Stops the speech and hides every page part: the common first step of a page change.
    void stopAndHide();
    /// The selected marker's text below the map.
    void showMarkerText();

    /// The marker's place, colour and number; a size or kind outside 0..2 is medium and "Info".
    MarkerLook markerLook(std::size_t index) const;
    /// Where the selected marker's title of the width starts: centred over the
    /// marker, kept inside the map's right edge, then its left.
    static std::int32_t titleLeft(const Rect& markerRect, std::int32_t titleWidth);

    /// The text the page shows now (its markup source).
    const String& pageSource() const { return pageSource_; }

    WListBox* entryList = nullptr;
    WTextList* pageText = nullptr;
    WButton* backButton = nullptr;
    WTextList* markerText = nullptr;
    std::int32_t selectedMarker = -1;

private:
    /// The first objective marker numbered 1, if any, becomes the selection.
    void selectFirstObjective();
    /// The page part of the remembered state, as the window opens.
    void openRememberedPage();
    void setPageText(const String& text);
    /// The campaign's briefing entry's speech, beside the core mission's file.
    void playCampaignBriefing(std::int32_t index);
    void releasePause();

    /// small, small selected, medium, medium selected, large, large selected.
    std::array<Ref<Image>, 6> markerImages_;
    Ref<Image> northImage_;
    String pageSource_;
    WorldPauseHolder worldPause_;
};

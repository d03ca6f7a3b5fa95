/*
 * Runs a reader with four pages (briefings, dialogue, archives and map) that share one list, one
 * text pane, a back button and a marker text. Each page method hides them all through stopAndHide,
 * records its page in WKavdex::remembered() and shows what it needs; a new screen reopens from
 * that record. A row click reaches showEntry, which queues a film or replaces the list with the
 * entry's text. The map page draws the world's markers and the selected one's title. The
 * constructor sets a world pause, which closing or destroying the screen releases.
 */
#include "game/gui/screens/WKavdexScreen.h"

#include <algorithm>
#include <cstdio>

#include "campaign/Campaign.h"
#include "common/Language.h"
#include "common/Options.h"
#include "common/SafeDataPath.h"
#include "common/TriggerActionState.h"
#include "common/WQELButton.h"
#include "engine/display/DrawContext.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/Font.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WText.h"
#include "engine/gui/WindowEvent.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"
#include "engine/image/ZarDrawState.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WGameMain.h"
#include "game/viewer/WKavdex.h"
#include "game/world/World.h"

namespace {

constexpr std::int32_t kRowHeight = 18;
constexpr std::int32_t kSpeechClass = 1;
constexpr int kCentredText = 2;
constexpr int kRightText = 1;
const Rect kPageRect(280, 70, 700, 380);
const Rect kMarkerTextRect(250, 398, 760, 442);
const Point kNorthAt(255, 65);
/// The wells gui/back/kavdex draws, each with a one-pixel rim.
const Rect kScreenWell(248, 58, 762, 392);
const Rect kMarkerTextWell(248, 396, 762, 444);
const Rect kPageButtonsWell(12, 306, 178, 466);
const ColorVector kCompleteRowColour(0.8f, 0.8f, 0.8f);

/// The marker pictures, in the order of the size index, plain then selected.
const char* const kMarkerImageNames[6] = {"gui/misc/kmap/small",   "gui/misc/kmap/smalls", "gui/misc/kmap/medium",
                                          "gui/misc/kmap/mediums", "gui/misc/kmap/large",  "gui/misc/kmap/larges"};
// Half the side of a marker's square by size index, and also the radius of its clickable circle in
// onMousePress.
constexpr std::int32_t kMarkerHalfSizes[3] = {10, 20, 30};
/// "Info", "Objective", "Start Pos".
const ColorVector kMarkerColours[3] = {ColorVector(0.5f, 0.5f, 0.6f), ColorVector(1.0f, 0.0f, 0.0f),
                                       ColorVector(0.0f, 1.0f, 0.0f)};
// A marker of this colour value is a numbered objective, drawn red unless selected.
constexpr std::int32_t kObjectiveMarker = 1;

String interfaceText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

String missionText(const String& key) { return theWorld != nullptr ? theWorld->speechTexts.Find(key) : String(); }

const std::vector<MinimapObjective>& mapMarkers() {
    // The function returns a reference, so the case without a world needs an empty list that
    // outlives the call.
    static const std::vector<MinimapObjective> none;
    return theWorld != nullptr ? theWorld->minimapObjectives : none;
}

/// A bunker, a random encounter or a vehicle site lists the campaign's briefings.
bool listsCampaignBriefings() {
    // Tested before the objectives, so a bunker lists the campaign's briefings even when its world
    // has objectives.
    if (theWorld != nullptr && theWorld->isBunker != 0) return true;
    // A special location comes as an encounter but brings objectives of its
    // own: the page shows them, as in any mission that has some.
    if (theWorld != nullptr && !theWorld->objectives.empty()) return false;
    return theCampaign != nullptr && (theCampaign->missionKind == MissionKindRandomEncounter ||
                                      theCampaign->missionKind == MissionKindVehicleSite);
}

template <class T>
bool indexes(const std::vector<T>& list, std::int32_t index) {
    // Minus one, which selectedMarker holds when nothing is selected, fails here, so callers can
    // pass an index without testing its sign first.
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

void playSpeech(const String& path) {
    // Paths come from mission data: only inside the data tree.
    if (!isSafeDataPath(path)) return;
    // Speech goes out under one shared key, which is how stopSpeech finds it whoever started it.
    soundManager().play(SoundManager::kSpeechKey, path, false, kSpeechClass);
}

void stopSpeech() {
    if (soundManager().isPlaying(SoundManager::kSpeechKey)) soundManager().stop(SoundManager::kSpeechKey);
    // Done even when nothing is playing: playCampaignBriefing pauses the manager before it starts
    // a voice, and that pause must end even if the voice has finished or never began.
    soundManager().setPaused(false);
}

}  // namespace

// ---- WCompleteItem ---------------------------------------------------------------------------

WCompleteItem::WCompleteItem(const Point& size, const String& text, const String& complete)
    : WStdItem(size, nullptr, text, EventCallback(), EventCallback(), true, 0, false), completeText(complete) {}

WCompleteItem::~WCompleteItem() = default;

// Both texts share one rectangle, the name placed by the item's own flags and the completion text
// against the right edge. The constructor passes empty callbacks, so unlike an open mission's row
// this one does not lead to showEntry.
void WCompleteItem::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const Rect row(2, 1, width(), height() - 1);
    style.drawText(context, style.font_normal, kCompleteRowColour, row, itemText(), textFlags(), underline());
    style.drawText(context, style.font_normal, kCompleteRowColour, row, completeText, kRightText, underline());
}

// ---- WKavdexScreen ---------------------------------------------------------------------------

WKavdexScreen::WKavdexScreen(WWindow* parent) : WPicture(parent, Rect(0, 0, 800, 472), String("gui/back/kavdex")) {
    // The names come in plain and selected pairs, an order draw relies on when it computes size
    // index * 2, plus 1 for the selected marker.
    for (std::size_t i = 0; i < markerImages_.size(); ++i)
        markerImages_[i] = imageFormatManager().getImage(String(kMarkerImageNames[i]), true);
    northImage_ = imageFormatManager().getImage(String("gui/misc/kmap/north"), true);
    worldPause_.set(true);
    struct PageButton {
        std::int32_t y;
        const char* label;
        void (WKavdexScreen::*press)(ButtonPressEvent*);
    };
    // In the panel's well, some seven pixels clear of its rim all round.
    const PageButton pageButtons[] = {{314, "kavdex_briefings", &WKavdexScreen::showBriefings},
                                      {344, "kavdex_dialogue", &WKavdexScreen::showDialogue},
                                      {374, "kavdex_map", &WKavdexScreen::showMap},
                                      {404, "kavdex_archives", &WKavdexScreen::showArchives},
                                      {434, "kavdex_off", &WKavdexScreen::onOffPressed}};
    // Medium faces: "BRIEFINGS" runs past a small face's plate onto its screw.
    for (const PageButton& button : pageButtons)
        new WQELButton(this, Point(20, button.y), EventCallback(this, button.press), interfaceText(button.label),
                       WQELButton::kMedium);

    const Style& style = controls::styleOf(*this);
    // The list and the text pane occupy the same rectangle, so a page must show only one of them
    // at a time.
    entryList = new WListBox(this, kPageRect);
    entryList->drawBackground = false;
    pageText = new WTextList(this, kPageRect, style.font_console);
    pageText->setColor(style.color_consoleGreen, false);
    pageText->setVerticalCentre(false);
    // Start-mission mode changes the button's width and label here and its action in
    // onBackPressed; the flag is cleared when the pause is released.
    const bool startsMission = WKavdex::remembered().startMissionMode;
    backButton = new WButton(this, startsMission ? Rect(450, 415, 550, 435) : Rect(480, 415, 520, 435),
                             EventCallback(this, &WKavdexScreen::onBackPressed), style.font_normal,
                             interfaceText(startsMission ? "kavdex_startMission" : "kavdex_back"), true,
                             style.color_consoleGreen, kCentredText, false);
    markerText = new WTextList(this, kMarkerTextRect, style.font_console);
    markerText->setColor(style.color_consoleGreen, false);

    // Set before the search, which leaves the selection alone when no marker matches. The search
    // also writes into markerText, so that control has to exist by now.
    selectedMarker = -1;
    selectFirstObjective();
    // Comes last because the page methods hide and show the controls created above.
    openRememberedPage();
}

WKavdexScreen::~WKavdexScreen() { releasePause(); }

void WKavdexScreen::onClose() { releasePause(); }

std::vector<Rect> WKavdexScreen::drawnFrames() const { return {kScreenWell, kMarkerTextWell, kPageButtonsWell}; }

void WKavdexScreen::releasePause() {
    // Both onClose and the destructor come here. The second call finds the pause already released
    // and leaves the remembered state and the sound alone.
    if (!worldPause_.holds()) return;
    worldPause_.set(false);
    WKavdex::Memory& state = WKavdex::remembered();
    // The mode lasts for one screen: it is cleared here, and the next screen opens on a list
    // instead of an entry.
    if (state.startMissionMode) {
        state.startMissionMode = false;
        state.showingList = 1;
    }
    stopSpeech();
}

void WKavdexScreen::openRememberedPage() {
    // A copy, not a reference: the page methods below set showingList to 1 through stopAndHide, so
    // the shared state could no longer tell whether an entry had been open.
    const WKavdex::Memory state = WKavdex::remembered();
    switch (state.page) {
        case WKavdex::kMapPage:
            showMap(nullptr);
            return;
        case WKavdex::kArchivesPage:
            showArchives(nullptr);
            return;
        case WKavdex::kDialoguePage:
            showDialogue(nullptr);
            break;
        default:
            showBriefings(nullptr);
            break;
    }
    if (state.showingList != 0) return;
    // showEntry takes its index from the list's selection, so the row has to be selected first.
    entryList->selectIndex(state.selectedEntry, true);
    showEntry(nullptr);
}

void WKavdexScreen::selectFirstObjective() {
    const std::vector<MinimapObjective>& markers = mapMarkers();
    for (std::size_t i = 0; i < markers.size(); ++i) {
        // The first objective marker numbered 1 wins. Without one, the earlier selection and its
        // text stay.
        if (markers[i].colour == kObjectiveMarker && markers[i].number == 1) {
            selectedMarker = static_cast<std::int32_t>(i);
            showMarkerText();
            return;
        }
    }
}

void WKavdexScreen::setPageText(const String& text) {
    pageSource_ = text;
    pageText->setText(text, 0);
}

// ---- Pages ------------------------------------------------------------------------------------

void WKavdexScreen::stopAndHide() {
    stopSpeech();
    pageText->hide();
    entryList->hide();
    backButton->hide();
    markerText->hide();
    // Entering a page counts as showing its list; showEntry sets this back to 0 once an entry is
    // opened.
    WKavdex::remembered().showingList = 1;
    invalidate();
}

void WKavdexScreen::showBriefings(ButtonPressEvent*) {
    if (theWorld != nullptr) theWorld->kavdexPending = 0;
    stopAndHide();
    WKavdex::remembered().page = WKavdex::kBriefingsPage;
    if (listsCampaignBriefings()) {
        std::vector<WListItem*> rows;
        if (theCampaign != nullptr) {
            // Finished missions keep their place in the list, because the row's index is later
            // used for journalBriefings in showEntry and for journalMissions in
            // playCampaignBriefing. Leaving a row out would open the wrong briefing.
            for (const String& key : theCampaign->journalMissions) {
                CoreMission* mission = theCampaign->findCoreMission(key);
                // A mission the campaign cannot find is listed under its raw key.
                const String name = mission != nullptr ? mission->getDisplayName() : key;
                if (theCampaign->isMissionComplete(key)) {
                    rows.push_back(
                        new WCompleteItem(Point(0, kRowHeight), name, missionText(String("mission_complete"))));
                } else {
                    rows.push_back(new WStdItem(Point(0, kRowHeight), nullptr, name,
                                                EventCallback(this, &WKavdexScreen::showEntry), EventCallback(), true,
                                                0, false));
                }
            }
        }
        entryList->setItems(rows);
        entryList->show();
        return;
    }
    String text;
    if (theWorld != nullptr) {
        for (const String& key : theWorld->objectives) {
            // Completed objectives are grey and open ones green. Every entry, the first included,
            // begins with two line breaks.
            text += theWorld->isObjectiveComplete(key) ? "\n\n<rgb:128,128,128>" : "\n\n<rgb:0,255,0>";
            text += missionText(key);
        }
    }
    setPageText(text);
    pageText->show();
}

void WKavdexScreen::showDialogue(ButtonPressEvent*) {
    stopAndHide();
    WKavdex::remembered().page = WKavdex::kDialoguePage;
    // One row per title, in order: showEntry uses the row's index to pick the lines from
    // dataEntryLines.
    std::vector<WListItem*> rows;
    if (theWorld != nullptr)
        for (const String& title : theWorld->dataEntryTitles)
            rows.push_back(new WStdItem(Point(0, kRowHeight), nullptr, title,
                                        EventCallback(this, &WKavdexScreen::showEntry), EventCallback(), true, 0,
                                        false));
    entryList->setItems(rows);
    entryList->show();
}

void WKavdexScreen::showArchives(ButtonPressEvent*) {
    stopAndHide();
    WKavdex::remembered().page = WKavdex::kArchivesPage;
    // Rows follow movieTitleKeys, while showEntry looks up the film by the same index in
    // movieFiles, so the two lists have to run in parallel.
    std::vector<WListItem*> rows;
    if (theCampaign != nullptr)
        for (const String& key : theCampaign->movieTitleKeys)
            rows.push_back(new WStdItem(Point(0, kRowHeight), nullptr, missionText(key),
                                        EventCallback(this, &WKavdexScreen::showEntry), EventCallback(), true, 0,
                                        false));
    entryList->setItems(rows);
    entryList->show();
}

void WKavdexScreen::showMap(ButtonPressEvent*) {
    stopAndHide();
    WKavdex::remembered().page = WKavdex::kMapPage;
    markerText->show();
    // Each visit to the map goes back to objective 1 if there is one, whatever marker was selected
    // before.
    selectFirstObjective();
}

void WKavdexScreen::showEntry(WindowEvent*) {
    WKavdex::Memory& state = WKavdex::remembered();
    // Read before the archives branch clears the selection, which would lose the row that was
    // clicked.
    const std::int32_t index = entryList->getSelectedIndex();
    if (state.page == WKavdex::kArchivesPage) {
        entryList->clearSelection(false);
        if (theCampaign == nullptr || !indexes(theCampaign->movieFiles, index)) return;
        // The film is queued first and the main window then plays the queue. Under another kind of
        // parent it just stays queued.
        movieQueue().push_back(theCampaign->movieFiles[static_cast<std::size_t>(index)]);
        if (auto* main = dynamic_cast<WGameMain*>(parent())) main->playQueuedMovies(nullptr);
        return;
    }
    // Remembered so that openRememberedPage can reopen this entry. Archive films have returned
    // above and so are never recorded as an open entry.
    state.showingList = 0;
    state.selectedEntry = index;
    entryList->hide();
    backButton->show();
    pageText->show();
    // Stays empty when the index fits no entry; the pane then shows blank instead of the previous
    // entry's text.
    String text;
    if (state.page == WKavdex::kDialoguePage) {
        if (theWorld != nullptr && indexes(theWorld->dataEntryLines, index))
            for (const String& line : theWorld->dataEntryLines[static_cast<std::size_t>(index)]) text += line + "\n\n";
    } else if (theCampaign != nullptr && indexes(theCampaign->journalBriefings, index)) {
        text = theCampaign->journalBriefings[static_cast<std::size_t>(index)];
        playCampaignBriefing(index);
    }
    setPageText(text);
}

void WKavdexScreen::playCampaignBriefing(std::int32_t index) {
    // theCampaign is not tested for null here; showEntry calls this only after testing it.
    if (!indexes(theCampaign->journalMissions, index)) return;
    CoreMission* mission = theCampaign->findCoreMission(theCampaign->journalMissions[static_cast<std::size_t>(index)]);
    // An unknown mission or a path outside the data tree leaves the briefing as text without a
    // voice. So does a mission header that cannot be read or names no speech file, just below.
    if (mission == nullptr || !isSafeDataPath(mission->missionFile)) return;
    MPlayerHeader header;
    if (!World::readMissionInfo(mission->missionFile, header) || header.speechFilePath.empty()) return;
    String folder;
    String name;
    FileManager::splitPath(header.speechFilePath, &folder, &name, nullptr);
    // The header's own extension is dropped and the name extended: a speech file with the base
    // name m1 leads to m1_BRIEF and m1_BRIEFclean, both mp3, in the same folder.
    const String voice = FileManager::makePath(folder, name + "_BRIEF", String("mp3"));
    const String clean = FileManager::makePath(folder, name + "_BRIEFclean", String("mp3"));
    // Lifted again by stopSpeech, which runs on every page change and when the screen releases its
    // pause.
    soundManager().setPaused(true);
    // The filtered recording plays only if the option is on and the file exists; otherwise the
    // ordinary one is used.
    playSpeech(Options::instance().languageFilter && fileManager().exists(clean) ? clean : voice);
}

void WKavdexScreen::onBackPressed(ButtonPressEvent*) {
    // In this mode the button leaves for the game view instead of returning to a list.
    if (WKavdex::remembered().startMissionMode) {
        onOffPressed(nullptr);
        return;
    }
    // Only dialogue and briefing entries show the back button, so the page is one of those two
    // when it is pressed.
    if (WKavdex::remembered().page == WKavdex::kDialoguePage) {
        showDialogue(nullptr);
    } else {
        showBriefings(nullptr);
    }
}

void WKavdexScreen::onOffPressed(ButtonPressEvent*) {
    if (auto* main = dynamic_cast<InGameWindow*>(parent())) main->openWindow(InGameWindow::kGameView);
}

// ---- The map ----------------------------------------------------------------------------------

WKavdexScreen::MarkerLook WKavdexScreen::markerLook(std::size_t index) const {
    MarkerLook look;
    const std::vector<MinimapObjective>& markers = mapMarkers();
    if (index >= markers.size()) return look;
    const MinimapObjective& marker = markers[index];
    // Values outside 0 to 2 fall back to the medium size here and to the first colour below, which
    // keeps the table lookups in range: a size of 5 gives index 1 and a half side of 20.
    look.sizeIndex = marker.size >= 0 && marker.size <= 2 ? marker.size : 1;
    const std::int32_t kind = marker.colour >= 0 && marker.colour <= 2 ? marker.colour : 0;
    const std::int32_t half = kMarkerHalfSizes[look.sizeIndex];
    const std::int32_t cx = kMapLeft + marker.x;
    const std::int32_t cy = kMapTop + marker.y;
    // The marker's position is its centre, measured from the map's top left corner. With x at 100
    // and the small size, the square runs from 90 to 110 right of kMapLeft.
    look.rect = Rect(cx - half, cy - half, cx + half, cy + half);
    // Selection overrides the kind's colour, so even a selected objective is white, as are its
    // number and title.
    look.colour = static_cast<std::int32_t>(index) == selectedMarker ? ColorVector::white : kMarkerColours[kind];
    if (marker.colour == kObjectiveMarker && marker.number > 0) {
        // Sixteen bytes hold the ten digits of the largest 32-bit number and the terminator.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", marker.number);
        look.number = String(digits);
    }
    return look;
}

std::int32_t WKavdexScreen::titleLeft(const Rect& markerRect, std::int32_t titleWidth) {
    std::int32_t left = (markerRect.left + markerRect.right) / 2 - titleWidth / 2;
    if (left + titleWidth > kMapRight) left = kMapRight - titleWidth;
    // The left edge is checked last and so wins: a title wider than the map starts at kMapLeft and
    // runs over on the right.
    if (left < kMapLeft) left = kMapLeft;
    return left;
}

void WKavdexScreen::showMarkerText() {
    // Cleared first so that no old text remains when the selection fits no marker.
    markerText->setText(String(), 0);
    const std::vector<MinimapObjective>& markers = mapMarkers();
    if (indexes(markers, selectedMarker))
        markerText->setText(missionText(markers[static_cast<std::size_t>(selectedMarker)].titleKey), 0);
    invalidate();
}

bool WKavdexScreen::onMousePress(const Point& point, std::uint8_t, std::uint16_t) {
    // The right and bottom edges lie outside the map. A press out there changes nothing but still
    // counts as handled.
    if (point.x < kMapLeft || point.x >= kMapRight || point.y < kMapTop || point.y >= kMapBottom) return true;
    const std::vector<MinimapObjective>& markers = mapMarkers();
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const MarkerLook look = markerLook(i);
        const std::int32_t half = kMarkerHalfSizes[look.sizeIndex];
        const std::int32_t dx = point.x - (look.rect.left + half);
        const std::int32_t dy = point.y - (look.rect.top + half);
        // Squared distances avoid a root, and the rim itself misses. For a small marker an offset
        // of 6 and 7 gives 85, below 100, and hits; 6 and 8 gives exactly 100 and does not. Where
        // circles overlap, the lowest index wins because the loop stops there.
        if (dx * dx + dy * dy < half * half) {
            selectedMarker = static_cast<std::int32_t>(i);
            showMarkerText();
            break;
        }
    }
    return true;
}

void WKavdexScreen::draw(DrawContext& context) {
    if (!WKavdex::pendingSpeech.empty()) {
        playSpeech(WKavdex::pendingSpeech);
        // Emptied at once, so the speech starts on one draw and not again on every frame.
        WKavdex::pendingSpeech = String();
    }
    WPicture::draw(context);
    if (WKavdex::remembered().page != WKavdex::kMapPage) return;
    Style& style = controls::styleOf(*this);
    if (theWorld != nullptr && theWorld->mplayerHeader.minimapImage) {
        Image* map = theWorld->mplayerHeader.minimapImage.get();
        // A smaller picture is drawn as far as it goes.
        const Rect part(0, 0, std::min(map->width(), kMapRight - kMapLeft),
                        std::min(map->height(), kMapBottom - kMapTop));
        context.drawImage(map, Point(kMapLeft, kMapTop), &part, nullptr);
    }
    if (northImage_ && northImage_->palette() != nullptr) {
        const ColorVector& green = style.color_consoleGreen;
        // The arrow is tinted to half the console green through its palette, so this has to come
        // before it is drawn.
        northImage_->palette()->setColorScale(ColorVector(green.r * 0.5f, green.g * 0.5f, green.b * 0.5f));
    }
    if (northImage_) context.drawImage(northImage_.get(), kNorthAt, nullptr, nullptr);
    const std::vector<MinimapObjective>& markers = mapMarkers();
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const MarkerLook look = markerLook(i);
        const bool selected = static_cast<std::int32_t>(i) == selectedMarker;
        // A selected large marker has size index 2, so 2 * 2 + 1 picks picture 5, the last one.
        Image* image = markerImages_[static_cast<std::size_t>(look.sizeIndex * 2 + (selected ? 1 : 0))].get();
        if (image != nullptr) {
            // Markers of one size share a picture and its palette, so the tint is set again before
            // each draw; otherwise a marker would take the colour of the one before.
            if (image->palette() != nullptr) image->palette()->setColorScale(look.colour);
            context.drawImage(image, Point(look.rect.left, look.rect.top), nullptr, nullptr);
        }
        const Image* plain = markerImages_[static_cast<std::size_t>(look.sizeIndex * 2)].get();
        if (!look.number.empty() && plain != nullptr) {
            // Measured on the plain picture even for a selected marker, so the number keeps its
            // place when the selection changes.
            const Rect onImage(look.rect.left, look.rect.top, look.rect.left + plain->width(),
                               look.rect.top + plain->height());
            style.drawText(context, style.font_normal, look.colour, onImage, look.number, kCentredText, false);
        }
    }
    // Drawn after the loop so that no marker covers the title.
    if (indexes(markers, selectedMarker) && style.font_normal != nullptr) {
        const MarkerLook look = markerLook(static_cast<std::size_t>(selectedMarker));
        // The marker's key serves two texts: with "title_" in front it gives the caption drawn
        // here, and alone it gives the longer text in showMarkerText.
        const String title = missionText(String("title_") + markers[static_cast<std::size_t>(selectedMarker)].titleKey);
        if (!title.empty()) {
            Font* font = style.font_normal;
            const std::int32_t titleWidth = font->textSize(title).x;
            // One line height above the square, so the caption's bottom edge meets the marker's
            // top.
            const std::int32_t top = look.rect.top - font->getHeight();
            const std::int32_t left = titleLeft(look.rect, titleWidth);
            style.drawText(context, font, look.colour, Rect(left, top, left + titleWidth, look.rect.top), title, 0,
                           false);
        }
    }
    resetZarDrawState();
}

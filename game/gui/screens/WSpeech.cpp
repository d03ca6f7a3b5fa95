/*
 * Lays a conversation bar across its parent's width and passes talker and partner on to the
 * barter, gamble and recruit screens. The constructor builds the children at the picture's
 * coordinates, shifts them to fit the parent, takes the World's pause and saves camera, current
 * character and selection. setSpeech then fills in the text, decides which action buttons show and
 * stores the two handles that the button callbacks use. onClose and the destructor both lead to
 * tearDown, which puts the saved view back and releases the pause.
 */
#include "game/gui/screens/WSpeech.h"

#include "common/Language.h"
#include "common/WQELButton.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/WText.h"
#include "engine/image/ZarDrawState.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/Style.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WPortrait.h"
#include "game/world/Player.h"
#include "game/world/PlayerSetup.h"
#include "game/world/World.h"

namespace {

// These positions are in the picture's own coordinates; the constructor moves the finished
// children when the parent's width differs.
const Rect kSpeechTextRect(281, 21, 745, 117);
const Point kSpeechPortraitAt(145, 12);
/// A column of the picture's blank band between its left edge and the portrait.
constexpr std::int32_t kStretchColumn = 60;

WQELButton* speechButton(WSpeech* window, std::int32_t y, const char* labelKey,
                         void (WSpeech::*callback)(ButtonPressEvent*)) {
    return new WQELButton(window, Point(WSpeech::kButtonX, y), EventCallback(window, callback),
                          Language::interfaceTexts.Find(String(labelKey)), WQELButton::kSmall);
}

/// A handle that still names a live entity other than the null one.
bool speechPartyLive(EntityHandle handle) { return handle.index != 0 && liveEntity(handle) != nullptr; }

}  // namespace

WSpeech::WSpeech(WWindow* parent) : WPicture(parent, Point(0, 0), String(kBackground)) {
    // Without a loaded picture the size would stay zero, and the width arithmetic below needs a
    // real one.
    if (width() == 0 || height() == 0) setSize(kSize);
    setModalFlag();
    speechButton(this, 80, "genericGui_done", &WSpeech::onDone);
    gambleButton = speechButton(this, 25, "barterGUI_gamble", &WSpeech::onGamble);
    // Barter and recruit share one place; the partner allows one or the other.
    barterButton = speechButton(this, 53, "equipMenu_barter", &WSpeech::onBarter);
    recruitButton = speechButton(this, 53, "speechGUI_recruit", &WSpeech::onRecruit);
    speechText = new WTextList(this, kSpeechTextRect, style() != nullptr ? style()->font_console : nullptr);
    if (style() != nullptr) speechText->setColor(style()->color_consoleGreen);
    portrait = new WPortrait(this, kSpeechPortraitAt);
    // No action is offered until setSpeech has looked at the partner.
    for (WQELButton* button : {gambleButton, barterButton, recruitButton}) button->hide();
    // The window spans the screen, over the whole game bar. The picture is
    // wider than an 800-pixel screen: its left edge goes and the rest moves
    // left. On a wider screen its blank band left of the portrait stretches
    // and the rest moves right.
    if (parent != nullptr && parent->width() > 0 && width() != parent->width()) {
        // With a 904-wide window, an 800-wide parent gives 104 and the portrait moves from x 145
        // to 41; a 1024-wide parent gives -120 and it moves to 265. This must be computed before
        // setSize changes width(), and the loop must follow the creation of the children, since it
        // moves just those that exist.
        cutLeft_ = width() - parent->width();
        for (WWindow* child = firstChild(); child != nullptr; child = child->next())
            child->moveTo(Point(child->rect().left - cutLeft_, child->rect().top));
        setSize(Point(parent->width(), height()));
    }
    // The pause comes before the early return below, so it holds even when there is no main window
    // to save a view from.
    worldPause_.set(true);
    WGameMain* main = WGameMain::current();
    if (main == nullptr) return;
    savedCamera = main->worldView->viewCentre();
    if (Player* player = main->worldView->getPlayer()) {
        savedCurrent = player->currentEntity;
        addSelectedMembers(savedSelection, *player);
    }
}

WSpeech::~WSpeech() { tearDown(); }

void WSpeech::onClose() { tearDown(); }

void WSpeech::setSpeech(const String& spoken, EntityHandle talkerHandle, EntityHandle partnerHandle) {
    text = spoken;
    speechText->setText(spoken, 0);
    if (liveEntity(partnerHandle) == nullptr) partnerHandle = EntityHandle();
    Entity* other = liveEntity(partnerHandle);
    const bool multiplayer = theWorld != nullptr && theWorld->multiplayer != 0;
    // Each setVisible below tests acts first, so other is not dereferenced when it is null.
    const bool acts = !multiplayer && speechPartyLive(talkerHandle) && other != nullptr;
    gambleButton->setVisible(acts && other->canGamble());
    barterButton->setVisible(acts && other->canBarter());
    recruitButton->setVisible(acts && other->isRecruitMaster());
    talker = talkerHandle;
    partner = partnerHandle;
    portrait->setEntity(partner);
}

void WSpeech::draw(DrawContext& context) {
    if (cutLeft_ == 0 || image() == nullptr) {
        WPicture::draw(context);
        return;
    }
    if (cutLeft_ > 0) {
        context.drawImage(image(), Point(-cutLeft_, 0), nullptr, nullptr);
    } else {
        // For a stretch of 120, picture columns 0 to 59 stay in place, column 60 is repeated at x
        // 60 to 179, and the picture from column 60 on is drawn at x 180. That matches the 120
        // pixels by which the constructor moved the children.
        const std::int32_t stretch = -cutLeft_;
        const auto pictureWidth = static_cast<std::int32_t>(image()->width());
        const auto pictureHeight = static_cast<std::int32_t>(image()->height());
        const Rect before(0, 0, kStretchColumn, pictureHeight);
        const Rect column(kStretchColumn, 0, kStretchColumn + 1, pictureHeight);
        const Rect after(kStretchColumn, 0, pictureWidth, pictureHeight);
        context.drawImage(image(), Point(0, 0), &before, nullptr);
        for (std::int32_t x = 0; x < stretch; ++x)
            context.drawImage(image(), Point(kStretchColumn + x, 0), &column, nullptr);
        context.drawImage(image(), Point(kStretchColumn + stretch, 0), &after, nullptr);
    }
    resetZarDrawState();
}

void WSpeech::onDone(ButtonPressEvent*) {
    WGameMain* main = WGameMain::current();
    // If the main window holds this conversation, it does the switch back to the game view; any
    // other instance closes itself.
    if (main != nullptr && main->speech == this) {
        main->openWindow(InGameWindow::kGameView);
        return;
    }
    tryClose(16);
}

void WSpeech::onBarter(ButtonPressEvent*) {
    if (theWorld != nullptr && theWorld->handler != nullptr) theWorld->handler->openBarter(talker, partner);
}

void WSpeech::onGamble(ButtonPressEvent*) {
    // The main window sets the new screen's trader, and refuses a game that cannot trade.
    if (WGameMain* main = WGameMain::current()) main->openGamble(talker, partner);
}

void WSpeech::onRecruit(ButtonPressEvent*) {
    WGameMain* main = WGameMain::current();
    if (main == nullptr) return;
    // The recruiter is set before openWindow, so it is already in place while the recruit screen
    // is being opened.
    main->recruiter = partner;
    if (Player* player = main->worldView->getPlayer()) {
        selectOnly(savedSelection, *player);
        savedSelection.clear();
        main->worldView->shareSelection();
    }
    main->openWindow(InGameWindow::kRecruit);
}

void WSpeech::tearDown() {
    // A closed window is later destroyed too; without this flag the second pass would pull camera
    // and selection back again after play has resumed.
    if (tornDown_) return;
    tornDown_ = true;
    if (soundManager().isPlaying(SoundManager::kSpeechKey)) soundManager().stop(SoundManager::kSpeechKey);
    soundManager().setPaused(false);
    if (WGameMain* main = WGameMain::current()) {
        WGameWorld* view = main->worldView;
        view->glideTo(savedCamera);
        if (Player* player = view->getPlayer()) {
            // The selection must return before the choice below, because focusFirstSelected
            // depends on it when the saved character has died or was never recorded.
            selectOnly(savedSelection, *player);
            view->shareSelection();
        }
        if (speechPartyLive(savedCurrent)) {
            view->setCurrentEntity(savedCurrent);
        } else {
            view->focusFirstSelected();
        }
    }
    // This stands outside the main window check, so the pause ends even when there is no view to
    // restore.
    worldPause_.set(false);
}

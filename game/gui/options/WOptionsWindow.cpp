/*
 * Frames the three option pages with tabs, a title and the Done and Cancel buttons, and decides
 * what becomes of the settings on closing. The pages edit the shared Options record directly, so a
 * copy is taken before they are built and Cancel writes it back. Both buttons go through
 * applySettings, which passes the record on to a single-player World and the language filter
 * service, and then through finish, which opens the game menu in a mission and closes the window
 * elsewhere.
 */
#include "game/gui/options/WOptionsWindow.h"

#include "common/OptionsServices.h"
#include "common/WQELButton.h"
#include "common/WQELText.h"
#include "common/WTabGroup.h"
#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"
#include "game/gui/options/OptionsPageSupport.h"
#include "game/gui/options/WDisplayOptions.h"
#include "game/gui/options/WGameOptions.h"
#include "game/gui/options/WSoundOptions.h"

namespace optionspage {

// Without a running mission runningGameWindow gives null, the cast keeps it null and nothing is
// repainted.
void repaintGameWindow() {
    if (auto* window = dynamic_cast<WWindow*>(runningGameWindow())) window->invalidate();
}

}  // namespace optionspage

// savedOptions is copied in the initializer list, before any page exists that could change the
// record.
WOptionsWindow::WOptionsWindow(WWindow* parent)
    : WWindow(parent, Rect(0, 0, 800, 600)), savedOptions(Options::instance()) {
    using optionspage::text;
    topImage = imageFormatManager().getImage(String("gui/back/options_top"), true);
    bottomImage = imageFormatManager().getImage(String("gui/back/options_bot"), true);

    soundPage = new WSoundOptions(this);
    displayPage = new WDisplayOptions(this);
    gamePage = new WGameOptions(this);

    tabGroup = new WTabGroup(this, Rect(26, 5, 358, 61));
    const EventCallback onTab(this, &WOptionsWindow::showCurrentTab);
    gameTab = new WTab(tabGroup, Rect(0, 0, 115, 56), onTab, String("gui/btn/optionstab1"), false);
    displayTab = new WTab(tabGroup, Rect(115, 0, 215, 56), onTab, String("gui/btn/optionstab2"), false);
    soundTab = new WTab(tabGroup, Rect(215, 0, 320, 56), onTab, String("gui/btn/optionstab3"), false);
    gameTab->helpText = text("optionsGameHelp_title");
    displayTab->helpText = text("optionsDisplayHelp_title");
    soundTab->helpText = text("optionsSoundHelp_title");
    for (WTab* tab : {gameTab, displayTab, soundTab}) tab->setPressSound(String(kTabSound));
    tabGroup->selectCheckBox(gameTab);

    Style& style = controls::styleOf(*this);
    title = new WQELLargeText(this, Rect(400, 0, 800, 60), String(), Style::kCentred);
    title->setColor(style.color_qelText);
    title->setFont(style.font_large);
    new WQELButton(this, Point(290, 545), EventCallback(this, &WOptionsWindow::onDone), text("genericGui_done"),
                   WQELButton::kBig);
    new WQELButton(this, Point(540, 545), EventCallback(this, &WOptionsWindow::onCancel), text("genericGui_cancel"),
                   WQELButton::kBig);
    // Captions are placed in window coordinates, the tabs inside the group at (26, 5). The display
    // tab starts at 26 + 115 = 141 and its caption box at 136, so moving a tab means moving its
    // caption too.
    const struct {
        Rect place;
        const char* key;
    } tabLabels[] = {{Rect(26, 5, 146, 58), "optionsTab_game"},
                     {Rect(136, 5, 256, 58), "optionsTab_display"},
                     {Rect(228, 5, 348, 58), "optionsTab_sound"}};
    for (const auto& label : tabLabels) {
        auto* caption = new WText(this, label.place, text(label.key), style.font_tallThin, Style::kCentred);
        caption->setColor(style.color_buttonYellow);
    }
    // Uses the pages, the tabs and the title, so it has to come after all of them are created.
    showCurrentTab();
    worldPause_.set(true);
}

// Pairs with set(true) at the end of the constructor.
WOptionsWindow::~WOptionsWindow() { worldPause_.set(false); }

void WOptionsWindow::draw(DrawContext& context) {
    if (topImage) context.drawImage(topImage.get(), Point(0, 0), nullptr, nullptr);
    if (bottomImage) context.drawImage(bottomImage.get(), Point(0, 540), nullptr, nullptr);
}

// With no tab selected all three pages are hidden and the title keeps its last text.
void WOptionsWindow::showCurrentTab(Event*) {
    WCheckBox* selected = tabGroup->current();
    if (selected == nullptr) {
        soundPage->setVisible(false);
        displayPage->setVisible(false);
        gamePage->setVisible(false);
        return;
    }
    soundPage->setVisible(selected == soundTab);
    displayPage->setVisible(selected == displayTab);
    gamePage->setVisible(selected == gameTab);
    const char* key = selected == soundTab     ? "optionsSound_title"
                      : selected == displayTab ? "optionsDisplay_title"
                                               : "optionsGame_title";
    title->setText(optionspage::text(key));
}

void WOptionsWindow::onDone(Event*) {
    applySettings();
    finish();
}

// A multiplayer World is left untouched; then, as with no World at all, only the language filter
// is passed on.
void WOptionsWindow::applySettings() {
    Options& o = Options::instance();
    if (theWorld != nullptr && theWorld->multiplayer == 0) {
        if (sendGameSettings) {
            sendGameSettings(o.gameSettings);
        } else {
            // The overrides are applied to the World's copy only, so the Options record keeps the
            // values chosen on the page.
            theWorld->gameSettings = o.gameSettings;
            theWorld->gameSettings.applySinglePlayerOverrides();
        }
    }
    optionsServices().setLanguageFilter(o.languageFilter);
}

void WOptionsWindow::onCancel(Event*) {
    undoChanges();
    finish();
}

void WOptionsWindow::undoChanges() {
    Options& o = Options::instance();
    // Must be taken before the saved copy overwrites the record, as keepShownMode needs the mode
    // from before the undo.
    const Options::ShownMode shown = o.shownMode();
    o = savedOptions;
    // The mode kept from before may be one the display no longer takes.
    if (!o.apply()) o.keepShownMode(shown);
    applySettings();
}

bool WOptionsWindow::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    // Escape is Cancel everywhere; in a mission the game window takes it: it
    // undoes the changes and goes back to the game view, as from every
    // window it opens.
    if (key != controls::kEscapeKey || optionspage::runningGameWindow() != nullptr)
        return WWindow::onKeyPress(key, character, modifiers);
    onCancel();
    return true;
}

void WOptionsWindow::finish() {
    // The game menu replaces every open in-game window, this one included.
    if (InGameWindow* game = optionspage::runningGameWindow()) {
        // This window is among those replaced, so no member is touched after the call.
        game->openWindow(InGameWindow::kGameMenu);
        return;
    }
    close(16);
}

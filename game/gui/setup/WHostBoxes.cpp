/*
 * Lays out the host dialog and the password box at fixed coordinates over a background picture,
 * with labels looked up by key in the interface texts. Each constructor builds its controls, lets
 * a shared helper add OK and Cancel near the bottom edge, and ends by giving the keys to its first
 * edit box. Name and password simply stay in their edit boxes for the caller to read. The player
 * limit differs: it goes into the global options whenever it changes, whichever button later ends
 * the dialog.
 */
#include "game/gui/setup/WHostBoxes.h"

#include <algorithm>

#include "common/Language.h"
#include "common/Options.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELText.h"
#include "engine/gui/WEditBox.h"

namespace {

String hostBoxText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

// Sets the caller's own button members through the two references. The height is read from the
// box, so its picture must already have given it a size: 300 high with a lift of 48 puts both
// buttons at y 252.
void addOkCancel(WPicture* box, std::int32_t lift, WQELButton*& ok, WQELButton*& cancel) {
    const std::int32_t y = box->height() - lift;
    ok = new WQELButton(box, Point(30, y), EventCallback(box, &WWindow::closeOk), hostBoxText("genericGui_ok"),
                        WQELButton::kSmall);
    cancel = new WQELButton(box, Point(176, y), EventCallback(box, &WWindow::closeCancel),
                            hostBoxText("genericGui_cancel"), WQELButton::kSmall);
    ok->isDefault = true;
}

}  // namespace

// ---- WCreateServerBox ------------------------------------------------------------------

WCreateServerBox::WCreateServerBox(WWindow* parent, const String& defaultName)
    : WPicture(parent, Point(0, 0), String(kBackground)) {
    // Without a parent the dialog stays at 0, 0. In a parent 800 wide, a dialog 330 wide gets x =
    // 400 - 165 = 235.
    if (parent != nullptr) {
        // Integer halves, so a smaller parent puts the dialog above and left of it.
        moveTo(Point(parent->width() / 2 - width() / 2, parent->height() / 2 - height() / 2));
    }
    new WQELLargeText(this, Rect(46, 22, 280, 49), hostBoxText("multiplayerHostTitle"), 2);
    new WQELMediumText(this, Rect(24, 70, 306, 92), hostBoxText("multiplayerHostName"), 0);
    nameBox = new WQELEditBox(this, Rect(28, 98, 298, 112), defaultName, EventCallback());
    new WQELMediumText(this, Rect(24, 142, 306, 164), hostBoxText("multiplayerHostPassword"), 0);
    passwordBox = new WQELEditBox(this, Rect(28, 171, 298, 185), String(), EventCallback());
    passwordBox->setMasked(true);
    new WQELMediumText(this, Rect(26, 214, 308, 236), hostBoxText("multiplayerHostMaxClients"), 0);
    maxClientsBox = new WQELIntBox(this, Rect(28, 244, 298, 258), Options::instance().maxClients,
                                   EventCallback(this, &WCreateServerBox::onMaxClientsChanged));
    maxClientsBox->helpText = hostBoxText("multiplayerHostMaxClientsHelp");
    addOkCancel(this, kButtonLift, okButton, cancelButton);
    // The dialog is there to be typed into: the name takes the keys at once.
    nameBox->startEditing();
}

WCreateServerBox::~WCreateServerBox() = default;

void WCreateServerBox::onMaxClientsChanged(TextChangedEvent* event) {
    (void)event;
    // An entry of 40 becomes 32 and an entry of 1 becomes 2. The result is also written back to
    // the box, so the number on screen is the one stored.
    const std::int32_t limit = std::clamp(maxClientsBox->getValue(), kLeastClients, kMostClients);
    Options::instance().maxClients = limit;
    maxClientsBox->setValue(limit);
}

// ---- WPassBox --------------------------------------------------------------------------

WPassBox::WPassBox(WWindow* parent) : WPicture(parent, Point(kLeft, kTop), String(kBackground)) {
    new WQELLargeText(this, Rect(46, 22, 280, 49), hostBoxText("multiplayerJoinTitle"), 2);
    new WQELMediumText(this, Rect(24, 70, 306, 92), hostBoxText("multiplayerJoinPassword"), 0);
    passwordBox =
        new WQELEditBox(this, Rect(28, 98, 298, 112), String(), EventCallback(this, &WPassBox::onPasswordChanged));
    passwordBox->setMasked(true);
    addOkCancel(this, kButtonLift, okButton, cancelButton);
    // The box is there to be typed into: the keys go to it at once, and Enter accepts.
    passwordBox->startEditing();
}

void WPassBox::onPasswordChanged(TextChangedEvent* event) {
    // Only a commit by Enter closes the box, with the same 4 that OK gives; after any other commit
    // it stays open.
    if (event->commitKey == 1) tryClose(4);
}

WPassBox::~WPassBox() = default;

/*
 * Mirrors the World's turn state in a small panel and sends the viewer's end-of-turn choices to
 * the client. Each tick reads the World, hides or shows the panel, keeps it in its parent's
 * corner, and stores whose turn it is and how far the wait has gone. Drawing uses just those
 * stored values, so tick must ask for a redraw when one changes. A button press goes through
 * queueForTurn, which checks the turn again before it queues an opcode.
 */
#include "game/gui/screens/WEndCombat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Language.h"
#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/net/Client.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

constexpr const char* kEndButtonSound = "sound/game/BUTN_SmallRed.wav";

String endCombatText(const char* key) { return Language::interfaceTexts.Find(String(key)); }

/// The label colour of the panel's texts: the yellow of the buttons, twice as bright.
void styleTurnText(WText* text) {
    Style* style = text->style();
    // A text without a style keeps the colour and font it was made with.
    if (style == nullptr) return;
    const ColorVector& yellow = style->color_buttonYellow;
    text->setColor(ColorVector(yellow.r * 2.0f, yellow.g * 2.0f, yellow.b * 2.0f));
    text->setFont(style->font_lite);
}

}  // namespace

// ---- WEndButton ----------------------------------------------------------------------------

WEndButton::WEndButton(WWindow* parent, const Point& position, const EventCallback& onPress, const String& label,
                       const String& secondLine)
    : WImageButton(parent, position, onPress, String("gui/btn/endtrn_up"), String("gui/btn/endtrn_dn"), false),
      secondLine(secondLine) {
    setText(label);
    if (style() != nullptr) setFont(style()->font_lite);
    setTextFlags(Style::kCentred);
    pressSound = kEndButtonSound;
}

WEndButton::~WEndButton() = default;

void WEndButton::draw(DrawContext& context) {
    // The base class's draw is not called: the face and both lines are painted here, since the
    // label takes only the upper half.
    Image* face = isPressed() ? downImage() : upImage();
    if (face != nullptr) context.drawImage(face, Point(0, 0), nullptr, nullptr);
    if (label().empty() || style() == nullptr) return;
    // Both ends of each line's box move by the shift, so the centred text moves whole: a press
    // takes it from 2 pixels right to 1 pixel left.
    const std::int32_t shift = isPressed() ? -1 : 2;
    // Each line centred in its half of the plate inside the face's one-pixel
    // frame: lower, the second line's letters reached the frame's foot.
    const std::int32_t top = 1;
    const std::int32_t bottom = height() - 1;
    // A face 20 high has top 1, bottom 19 and middle 10, so the label lies in rows 1 to 10 and the
    // second line in 10 to 19.
    const std::int32_t middle = (top + bottom) / 2;
    style()->drawText(context, labelFont(), color(), Rect(shift, top, width() + shift, middle), label(), textFlags(),
                      false);
    style()->drawText(context, labelFont(), color(), Rect(shift, middle, width() + shift, bottom), secondLine,
                      textFlags(), false);
}

std::vector<Rect> WEndButton::drawnFrames() const {
    Image* face = isPressed() ? downImage() : upImage();
    // With fewer than three rows nothing is left between the frame's top and foot.
    if (face == nullptr || face->height() < 3) return {};
    // The face's picture may leave columns clear beside its plate: the plate
    // is where the middle row is drawn, its one-pixel frame round it.
    std::int32_t left = face->width(), right = -1;
    {
        // The pixels are read under the lock, which ends with this block; a face that cannot be
        // locked reports no frame.
        ImageLock lock(*face);
        if (!lock) return {};
        for (std::int32_t x = 0; x < face->width(); ++x) {
            if (face->getPixel(Point(x, face->height() / 2)).a == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    // Fewer than three drawn columns leave no inside. A wholly clear row ends here too, as left is
    // still the width and right still -1.
    if (right - left < 2) return {};
    // A face 20 high whose middle row is drawn from column 2 to 37 gives Rect(3, 1, 37, 19), one
    // pixel in from each side.
    return {Rect(left + 1, 1, right, face->height() - 1)};
}

// ---- WEndCombat ----------------------------------------------------------------------------

// The view is the panel's parent, so it outlives the panel.
WEndCombat::WEndCombat(WGameWorld* view, Client& client)
    : WWindow(view, Rect(0, 0, 0, 0)), client_(client), view_(view) {
    ownTurnBackground_ = imageFormatManager().getImage(String("gui/back/end_turn"), false);
    otherTurnBackground_ = imageFormatManager().getImage(String("gui/back/other_turn"), false);
    // The own-turn picture alone sets the panel's size, and it must do so before progressRect is
    // worked out from the width.
    if (ownTurnBackground_)
        setSize(Point(static_cast<std::int32_t>(ownTurnBackground_->width()),
                      static_cast<std::int32_t>(ownTurnBackground_->height())));
    // Without that picture the width is 0 and this rectangle's right lies left of its left;
    // barLength counts such a span as 0.
    progressRect = Rect(5, 20, width() - 5, 23);

    ownTurnText = new WQELText(this, Rect(11, 5, 112, 16), endCombatText("misc_yourturn") + String(":"), 2);
    styleTurnText(ownTurnText);
    otherTurnText = new WQELText(this, Rect(11, 5, 112, 16), String(), 2);
    styleTurnText(otherTurnText);
    timerText = new WQELText(this, Rect(7, 29, 35, 39), String(), 0);

    endTurnButton = new WEndButton(this, Point(39, 21), EventCallback(this, &WEndCombat::onEndTurn),
                                   endCombatText("misc_end"), endCombatText("misc_turn"));
    endTurnButton->helpText = Language::helpTexts.Find(String("end_turn"));
    endCombatButton = new WEndButton(this, Point(78, 21), EventCallback(this, &WEndCombat::onEndCombat),
                                     endCombatText("misc_end"), endCombatText("misc_scombat"));
    endCombatButton->helpText = Language::helpTexts.Find(String("end_combat"));
    hide();
}

WEndCombat::~WEndCombat() = default;

// Fractions of a second are cut off: 125.9 becomes 125 and reads "2:05". Negative and non-finite
// times read "0:00".
String WEndCombat::clockText(float secondsLeft) {
    // Saturated: a long limit must not overflow the whole seconds.
    const float clamped = std::isfinite(secondsLeft) ? std::fmin(std::fmax(secondsLeft, 0.0f), 2.0e9f) : 0.0f;
    const auto whole = static_cast<std::int32_t>(clamped);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return String(text);
}

std::int32_t WEndCombat::barLength() const {
    // A fraction out of range or not finite must not draw past the bar.
    float fraction = std::isfinite(waitFraction) ? waitFraction : 1.0f;
    fraction = std::fmin(std::fmax(fraction, 0.0f), 1.0f);
    const std::int32_t span = std::max(progressRect.right - progressRect.left, 0);
    return static_cast<std::int32_t>((1.0f - fraction) * static_cast<float>(span));
}

void WEndCombat::tick() {
    if (theWorld == nullptr) return;
    if (theWorld->turnMode == 0) {
        if (isVisible()) hide();
        return;
    }
    if (WWindow* holder = parent()) {
        const Point corner(holder->width() - width(), holder->height() - height());
        // The corner is worked out anew each tick, so the panel follows a parent that changes
        // size, but it moves only when the corner differs.
        if (topLeft() != corner) moveTo(corner);
    }
    if (!isVisible()) show();

    Player* turnPlayer = theWorld->currentTurnPlayer();
    Player* viewer = view_->getPlayer();
    // With no turn player or no viewer the panel stays up with what it last showed.
    if (turnPlayer == nullptr || viewer == nullptr) return;
    const bool own = turnPlayer == viewer;
    // The side decides which background draw paints, so a change redraws the whole panel and not
    // just the bar.
    if (own != isOwnTurn) {
        isOwnTurn = own;
        invalidate();
    }
    endTurnButton->setVisible(own);
    endCombatButton->setVisible(own);
    ownTurnText->setVisible(own);
    otherTurnText->setVisible(!own);

    if (own) {
        const float left = theWorld->turnTimeLeft();
        // No limit (or single player) answers -1.
        if (!std::isfinite(left) || left < 0.0f) {
            timerText->setVisible(false);
        } else {
            timerText->setVisible(true);
            const String clock = clockText(left);
            // Ticks come far more often than the clock's text changes, so the text is set only
            // when it reads differently.
            if (timerText->text() != clock) timerText->setText(clock);
        }
    } else {
        timerText->setVisible(false);
        const String whose = turnPlayer->isHuman() ? endCombatText("misc_otherturn") + String(": ") + turnPlayer->name
                                                   : endCombatText("misc_computer");
        if (otherTurnText->text() != whose) otherTurnText->setText(whose);
    }

    const float fraction = theWorld->turnFractionFor(viewer);
    if (fraction != waitFraction) {
        waitFraction = fraction;
        // Only the bar depends on the fraction, so only its strip is redrawn.
        invalidateRect(progressRect);
    }
}

void WEndCombat::draw(DrawContext& context) {
    if (isOwnTurn) {
        if (ownTurnBackground_) context.drawImage(ownTurnBackground_.get(), Point(0, 0), nullptr, nullptr);
        // The bar belongs to the other side's turn; on the viewer's own turn the buttons and clock
        // lie over the bare background.
        return;
    }
    if (otherTurnBackground_) context.drawImage(otherTurnBackground_.get(), Point(0, 0), nullptr, nullptr);
    const std::int32_t length = barLength();
    if (length > 0)
        context.rect(Rect(progressRect.left, progressRect.top, progressRect.left + length, progressRect.bottom),
                     Color(0, 255, 255, 255), 1, nullptr);
}

void WEndCombat::queueForTurn(std::uint8_t opcode) {
    // Commands go out in turn modes 1 and 2 only, although tick shows the panel in any mode but 0.
    if (theWorld == nullptr || (theWorld->turnMode != 1 && theWorld->turnMode != 2)) return;
    // The buttons' visibility dates from the last tick and the turn may have passed since, so
    // ownership is checked at the press itself.
    if (!client_.isLocalPlayer(theWorld->currentTurnPlayer())) return;
    EntityHandle entity;
    client_.queueSimpleCommand(theWorld->currentTurnEntity(entity), opcode);
}

void WEndCombat::onEndTurn(Event*) { queueForTurn(kEndTurnOpcode); }

void WEndCombat::onEndCombat(Event*) { queueForTurn(kEndCombatOpcode); }

/*
 * Edits team names, their multiplayer flags and a grid of relations between teams, writing each
 * change straight into the World. A press on a grid cell changes the cell's own value and posts an
 * event; the dialog answers by storing the value in both the default and the current relation
 * table, and mirrors it to the opposite cell when "Mutual Feeling" is ticked. Cells read back from
 * the default table, and changing a team's flag refreshes the whole grid because dimming depends
 * on both teams of a cell.
 */
#include "editor/WTeamSetup.h"

#include <algorithm>

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/GuiColour.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/WindowEvent.h"
#include "engine/style/Style.h"
#include "game/world/World.h"

namespace {

constexpr std::uint8_t kRelationLowerButton = 1;
constexpr std::uint8_t kRelationRaiseButton = 2;
constexpr std::uint8_t kRelationResetButton = 3;
// Side of the square relation table, indices 0 to 8. The grid edits teams 1 to 8, so row and
// column 0 are not reachable from it.
constexpr std::int32_t kRelationTeams = 9;
constexpr std::int32_t kTeamSetupWidth = 500;
constexpr std::int32_t kTeamSetupHeight = 400;

// The table is flat, with the feeling team choosing the row: a = 2, b = 5 gives 9 * 2 + 5 = 23,
// while the reverse feeling sits at 47. Nothing is checked here, so callers must ensure a World
// and both teams within 0 to 8.
std::int8_t& defaultRelation(std::int32_t a, std::int32_t b) {
    return theWorld->defaultRelations[static_cast<std::size_t>(kRelationTeams * a + b)];
}

/// An edited relation holds from the start of play: the current table the
/// level stores follows its default, and the other pairs stay as they were.
void setRelation(std::int32_t a, std::int32_t b, std::int8_t value) {
    defaultRelation(a, b) = value;
    theWorld->relations[static_cast<std::size_t>(kRelationTeams * a + b)] = value;
}

// Answers false for a missing World or a team out of range, which makes the cells concerned appear
// dimmed.
bool teamEnabled(std::int32_t team) {
    return theWorld != nullptr && team >= 0 && team < kRelationTeams &&
           theWorld->teams[static_cast<std::size_t>(team)].mpEnabled != 0;
}

// Also formats relation values, so the result can be longer than one character, such as "-10".
String teamDigit(std::int32_t n) {
    String digit;
    digit.format("%d", static_cast<int>(n));
    return digit;
}

}  // namespace

// ---- One cell ---------------------------------------------------------------------------

WAlignmentControl::WAlignmentControl(WWindow* parent, const Rect& rect, std::int32_t fromTeam, std::int32_t toTeam,
                                     const EventCallback& onChange)
    : WWindow(parent, rect), fromTeam_(fromTeam), toTeam_(toTeam), onChange_(onChange) {
    refresh();
}

WAlignmentControl::~WAlignmentControl() = default;

void WAlignmentControl::refresh() {
    // Without a World or with a team out of range the previous value stays, while the dimming
    // below is still worked out.
    if (theWorld != nullptr && fromTeam_ >= 0 && fromTeam_ < kRelationTeams && toTeam_ >= 0 && toTeam_ < kRelationTeams)
        value_ = defaultRelation(fromTeam_, toTeam_);
    dimmed_ = fromTeam_ == toTeam_ || !teamEnabled(fromTeam_) || !teamEnabled(toTeam_) ? 1 : 0;
    invalidate();
}

void WAlignmentControl::setValue(std::int32_t value) {
    // The limits are applied after this test, so setValue(25) shows 10 on an ordinary cell. No
    // event is posted, which lets onCell update the mirrored cell without being called again for
    // it.
    if (fromTeam_ == toTeam_) return;
    value_ = std::max(std::min(value, kGreatestRelation), kLeastRelation);
    invalidate();
}

ColorVector WAlignmentControl::relationColour() const {
    ColorVector colour(0.0f, 1.0f, 0.0f);
    if (value_ < 0) {
        // Strong feelings give pure hues and weak ones pale: -10 gives 0 and full red, -1 gives 9
        // * 0.05 = 0.45 and a light red. The positive side does the same in blue, and 0 keeps the
        // green set above.
        const float pale = static_cast<float>(value_ + 10) * 0.05f;
        colour = ColorVector(1.0f, pale, pale);
    } else if (value_ > 0) {
        const float pale = static_cast<float>(10 - value_) * 0.05f;
        colour = ColorVector(pale, pale, 1.0f);
    }
    if (fromTeam_ == toTeam_) colour = ColorVector(0.0f, 0.0f, 0.0f);
    if (dimmed_ != 0) colour = colour.brightened(-0.5f);
    return colour;
}

void WAlignmentControl::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const Rect whole(0, 0, width(), height());
    context.rect(whole, Style::toColor(relationColour()), 1, nullptr);
    // Black reads on the light cells; a dimmed or deep blue one takes white.
    const ColorVector digit = guicolour::readableOn(ColorVector(0.0f, 0.0f, 0.0f), relationColour());
    style.drawText(context, nullptr, digit, whole, teamDigit(value_), 2, false);
}

bool WAlignmentControl::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    (void)point;
    (void)modifiers;
    // The press is still reported as handled, but no event goes out, so the relation of a team to
    // itself cannot be edited here.
    if (fromTeam_ == toTeam_) return true;
    if (button == kRelationLowerButton) value_ = std::max(value_ - 1, kLeastRelation);
    if (button == kRelationRaiseButton) value_ = std::min(value_ + 1, kGreatestRelation);
    if (button == kRelationResetButton) value_ = 0;
    // Posted after value_ has changed, because the dialog's handler reads the new value from the
    // cell. A button other than the three above posts as well, with the value unchanged.
    WindowEvent event(this);
    onChange_.post(&event);
    invalidate();
    return true;
}

// ---- The dialog -------------------------------------------------------------------------

WTeamSetup::WTeamSetup(WWindow* parent, const Rect& rect)
    : WDialog(parent, Rect(rect.left, rect.top, rect.left + kTeamSetupWidth, rect.top + kTeamSetupHeight),
              String("Team Setup")) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    for (std::int32_t k = 0; k < kTeamCount; ++k) {
        const std::size_t slot = static_cast<std::size_t>(k);
        // Slot k stands for team k + 1 throughout the dialog: the arrays here start at 0, the
        // World's teams are addressed from 1.
        const Team* team = theWorld != nullptr ? &theWorld->teams[slot + 1] : nullptr;
        nameBoxes_[slot] =
            new WEditBox(this, Rect(10, 51 + 21 * k, 200, 71 + 21 * k), team != nullptr ? team->name : String(),
                         EventCallback(this, &WTeamSetup::onName));
        enabledBoxes_[slot] =
            new WCheckBox(this, Rect(210, 51 + 21 * k, 300, 71 + 21 * k), EventCallback(this, &WTeamSetup::onEnabled),
                          String("MP Enabled"), team != nullptr && team->mpEnabled != 0);
    }
    for (std::int32_t i = 0; i < kTeamCount; ++i) {
        // i is the feeling team and picks the column, j the team felt about and picks the row.
        // Cells are 20 pixels wide on a 21 pixel step, so team 2 towards team 3 starts at (341,
        // 92).
        for (std::int32_t j = 0; j < kTeamCount; ++j)
            cells_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                new WAlignmentControl(this, Rect(320 + 21 * i, 50 + 21 * j, 340 + 21 * i, 70 + 21 * j), i + 1, j + 1,
                                      EventCallback(this, &WTeamSetup::onCell));
        new WText(this, Rect(320 + 21 * i, 30, 340 + 21 * i, 50), teamDigit(i + 1), 2);
    }
    auto* enemy = new WText(this, Rect(w - 110, 230, w - 10, 250), String("Enemy < 0"), 0);
    // The scale's hues, light enough to read on the dialog's dark face.
    enemy->setColor(ColorVector(1.0f, 0.55f, 0.55f));
    auto* neutral = new WText(this, Rect(w - 110, 250, w - 10, 270), String("Neutral = 0"), 0);
    neutral->setColor(ColorVector(0.0f, 1.0f, 0.0f));
    auto* friendly = new WText(this, Rect(w - 110, 270, w - 10, 290), String("Friend > 0"), 0);
    friendly->setColor(ColorVector(0.63f, 0.63f, 1.0f));
    // Has no callback: onCell reads it when a cell changes, so ticking it leaves existing
    // relations alone.
    mutualBox_ = new WCheckBox(this, Rect(w - 115, 300, w - 10, 320), EventCallback(), String("Mutual Feeling"), false);
    new WButton(this, Rect(w - 110, h - 30, w - 10, h - 10), EventCallback(this, &WWindow::closeCancel), String("Ok"));
    refreshCells();
}

WTeamSetup::~WTeamSetup() = default;

void WTeamSetup::draw(DrawContext& context) {
    WDialog::draw(context);
    // The cells span 320 to 487 across and 50 to 217 down, so the frame sits just outside them.
    // These numbers must move together with the cell layout in the constructor.
    controls::styleOf(*this).drawSunkenFrame(context, Rect(318, 48, 488, 218), true);
}

void WTeamSetup::refreshCells() {
    for (auto& column : cells_)
        for (WAlignmentControl* cell : column) cell->refresh();
}

void WTeamSetup::onName(TextChangedEvent* event) {
    if (theWorld == nullptr || event == nullptr) return;
    for (std::size_t k = 0; k < nameBoxes_.size(); ++k)
        if (event->window == nameBoxes_[k]) theWorld->teams[k + 1].name = event->text;
}

void WTeamSetup::onEnabled(CheckBoxChangeEvent* event) {
    if (theWorld == nullptr || event == nullptr) return;
    for (std::size_t k = 0; k < enabledBoxes_.size(); ++k)
        if (event->window == enabledBoxes_[k]) theWorld->teams[k + 1].mpEnabled = enabledBoxes_[k]->isChecked() ? 1 : 0;
    // One flag affects a whole column and a whole row of cells, so the grid is refreshed after the
    // World holds the new flag.
    refreshCells();
}

void WTeamSetup::onCell(WindowEvent* event) {
    // The cast also covers a null event or a sender that is not a cell, both of which end at the
    // test below.
    auto* cell = dynamic_cast<WAlignmentControl*>(event != nullptr ? event->window : nullptr);
    if (theWorld == nullptr || cell == nullptr) return;
    const std::int32_t a = cell->fromTeam();
    const std::int32_t b = cell->toTeam();
    setRelation(a, b, static_cast<std::int8_t>(cell->value()));
    if (!mutualBox_->isChecked()) return;
    // With the box ticked, setting team 2 towards team 5 to -4 also stores -4 for 5 towards 2, and
    // the opposite cell is then told to show it. Unticked, the reverse feeling keeps its own
    // value.
    setRelation(b, a, static_cast<std::int8_t>(cell->value()));
    this->cell(b, a)->setValue(cell->value());
}

/*
 * Polls one character's AI weights on a repeating timer and shows them twice: as bars in a list,
 * and as one point per weight in an image that draw() copies to the dialog. A timer tick runs
 * refresh(), which resolves the developer's pick, refills the weights, replaces the rows and
 * paints one graph column. Rows and points take their values from shownWeight and their colours
 * from rowColour, so a bar and its points match. The image keeps its older columns between ticks.
 * The timer's callback is bound to the dialog, so it has to stop before the dialog goes.
 */
#include "game/gui/screens/WActorProfile.h"

#include <algorithm>
#include <cmath>

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/world/World.h"

const Rect WActorProfile::kListRect(6, 23, 226, 153);

namespace {

constexpr std::int32_t kGraphLeft = 233;
constexpr std::int32_t kGraphMargin = 6;
constexpr std::size_t kColouredRows = 12;
const ColorVector kProfileBaseColours[6] = {{1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                                            {0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}};
// The paper is as dark as the ink: on white paper the first pass left a
// half-white pane beside the columns drawn so far.
const Color kGraphPaper(0, 0, 0, 255);
const Color kGraphInk(0, 0, 0, 255);
const Color kGraphCursor(255, 255, 255, 255);
const ColorVector kRowTextShadow(0.0f, 0.0f, 0.0f);
/// The title's name while no character is profiled.
constexpr const char* kNobodyProfiled = "No character";

}  // namespace

// ---- One row -----------------------------------------------------------------------------

WActorProfileItem::WActorProfileItem(const String& name, float weight, const ColorVector& colour)
    : WListItem(Point(0, kHeight), EventCallback(), EventCallback()),
      name(name),
      weight(WActorProfile::shownWeight(weight)),
      percent(static_cast<std::int32_t>(this->weight * 100.0f)),
      colour(colour) {}

void WActorProfileItem::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    const std::int32_t w = width();
    const std::int32_t h = height();
    context.rect(Rect(0, 0, w, h), Style::toColor(style.color_windowFill), 1, nullptr);
    // With percent in 0..100 the bar ends between 0 and w, rounded down: 45 percent of a row 210
    // wide fills 94 pixels. The rest gets the same colour at a quarter of its strength.
    const std::int32_t filled = percent * w / 100;
    context.rect(Rect(0, 1, filled, h - 1), Style::toColor(colour), 1, nullptr);
    const ColorVector dim(colour.r * 0.25f, colour.g * 0.25f, colour.b * 0.25f);
    context.rect(Rect(filled, 1, w, h - 1), Style::toColor(dim), 1, nullptr);
    String number;
    number.format("%d%%", static_cast<int>(percent));
    const Rect numberRect(1, 0, 32, h);
    const Rect nameRect(38, 0, w - 2, h);
    // A dark shadow first: the lightened rows' bars are as light as the ink,
    // and a text over them would not read.
    const auto shadowOf = [](const Rect& r) { return Rect(r.left + 1, r.top + 1, r.right + 1, r.bottom + 1); };
    style.drawText(context, nullptr, kRowTextShadow, shadowOf(numberRect), number, Style::kRight, false);
    style.drawText(context, nullptr, kRowTextShadow, shadowOf(nameRect), name, Style::kLeft, false);
    style.drawText(context, nullptr, style.color_qelText, numberRect, number, Style::kRight, false);
    style.drawText(context, nullptr, style.color_qelText, nameRect, name, Style::kLeft, false);
}

// ---- The dialog ---------------------------------------------------------------------------

WActorProfile::WActorProfile(WWindow* parent)
    : WDialog(parent, Rect(0, 0, kSize.x, kSize.y), String("Actor")),
      graphRect(kGraphLeft, kListRect.top, kSize.x - kGraphMargin, kListRect.bottom),
      refreshTimer(EventCallback(this, &WActorProfile::onRefreshTimer)) {
    centreInParent();
    list = new WListBox(this, kListRect);
    // The image has the exact size of graphRect, 191 by 130, so a pixel of the image is a pixel of
    // the dialog. At 500 ms a column, one sweep takes about 95 seconds.
    graph = makeRef<Image32>(Point(graphRect.right - graphRect.left, graphRect.bottom - graphRect.top));
    graph->rect(Rect(0, 0, graph->width(), graph->height()), kGraphPaper, true, nullptr);
    new WButton(this, Rect(365, 3, 425, 17), EventCallback(this, &WActorProfile::onClosePressed), String("Close"));
    refreshTimer.start(kRefreshMs, true);
}

WActorProfile::~WActorProfile() {
    // Unbinding the callback as well as stopping the timer leaves it no way back into a dialog
    // that is being destroyed.
    refreshTimer.stop();
    refreshTimer.callback = EventCallback();
}

void WActorProfile::onClose() {
    // A closed window waits for the next frame to go; it shows nothing new meanwhile.
    refreshTimer.stop();
}

void WActorProfile::onClosePressed(ButtonPressEvent*) { tryClose(16); }

void WActorProfile::onRefreshTimer(TimerTickEvent*) { refresh(); }

// The finite test has to come first: comparisons with NaN are false, so the clamp would not bring
// it into range for the integer conversions that follow. Infinity counts as 0 too, not as 1.
float WActorProfile::shownWeight(float weight) {
    // Desires come from data and rules: keep every row and point inside its box.
    if (!std::isfinite(weight)) return 0.0f;
    return std::clamp(weight, 0.0f, 1.0f);
}

ColorVector WActorProfile::rowColour(std::size_t row) {
    if (row >= kColouredRows) return ColorVector(0.5f, 0.5f, 0.5f);
    // Rows 2 and 8 both take the third base colour, green: row 2 darkened, row 8 lightened.
    return kProfileBaseColours[row % 6].brightened(row < 6 ? -0.5f : 0.5f);
}

void WActorProfile::refresh() {
    // A copy: looking a stale handle up clears it, and the pick is the developer's.
    EntityHandle profiled = developerClickModes().profiledActor;
    Entity* actor = profiled.resolve();
    // Unset or gone, the handle finds the null entity, whose name ("Object") names nothing the player picked.
    if (actor != nullptr && profiled.index != 0 && liveEntity(profiled) != nullptr) {
        setText(actor->getDisplayName() + " [" + actor->getAIStateName() + "]");
    } else {
        setText(String(kNobodyProfiled) + " []");
    }
    // Without an actor the weights stay empty: the list empties, while the graph still moves on by
    // one blank column.
    weights.clear();
    if (actor != nullptr) actor->getAIWeights(weights);

    const std::int32_t graphWidth = graph->width();
    const std::int32_t graphHeight = graph->height();
    if (column >= graphWidth) column = 0;
    const std::int32_t drawn = column;
    // Wipes what the previous sweep and the cursor left in this column before the new points go
    // in.
    graph->rect(Rect(drawn, 0, drawn + 1, graphHeight), kGraphInk, true, nullptr);
    std::vector<WListItem*> rows;
    rows.reserve(weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const ColorVector colour = rowColour(i);
        const float weight = shownWeight(weights[i].weight);
        // Height runs downwards, so weight 1 gives y 0 and weight 0.25 gives 97 of 130. Weight 0
        // gives 130, just below the image, and the range test leaves it unplotted.
        const auto y =
            static_cast<std::int32_t>(static_cast<float>(graphHeight) - static_cast<float>(graphHeight) * weight);
        if (y >= 0 && y < graphHeight) graph->setPixel(Point(drawn, y), Style::toColor(colour));
        rows.push_back(new WActorProfileItem(weights[i].name, weights[i].weight, colour));
    }
    list->setItems(rows);
    ++column;
    // The column was already advanced, so after drawing column 10 the cursor goes to 12. Column 11
    // is still white from the refresh before, which makes the mark two pixels wide.
    const std::int32_t cursor = column + 1;
    if (cursor < graphWidth) graph->rect(Rect(cursor, 0, cursor + 1, graphHeight), kGraphCursor, true, nullptr);
    invalidateRect(Rect(graphRect.left + drawn, graphRect.top, graphRect.left + drawn + 1, graphRect.bottom));
    invalidateRect(Rect(graphRect.left + cursor, graphRect.top, graphRect.left + cursor + 1, graphRect.bottom));
}

void WActorProfile::draw(DrawContext& context) {
    WDialog::draw(context);
    Style& style = controls::styleOf(*this);
    // The frames lie two pixels outside their boxes, so they cover neither the rows nor the graph.
    const auto outside = [](const Rect& r) { return Rect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2); };
    style.drawSunkenFrame(context, outside(kListRect), false);
    style.drawSunkenFrame(context, outside(graphRect), false);
    context.drawImage(graph.get(), Point(graphRect.left, graphRect.top), nullptr, nullptr);
}

// The world view's floating texts: lines over entities (speech, peers' chat,
// world warnings) stacked above their entity, and message lines on the screen.
#include <algorithm>
#include <cmath>
#include <utility>

#include "common/CommandLine.h"
#include "common/colours/PlayerColours.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/sound/SoundManager.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/ReadableColour.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/gui/screens/WTutor.h"
#include "game/net/Client.h"
#include "game/world/PlayerSetup.h"
#include "game/world/World.h"

namespace {

constexpr const char* kChatSound = "sound/game/guiChat.wav";
/// Where a new entity line waits until the next frame places it.
const Point kOffView(-2000, -2000);
constexpr std::int32_t kStackGap = 5;

void playChatSound() { soundManager().play(-1, String(kChatSound), false, 0); }

std::int32_t lengthOf(const String& text) { return static_cast<std::int32_t>(text.length()); }

}  // namespace

// The loop tests the limit left by the previous call and only then stores the new one. A line
// added with limit 1 is therefore faded out by whichever line comes next, while one added with
// limit 0 stays. Speech (1) followed by chat (0) leaves the chat alone; chat followed by speech
// keeps both.
WPopupLine* EntityPopupStack::addLine(WWindow* view, std::int32_t lineLimit) {
    while (limit != 0 && count >= limit && !lines.empty()) {
        WPopupLine* oldest = lines.front();
        // Taken off the list before it fades, so layoutPopupStack no longer reserves a place for
        // it and count keeps matching the list.
        lines.pop_front();
        --count;
        oldest->fadeOut();
    }
    limit = lineLimit;
    auto* line = new WPopupLine(view);
    lines.push_back(line);
    ++count;
    return line;
}

namespace {

constexpr std::int32_t kScreenLineLeft = 50;
/// The gap kept between a screen line and a text pop-up, and from the view's edge beside it.
constexpr std::int32_t kPopupMargin = 10;
/// Narrower than this a line beside a pop-up would be a column of broken words.
constexpr std::int32_t kNarrowestBeside = 80;

/// The width a line gets beside the cover, on the roomier side, and its left edge there.
std::pair<std::int32_t, std::int32_t> besideCover(const Rect& cover, std::int32_t viewWidth) {
    // Each side loses two margins, one at the view's edge and one at the cover. In a view 1000
    // wide with a cover from 300 to 600, the left has 280 and the right 380, so the line starts at
    // 610. The room can be negative when the cover nearly fills the view; callers compare it with
    // kNarrowestBeside before using it.
    const std::int32_t leftRoom = cover.left - 2 * kPopupMargin;
    const std::int32_t rightRoom = viewWidth - cover.right - 2 * kPopupMargin;
    const std::int32_t room = std::min(std::max(leftRoom, rightRoom), WPopupLine::kTextWidth);
    return {room, leftRoom >= rightRoom ? kPopupMargin : cover.right + kPopupMargin};
}

}  // namespace

// Gives the tutor window's rectangle in this view's coordinates by subtracting the view's screen
// origin, so it can be intersected with the lines' own rectangles. Without a visible tutor it is
// the default Rect, which callers test with isEmpty().
Rect WGameWorld::textPopupCover() const {
    const WTutor* tutor = WTutor::openTutor();
    if (tutor == nullptr || !tutor->isVisible()) return Rect();
    const Point at = tutor->screenOrigin();
    const Point mine = screenOrigin();
    return Rect(at.x - mine.x, at.y - mine.y, at.x - mine.x + tutor->width(), at.y - mine.y + tutor->height());
}

void WGameWorld::placeScreenLine(WPopupLine& line, const String& text, std::int32_t y) {
    // y is captured by reference: if the first layout wraps back to 50, the second layout beside
    // the pop-up starts from 50 too.
    const auto layAt = [&](std::int32_t x, std::int32_t width) {
        line.showWrapped(text, width, Point(x, y));
        // A line that would run past the bottom starts again at the top.
        if (y + line.height() > height() - 50) {
            y = 50;
            line.place(Point(x, y), false);
        }
    };
    // The full width is tried first, because the line's height, and so whether it meets the cover,
    // is known only after wrapping.
    layAt(kScreenLineLeft, WPopupLine::kTextWidth);
    const Rect cover = textPopupCover();
    if (cover.isEmpty() || line.rect().intersected(cover).isEmpty()) return;
    // The pop-up is read first, but the announcement that came with it must stay whole beside it.
    const auto [room, left] = besideCover(cover, width());
    if (room >= kNarrowestBeside) layAt(left, room);
}

// Lays out the whole column again as soon as one line is covered, since moving one alone could
// push it into the next.
void WGameWorld::keepScreenLinesBesidePopup() {
    const Rect cover = textPopupCover();
    // With too little room on both sides placeScreenLine would leave the lines under the cover
    // anyway, so nothing is moved.
    if (cover.isEmpty() || besideCover(cover, width()).first < kNarrowestBeside) return;
    bool covered = false;
    for (const WPopupLine* line : screenLines) covered = covered || !line->rect().intersected(cover).isEmpty();
    if (!covered) return;
    // Lines wrapped narrower grow taller: the rows below move down to keep clear of them.
    std::int32_t below = 0;
    for (WPopupLine* line : screenLines) {
        // A line keeps its old top unless the one above now reaches further down. If a line at 100
        // grows to end at 160, the next one moves from 140 to 170.
        placeScreenLine(*line, line->markupSource(), std::max(line->rect().top, below));
        below = line->rect().bottom + 10;
    }
    nextLineY = below;
}

std::int64_t WGameWorld::worldClockMs() { return theWorld != nullptr ? theWorld->lastFrameTime : 0; }

// 400 ms for each character, held between 1 and 6 seconds: 2 characters get 1000, 10 get 4000, and
// 15 or more get 6000. The product is 64-bit, so a long text cannot overflow it.
std::int64_t WGameWorld::speechDuration(std::int32_t length) {
    return std::clamp<std::int64_t>(std::int64_t{length} * 400, 1000, 6000);
}

// Has a floor but no ceiling: up to 10 characters stay 3 seconds, 40 characters stay 12.
std::int64_t WGameWorld::warningDuration(std::int32_t length) {
    return std::max<std::int64_t>(std::int64_t{length} * 300, 3000);
}

std::int64_t WGameWorld::screenMessageDuration(std::int32_t length) {
    return std::clamp<std::int64_t>(std::int64_t{length} * 500, 1500, 8000);
}

// Packs opaque alpha, red, green and blue from the top byte down. Channels are truncated and then
// clamped, so (1.0, 0.5, 0.0) gives 0xFFFF7F00.
std::uint32_t WGameWorld::packedColour(float red, float green, float blue) {
    const auto channel = [](float c) {
        return static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(c * 255.0f), 0, 255));
    };
    return 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

// Creates the stack on first use, so callers check beforehand whether the entity may show a line
// at all.
EntityPopupStack& WGameWorld::popupStackFor(EntityHandle entity) {
    for (EntityPopupStack& stack : popupStacks)
        if (stack.entity == entity) return stack;
    popupStacks.emplace_front();
    popupStacks.front().entity = entity;
    return popupStacks.front();
}

void WGameWorld::layoutPopupStack(EntityPopupStack& stack) {
    const std::int64_t now = worldClockMs();
    std::int32_t total = 0;
    bool keptOne = false;
    for (auto it = stack.lines.begin(); it != stack.lines.end();) {
        WPopupLine* line = *it;
        // Only expired lines at the front are removed. Once a line is kept, expired ones behind it
        // wait until it goes, so the stack shrinks from the top and nothing vanishes from its
        // middle.
        if (line->expiry < now && !keptOne) {
            it = stack.lines.erase(it);
            --stack.count;
            line->fadeOut();
            continue;
        }
        keptOne = true;
        total += line->height() + kStackGap;
        ++it;
    }
    Point anchor(0, 0);
    Entity* entity = liveEntity(stack.entity);
    // A stack whose entity is gone keeps its remaining lines. With the anchor at (0, 0) the clamps
    // below put them in the view's top left corner until they expire.
    if (entity == nullptr) {
        stack.entity = EntityHandle();
    } else {
        anchor = popupAnchorOf(*entity);
    }
    // The stack ends at the anchor, gaps included: an anchor at 300 with a total of 50 starts at
    // 250. A stack taller than the view starts at 0, so its oldest lines stay readable.
    std::int32_t y = std::max(0, std::min(anchor.y - total, height() - total));
    for (WPopupLine* line : stack.lines) {
        // Kept on the view across as up and down: a speaker near an edge is read whole.
        const Point at(std::max(0, std::min(anchor.x - line->width() / 2, width() - line->width())), y);
        // New lines start at kOffView, so their first layout always differs and shows them; lines
        // already in place are left alone.
        if (at.x != line->rect().left || at.y != line->rect().top) {
            line->moveTo(at);
            line->show();
        }
        y += line->height() + kStackGap;
    }
}

void WGameWorld::showEntityText(EntityHandle entity, const String& text, std::uint32_t colour) {
    if (liveEntity(entity) == nullptr || !isEntityVisible(entity) || textsHidden()) return;
    // Limit 1 makes this line give way as soon as another is added to the same entity.
    WPopupLine* line = popupStackFor(entity).addLine(this, 1);
    line->expiry = worldClockMs() + speechDuration(lengthOf(text));
    line->setText(text, kOffView, readablecolour::readableWord(colour), true);
}

void WGameWorld::showEntityChat(const PlayerInfoHeader* speaker, EntityHandle entity, const String& text) {
    // A lambda, so that the second test, after the sound call, looks at the state of that moment
    // and not at an earlier result.
    const auto allowed = [&] { return liveEntity(entity) != nullptr && isEntityVisible(entity) && !textsHidden(); };
    if (!allowed()) return;
    ColorVector colour(1.0f, 1.0f, 1.0f);
    // The mask keeps the index within 0 to 15, whatever the header holds; 18 becomes 2.
    if (speaker != nullptr) colour = readablecolour::readable(playerColours(speaker->colourIndex & 0x0F).color);
    playChatSound();
    if (!allowed()) return;
    WPopupLine* line = popupStackFor(entity).addLine(this, 0);
    // Timed by the text as written, before quoting can lengthen it.
    line->expiry = worldClockMs() + speechDuration(lengthOf(text));
    // A peer's text: its own tags must not restyle the line.
    line->setText(quoteMarkup(text), kOffView, packedColour(colour.r, colour.g, colour.b), true);
}

// Returns true even when warnings are hidden or switched off and no line is added.
bool WGameWorld::showWorldWarning(EntityHandle entity, const String& text, std::uint32_t colour) {
    if (textsHidden() || !startState().worldWarnings) return true;
    // A warning is not dropped with its entity: without a live, visible one it goes to the stack
    // of the empty handle, which is laid out in the corner.
    const EntityHandle owner = liveEntity(entity) != nullptr && isEntityVisible(entity) ? entity : EntityHandle();
    WPopupLine* line = popupStackFor(owner).addLine(this, 0);
    line->expiry = worldClockMs() + warningDuration(lengthOf(text));
    line->setText(text, kOffView, readablecolour::readableWord(colour), true);
    return true;
}

void WGameWorld::showScreenMessage(const String& timedText, const String& text) {
    if (textsHidden()) return;
    playChatSound();
    auto* line = new WPopupLine(this);
    // The time comes from timedText while text is what is shown, so the two may differ in length.
    line->expiry = worldClockMs() + screenMessageDuration(lengthOf(timedText));
    line->cancelHide();
    placeScreenLine(*line, text, nextLineY);
    nextLineY = line->rect().bottom + 10;
    const Rect placed = line->rect();
    // The new line is not in the list yet, so it cannot match itself. Older lines it covers, as
    // happens after wrapping back to the top, are closed; rectangles that merely share an edge do
    // not count as overlapping.
    for (auto it = screenLines.begin(); it != screenLines.end();) {
        const Rect other = (*it)->rect();
        const bool overlaps = other.left < placed.right && placed.left < other.right && other.top < placed.bottom &&
                              placed.top < other.bottom;
        if (!overlaps) {
            ++it;
            continue;
        }
        WPopupLine* old = *it;
        it = screenLines.erase(it);
        old->close(16);
    }
    screenLines.push_back(line);
    // The message is also logged in the game bar, but only when this view is the one the current
    // main screen shows.
    if (WGameMain* main = WGameMain::current(); main != nullptr && main->worldView == this && main->gameBar != nullptr)
        main->gameBar->addMessage(text, false);
}

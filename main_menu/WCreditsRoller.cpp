/*
 * Shows a text over a picture and moves it by elapsed time until its end has been reached. Both
 * rollers share one constructor, which takes a look describing picture, text and speed, and one
 * advance step, which their ticks call. They differ in that look and in the modifier key they
 * ignore. The text's end, a key and a click all leave through tryClose with the same result, so
 * the caller cannot tell them apart.
 */
#include "main_menu/WCreditsRoller.h"

#include <algorithm>
#include <string>

#include "common/Language.h"
#include "common/Options.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"
#include "engine/window/KeyState.h"

namespace {

constexpr std::int32_t kRollerClosed = 16;

/// The whole file, up to the roller's limit; empty when it does not open.
String readRollerText(const String& path) {
    const Ref<File> file = fileManager().openRef(path, 1);
    if (!file) return String();
    // A negative size counts as 0, and a file above the limit is cut at it.
    const std::int32_t size = std::clamp(file->size(), 0, WCreditsRoller::kMaxTextBytes);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const std::int32_t got = size > 0 ? file->read(bytes.data(), size) : 0;
    // Keeps just what was read: 300 of 500 expected bytes leave 300, and a negative result leaves
    // none.
    bytes.resize(static_cast<std::size_t>(std::max(got, 0)));
    return String(bytes.c_str(), static_cast<std::uint32_t>(bytes.size()));
}

RollerLook creditsLook(const String& picture, const String& textFile, bool filter) {
    RollerLook look;
    look.picture = picture;
    look.textFile = textFile;
    look.filter = filter;
    look.speed = WCreditsRoller::kSpeed;
    return look;
}

// The margin applies on both sides, so a picture 800 wide would get a column from 150 to 650.
RollerLook quotesLook() {
    RollerLook look;
    look.picture = "gui/back/render2.jpg";
    look.textFile = "tables/quotes.txt";
    look.margin = WQuotesRoller::kMargin;
    look.mediumFont = true;
    look.speed = WQuotesRoller::kSpeed;
    return look;
}

bool isShiftKey(std::uint8_t code) { return code == key::kLeftShift || code == key::kRightShift; }
bool isControlKey(std::uint8_t code) { return code == key::kLeftControl || code == key::kRightControl; }

}  // namespace

WCreditsRoller::WCreditsRoller(WWindow* parent, const String& picture, const String& textFile, bool filter)
    : WCreditsRoller(parent, creditsLook(picture, textFile, filter)) {}

// The clock starts before the text is read, so the first advance also counts the loading time.
WCreditsRoller::WCreditsRoller(WWindow* parent, const RollerLook& look)
    : WPicture(parent, Point(0, 0), look.picture),
      textFile_(look.textFile),
      lastTick_(currentTimeMs()),
      speed_(look.speed) {
    Font* font = nullptr;
    if (Style* shared = style()) font = look.mediumFont ? shared->font_medium : shared->font_large;
    list_ = new WTextList(this, Rect(look.margin, 0, width() - look.margin, height()), font);
    // The roll glides a pixel at a time.
    list_->setWholeLines(false);
    list_->scrollBar()->hide();
    // Our own data files, shown as markup; a missing one leaves the list empty.
    String text = readRollerText(look.textFile);
    if (look.filter && Options::instance().languageFilter && Language::filter() != nullptr)
        text = Language::filter()->applyEntries(text);
    if (!text.empty()) list_->setText(text);
    list_->scrollBar()->hide();
    // Focus and mouse capture direct keys and clicks to the roller, which closes on them, rather
    // than to the list inside it.
    focus();
    captureMouse();
}

WCreditsRoller::~WCreditsRoller() = default;

void WCreditsRoller::advance() {
    const std::int64_t now = currentTimeMs();
    const std::int64_t elapsed = now - lastTick_;
    lastTick_ = now;
    // The position is kept as a float because one tick may move less than a pixel: 16 ms at 0.03
    // adds 0.48, so the offsets run 0, 0, 1. Adding whole pixels would leave the text standing
    // still.
    scroll_ += static_cast<float>(elapsed) * speed_;
    list_->setScrollOffset(static_cast<std::int32_t>(scroll_));
    list_->scrollBar()->hide();
    const WScroller* scroller = list_->scrollBar()->scroller();
    const std::int32_t lo = std::min(scroller->minimum(), scroller->maximum());
    const std::int32_t hi = std::max(scroller->minimum(), scroller->maximum());
    // The page is held between 1 and the scroll range. With a range of 0 to 2000 and a page of 600
    // the last offset is 1400, passed after about 47 seconds at 0.03. With a range of 0 to 0 it is
    // -1, so the first advance closes the roller.
    const std::int32_t extent = std::max(1, std::min(scroller->pageSize(), hi - lo));
    const std::int32_t last = hi - extent;
    if (static_cast<float>(last) < scroll_) tryClose(kRollerClosed);
}

void WCreditsRoller::tick() { advance(); }

bool WCreditsRoller::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    (void)point;
    (void)button;
    (void)modifiers;
    tryClose(kRollerClosed);
    return true;
}

bool WCreditsRoller::onKeyPress(std::uint8_t code, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    (void)modifiers;
    // The Control that chose the captions does not close them.
    if (!isControlKey(code)) tryClose(kRollerClosed);
    // Control is consumed too, though it closes nothing.
    return true;
}

WQuotesRoller::WQuotesRoller(WWindow* parent) : WCreditsRoller(parent, quotesLook()) {}

WQuotesRoller::~WQuotesRoller() = default;

void WQuotesRoller::tick() { advance(); }

bool WQuotesRoller::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    (void)point;
    (void)button;
    (void)modifiers;
    tryClose(kRollerClosed);
    return true;
}

bool WQuotesRoller::onKeyPress(std::uint8_t code, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    (void)modifiers;
    // Shift opens the quotes and may still be held when they appear, so it must not close them;
    // Control does close them here.
    if (!isShiftKey(code)) tryClose(kRollerClosed);
    return true;
}

// The keys are read once, at the call, and Shift wins when both are held. With Control the second
// roller is built after the first has finished, so its clock starts at zero, and closing the first
// early still leads to the second.
void runCreditsRollers(WWindow* parent) {
    if (isKeyDown(key::kLeftShift) || isKeyDown(key::kRightShift)) {
        (new WQuotesRoller(parent))->execute();
    } else if (isKeyDown(key::kLeftControl) || isKeyDown(key::kRightControl)) {
        (new WCreditsRoller(parent, String("gui/back/trainstation.jpg"), String("gui/back/screenshot_captions.txt"),
                            true))
            ->execute();
        (new WCreditsRoller(parent, String("gui/back/ratty.jpg"), String("gui/back/render_captions.txt"), true))
            ->execute();
    } else {
        (new WCreditsRoller(parent, String("gui/back/render1.jpg"), String("locale/gui/credits.txt"), false))
            ->execute();
    }
}

/*
 * Builds the display page and carries its changes into the Options record and the running display.
 * The list, its selection and its click handler share one ordering: row n is entry n of what
 * offeredModes returns each time the display's modes are fetched again. A mode is tried on the
 * display before it is stored, while the anti-alias and cursor switches are stored at once. The
 * default button resets the record first and then refreshes the controls from it.
 */
#include "game/gui/options/WDisplayOptions.h"

#include "common/Options.h"
#include "common/OptionsServices.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELMessageBox.h"
#include "engine/display/Display.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image.h"
#include "engine/report/ErrorReporter.h"
#include "game/gui/options/OptionsPageSupport.h"
#include "game/gui/options/WRadioButton.h"

namespace {

// The list is 177 - 68 = 109 high, so six rows of this height fit in view.
constexpr std::int32_t kModeRowHeight = 18;
// These numbers go to reportWarning beside kWarningSource. The two depth warnings share one text,
// so only the number tells the fullscreen case from the windowed one.
constexpr long kWidthWarningLine = 1023;
constexpr long kHeightWarningLine = 1028;
constexpr long kFullscreenDepthWarningLine = 1035;
constexpr long kWindowDepthWarningLine = 1043;

}  // namespace

WDisplayOptions::WDisplayOptions(WWindow* parent)
    : WPicture(parent, Point(0, optionspage::kPageTop), String("gui/back/options_display")) {
    using optionspage::text;
    Options& o = Options::instance();
    new WOptionTitle(this, Rect(60, 10, 445, 30), text("optionsDisplay_mode"), text("optionsDisplayHelp_mode"));
    modeList = new WListBox(this, Rect(55, 68, 400, 177));
    modeList->helpText = text("optionsDisplayHelp_mode");
    modeList->drawBackground = false;
    std::vector<WListItem*> rows;
    // Rows are added without sorting or skipping, because onModeSelected uses the row index
    // directly on a fresh offeredModes result.
    for (DisplayMode* mode : offeredModes(displayModes())) {
        auto* row =
            new WStdItem(Point(modeList->width(), kModeRowHeight), nullptr, mode->name,
                         EventCallback(this, &WDisplayOptions::onModeSelected), EventCallback(), true, 0, false);
        row->helpText = text("optionsDisplayHelp_mode");
        rows.push_back(row);
    }
    modeList->setItems(rows);

    antiAliasTilesBox = new WQELCheckBox(this, Point(60, 270), EventCallback(this, &WDisplayOptions::onAntiAliasTiles),
                                         text("optionsDisplay_antiAliasedTiles"), o.aaTiles);
    antiAliasTilesBox->helpText = text("optionsDisplayHelp_antiAliasedTiles");
    antiAliasSpritesBox =
        new WQELCheckBox(this, Point(60, 300), EventCallback(this, &WDisplayOptions::onAntiAliasSprites),
                         text("optionsDisplay_antiAliasedSprites"), o.aaSprites);
    antiAliasSpritesBox->helpText = text("optionsDisplayHelp_antiAliasedSprites");
    cursorKnob = new WRadioButton(
        this, Point(210, 270), text("optionsDisplay_cursorMode"), text("optionsDisplayHelp_cursorMode"),
        cursorKnobPosition(o.cursorMode),
        {text("optionsDisplay_cursorMode_software"), text("optionsDisplay_cursorMode_hardware")},
        {text("optionsDisplayHelp_cursorMode_software"), text("optionsDisplayHelp_cursorMode_hardware"),
         text("optionsDisplayHelp_cursorMode_threaded")},
        EventCallback(this, &WDisplayOptions::onCursorMode));
    auto* defaults = new WQELButton(this, Point(30, 448), EventCallback(this, &WDisplayOptions::onDefault),
                                    text("optionsMenu_default"), WQELButton::kMedium);
    defaults->helpText = text("optionsDisplayHelp_default");
    selectCurrentMode();
}

WDisplayOptions::~WDisplayOptions() = default;

// Width and height are tested as pairs, so 1024 x 600 is refused although both numbers occur in
// offered modes. 800 x 600 at 24 bits fails on depth.
bool WDisplayOptions::isOfferedMode(const DisplayMode& mode) {
    if ((mode.flags & DisplayMode::kWindowed) != 0) return false;
    const bool size = (mode.width == 800 && mode.height == 600) || (mode.width == 1024 && mode.height == 768);
    return size && (mode.depth == 16 || mode.depth == 32);
}

// Drops null entries, so callers may dereference each result, and keeps the input order. The
// result holds the same pointers as the input, not copies of the modes.
std::vector<DisplayMode*> WDisplayOptions::offeredModes(const std::vector<DisplayMode*>& modes) {
    std::vector<DisplayMode*> out;
    for (DisplayMode* mode : modes) {
        if (mode != nullptr && isOfferedMode(*mode)) out.push_back(mode);
    }
    return out;
}

// The inverse of the kCursorModes table in onCursorMode; the two must change together. An unknown
// name lands on 1, the hardware position.
std::int32_t WDisplayOptions::cursorKnobPosition(const String& cursorMode) {
    if (cursorMode == String("software")) return 0;
    if (cursorMode == String("threaded")) return 2;
    return 1;
}

std::vector<DisplayMode*> WDisplayOptions::displayModes() const {
    std::vector<DisplayMode*> modes;
    Display* display = windowManager() != nullptr ? windowManager()->display() : nullptr;
    if (display != nullptr) display->listModes(modes);
    return modes;
}

// Starts from the stored mode but lets the real back buffer win, with a warning for each
// difference. If the options say 800 x 600 x 32 and a fullscreen buffer is 1024 x 768 x 32, two
// warnings are reported and the 1024 x 768 x 32 row is selected, if offered.
void WDisplayOptions::selectCurrentMode() {
    const Options& o = Options::instance();
    std::int32_t width = o.width, height = o.height, depth = o.bpp;
    Display* display = windowManager() != nullptr ? windowManager()->display() : nullptr;
    Image* screen = display != nullptr ? display->getScreenImage() : nullptr;
    if (screen != nullptr) {
        if (screen->width() != width) {
            reportWarning(kWarningSource, kWidthWarningLine, "back buffer width inconsistent with display options");
            width = screen->width();
        }
        if (screen->height() != height) {
            reportWarning(kWarningSource, kHeightWarningLine, "back buffer height inconsistent with display options");
            height = screen->height();
        }
        if (display->isFullscreen()) {
            if (screen->format().bitsPerPixel != depth) {
                reportWarning(kWarningSource, kFullscreenDepthWarningLine,
                              "back buffer bpp inconsistent with display options");
                depth = screen->format().bitsPerPixel;
            }
        } else {
            // In a window the stored depth is expected to be 0. Offered modes have 16 or 32 bits,
            // so depth 0 matches no row and the selection is left alone.
            if (depth != 0) {
                reportWarning(kWarningSource, kWindowDepthWarningLine,
                              "back buffer bpp inconsistent with display options");
            }
            depth = 0;
        }
    }
    const std::vector<DisplayMode*> offered = offeredModes(displayModes());
    for (std::size_t row = 0; row < offered.size(); ++row) {
        const DisplayMode& mode = *offered[row];
        if (mode.width == width && mode.height == height && mode.depth == depth) {
            modeList->selectIndex(static_cast<std::int32_t>(row), true);
            return;
        }
    }
}

void WDisplayOptions::onModeSelected(Event*) {
    const std::int32_t index = modeList->getSelectedIndex();
    if (index < 0) return;
    const std::vector<DisplayMode*> offered = offeredModes(displayModes());
    if (static_cast<std::size_t>(index) >= offered.size()) return;
    // Copied by value, so the steps below do not rely on the display's own entry staying in place.
    const DisplayMode chosen = *offered[index];
    Options& o = Options::instance();
    // The record changes only after the display has accepted the mode. On refusal it still holds
    // the earlier mode, which the fallback then asks for.
    if (optionsServices().setDisplayMode(chosen.width, chosen.height, chosen.depth)) {
        o.chooseMode(chosen.width, chosen.height, chosen.depth);
    } else {
        // The display went back to the mode it had; the stored mode stays.
        optionsServices().setDisplayMode(o.width, o.height, o.bpp);
        selectCurrentMode();
        qelErrorBox(this, optionspage::text("optionsDisplay_modeFailed"));
        return;
    }
    selectCurrentMode();
}

void WDisplayOptions::onAntiAliasTiles(Event*) {
    Options::instance().aaTiles = antiAliasTilesBox->isChecked();
    optionspage::repaintGameWindow();
}

void WDisplayOptions::onAntiAliasSprites(Event*) {
    Options::instance().aaSprites = antiAliasSpritesBox->isChecked();
    optionspage::repaintGameWindow();
}

void WDisplayOptions::onCursorMode(Event*) {
    static const char* const kCursorModes[] = {"software", "hardware", "threaded"};
    const std::int32_t position = cursorKnob->value;
    // Keeps the table index valid, since WRadioButton::setValue does not limit the knob's value.
    if (position < 0 || position > 2) return;
    Options& o = Options::instance();
    o.cursorMode = kCursorModes[position];
    if (windowManager() != nullptr) windowManager()->setCursorMode(o.cursorMode);
}

void WDisplayOptions::onDefault(Event*) {
    Options& o = Options::instance();
    // Taken before the defaults overwrite the record, so that keepShownMode can be given the
    // earlier mode if applyDisplay fails.
    const Options::ShownMode shown = o.shownMode();
    o.setRenderDefaults();
    o.setDisplayDefaults();
    if (!o.applyDisplay()) {
        o.keepShownMode(shown);
        qelErrorBox(this, optionspage::text("optionsDisplay_modeFailed"));
    }
    // Runs after success and failure alike, so the controls follow what the record and the screen
    // now hold. The knob's setValue posts no callback, so onCursorMode does not run here.
    selectCurrentMode();
    antiAliasTilesBox->setChecked(o.aaTiles, true);
    antiAliasSpritesBox->setChecked(o.aaSprites, true);
    cursorKnob->setValue(cursorKnobPosition(o.cursorMode));
    optionspage::repaintGameWindow();
}

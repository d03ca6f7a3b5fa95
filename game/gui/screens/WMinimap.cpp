#include "game/gui/screens/WMinimap.h"

#include "common/Options.h"
#include "game/world/World.h"

WMinimap::WMinimap() : scale(Options::instance().minimapZoom) {
    noiseTimer.callback = EventCallback(this, &WMinimap::onNoiseTimer);
    if (theWorld != nullptr && theWorld->minimapJammed != 0) setJammed(true);
}

void WMinimap::setJammed(bool on) {
    if (theWorld != nullptr) theWorld->minimapJammed = on ? 1 : 0;
    zoomButtonsShown = !on;
    // Started once only: every start enters the timer in the list again.
    noiseTimer.stop();
    if (on) {
        noiseTimer.start(kNoisePeriodMs, true);
    } else {
        noiseTimer.repeat = 0;
        noiseTimer.period = 0;
        noiseTimer.due = 0;
    }
}

void WMinimap::addBlip(const Integer3& position, const ColorVector& colour) {
    MinimapBlip blip;
    blip.position = position;
    blip.time = theWorld != nullptr ? theWorld->nextTickTime : 0.0f;
    blip.colour = colour;
    blips.push_back(blip);
}

void WMinimap::onNoiseTimer(TimerTickEvent*) { noiseFrame = (noiseFrame + 1) % kNoiseFrames; }

void WMinimap::zoomIn() {
    if (scale >= 2.0f) return;
    scale *= 1.5f;
    Options::instance().minimapZoom = scale;
}

void WMinimap::zoomOut() {
    if (scale <= 0.09f) return;
    scale *= 2.0f / 3.0f;
    Options::instance().minimapZoom = scale;
}

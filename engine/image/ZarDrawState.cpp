/*
 * Writes the static fields that ZAR draws read, so a setting stays in force for later draws until
 * it is changed or reset.
 */
#include "engine/image/ZarDrawState.h"

#include <algorithm>

void setZarShade(const Color corners[4]) {
    // Reads four colours, so corners must not be null.
    std::copy_n(corners, 4, ZarDrawState::shadeCorners);
    ZarDrawState::shaded = true;
}

void resetZarDrawState() {
    ZarDrawState::opacity = 255;
    ZarDrawState::alphaTest = false;
    ZarDrawState::alphaThreshold = 0;
    ZarDrawState::checker = false;
    ZarDrawState::scanlines = false;
    ZarDrawState::checkerPhase = false;
    ZarDrawState::shaded = false;
}

void resetZarDrawStateForTests() {
    resetZarDrawState();
    std::fill_n(ZarDrawState::shadeCorners, 4, Color());
}

/*
 * Holds the wrist computer's remembered state, one instance for all callers.
 */
#include "game/viewer/WKavdex.h"

WKavdex::Memory& WKavdex::remembered() {
    static Memory memory;
    return memory;
}

String WKavdex::pendingSpeech;

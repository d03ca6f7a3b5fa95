#include "engine/display/Display.h"

String Display::className() const { return String("Display"); }

String Display::renderDeviceName(bool) const { return String(); }

String DisplayDevice::className() const { return String("DisplayDevice"); }

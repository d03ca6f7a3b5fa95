#include "engine/style/Style.h"

String Style::className() const { return String("Style"); }

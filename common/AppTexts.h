#pragma once
// The title line's and notice line's texts, which the application sets at
// start-up and the title menu shows at its foot.

#include "engine/string/String.h"

/// The title and notice the title menu shows, the build date and the version.
extern String appTitle;
extern String appNoticeText;
extern String appBuildDate;
extern String appVersion;

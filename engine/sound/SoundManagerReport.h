#pragma once
// The report source every part of the sound manager warns under.

namespace soundmanager {
inline constexpr const char* kReportSource = "sound/sound_manager";
}  // namespace soundmanager

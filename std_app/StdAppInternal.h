#pragma once
// What the sources of the standard application share.

namespace stdappinternal {

/// The source the application's warnings name.
inline constexpr const char* kStdAppSource = "std_app";

}  // namespace stdappinternal

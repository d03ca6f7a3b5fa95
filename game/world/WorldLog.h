#pragma once
// The world log (a line in the message log and the game window, stamped with
// the tick in multiplayer games) and entity texts: texts shown for an entity,
// or for none, by the game window. Texts the window cannot take yet wait in
// a process-wide queue and go first the next time.

#include <cstddef>
#include <cstdint>

#include "engine/image/Color.h"
#include "engine/map/EntityHandle.h"
#include "engine/report/ErrorReporter.h"
#include "engine/string/String.h"

/// Formats the line, adds ". Tick: <n>" in a multiplayer game, reports it as
/// a warning and shows it in yellow.
void worldLog(const char* format, ...) QEL_PRINTF_FORMAT(1, 2);

/// Delivers the queued texts, oldest first, while the world handler takes
/// them; then offers this one, queuing it when it is not taken.
void postEntityText(EntityHandle entity, const String& text, std::uint32_t colour);

/// A float colour as the packed word of entity texts: each channel times
/// 255, truncated and clamped, alpha 255.
std::uint32_t packTextColour(const ColorVector& colour);

/// The most texts that wait; beyond it the oldest is dropped.
inline constexpr std::size_t kEntityTextQueueLimit = 1000;

/// The texts waiting for a game window, oldest first.
struct QueuedEntityText {
    EntityHandle entity;
    String text;
    std::uint32_t colour = 0;
};
std::size_t queuedEntityTextCount();
const QueuedEntityText& queuedEntityText(std::size_t index);
void clearEntityTextQueueForTests();

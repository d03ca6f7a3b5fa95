/*
 * Formats messages and passes texts on to the game window. A call to worldLog builds one line,
 * sends it to the error reporter and hands it to postEntityText with a default handle, while texts
 * about an entity enter at postEntityText directly. That function first drains the shared queue,
 * then offers the new text, which joins the queue when it is not taken. Waiting texts move only
 * when another text is posted, since nothing here retries them on a timer.
 */
#include "game/world/WorldLog.h"

#include <algorithm>
#include <cstdarg>
#include <deque>

#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"

namespace {

std::deque<QueuedEntityText>& textQueue() {
    static std::deque<QueuedEntityText> queue;
    return queue;
}

std::uint8_t channel(float value) {
    // The clamp follows the cast: 0.5 gives 127, 2.0 gives 510 and then 255, and a negative value
    // gives 0.
    const int scaled = static_cast<int>(value * 255.0f);
    return static_cast<std::uint8_t>(std::clamp(scaled, 0, 255));
}

WorldHandler* currentHandler() { return theWorld != nullptr ? theWorld->handler : nullptr; }

}  // namespace

std::uint32_t packTextColour(const ColorVector& colour) {
    return Color(channel(colour.b), channel(colour.g), channel(colour.r), 255).word();
}

void worldLog(const char* format, ...) {
    String text;
    va_list arguments;
    va_start(arguments, format);
    String::vformat(text, format, arguments);
    va_end(arguments);
    if (theWorld != nullptr && theWorld->multiplayer != 0) {
        String stamp;
        stamp.format(". Tick: %d", static_cast<int>(theWorld->tickCount));
        text += stamp;
    }
    // The line is a message, not a format: percent signs print as they stand.
    reportWarning("game/world/world", 1148, "%s", text.c_str());
    postEntityText(EntityHandle(), text, packTextColour(ColorVector::yellow));
}

void postEntityText(EntityHandle entity, const String& text, std::uint32_t colour) {
    std::deque<QueuedEntityText>& queue = textQueue();
    while (!queue.empty()) {
        WorldHandler* handler = currentHandler();
        if (handler == nullptr) break;
        QueuedEntityText& oldest = queue.front();
        // A text is popped only after it was taken, so a refused one keeps its place at the front
        // for the next post.
        if (!handler->showEntitySpeech(oldest.entity, oldest.text, oldest.colour)) break;
        queue.pop_front();
    }
    if (WorldHandler* handler = currentHandler();
        handler != nullptr && handler->showEntitySpeech(entity, text, colour)) {
        return;
    }
    // Without a game window nothing ever takes the texts; the oldest go
    // rather than letting a long headless run fill memory.
    if (queue.size() >= kEntityTextQueueLimit) queue.pop_front();
    queue.push_back(QueuedEntityText{entity, text, colour});
}

std::size_t queuedEntityTextCount() { return textQueue().size(); }

// The index must be below queuedEntityTextCount(), as operator[] does not check it.
const QueuedEntityText& queuedEntityText(std::size_t index) { return textQueue()[index]; }

void clearEntityTextQueueForTests() { textQueue().clear(); }

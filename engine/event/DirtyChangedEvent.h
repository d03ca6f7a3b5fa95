#pragma once
// Sent by an undo manager when its dirty state changes.

#include <cstdint>

#include "engine/event/Event.h"

class UndoManager;

class DirtyChangedEvent final : public EventOf<DirtyChangedEvent> {
public:
    DirtyChangedEvent(UndoManager* undoManager, std::uint8_t dirty) : undoManager(undoManager), dirty(dirty) {}

    /// The type "dirty changed".
    static int eventType();

    UndoManager* undoManager;
    std::uint8_t dirty;
};

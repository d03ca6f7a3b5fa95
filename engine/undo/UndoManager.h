#pragma once
// The editors' undo stack. Every change to a document goes through an
// UndoOperation handed to the UndoManager, which applies it, keeps it for undo
// and redo within a byte limit and a level limit, and tracks whether the
// document differs from its last saved state. When that dirty state flips it
// posts a DirtyChangedEvent through the owner's callback. Steps that only
// select or copy never make a document dirty.

#include <cstdint>
#include <deque>
#include <memory>

#include "engine/event/EventCallback.h"
#include "engine/string/String.h"

/// One undoable step (the editors' classes are named Operation...).
class UndoOperation {
public:
    virtual ~UndoOperation() = default;

    /// The display name, for the undo and redo menu texts and block undo.
    virtual String name() const = 0;
    /// The bytes the step holds, charged against the byte limit.
    virtual std::int32_t size() const = 0;
    /// True when the step changes the document; selection and copy steps answer false.
    virtual bool isModification() const = 0;
    /// Performs or re-performs the step.
    virtual void apply() = 0;
    virtual void revert() = 0;
};

class UndoManager {
public:
    /// The clean index when the saved state can no longer be reached by undo
    /// or redo: the document is then dirty until the next markClean.
    static constexpr std::int32_t kCleanLost = -2;

    /// A limit below 0 means no limit.
    UndoManager(const EventCallback& dirtyChanged, std::int32_t byteLimit, std::int32_t levelLimit);
    /// Drops every step without posting: an event naming a dead manager must not be queued.
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    /// Applies the step and keeps it, dropping the redo steps and, to meet the
    /// limits, the oldest steps. Null is ignored.
    void push(std::unique_ptr<UndoOperation> step);
    /// Reverts the last applied step.
    void undo();
    /// Applies the next redo step.
    void redo();
    /// Undoes the last applied step and every step before it of the same name.
    void undoBlock();
    /// Redoes the next step and every step after it of the same name.
    void redoBlock();

    /// The name of the step undo would revert, or "".
    String undoName() const;
    /// The name of the step redo would apply, or "".
    String redoName() const;

    bool isDirty() const;
    /// Records the present state as saved.
    void markClean();
    /// Forgets the saved state and drops every step. With alwaysDirty the
    /// document counts as dirty until it is saved.
    void reset(bool alwaysDirty);
    /// reset(true).
    void resetDirty();

    /// Stores the limit and enforces both limits.
    void setByteLimit(std::int32_t limit);
    void setLevelLimit(std::int32_t limit);

    std::int32_t byteLimit() const { return byteLimit_; }
    std::int32_t levelLimit() const { return levelLimit_; }
    /// The bytes charged for the kept steps.
    std::int64_t totalBytes() const { return totalBytes_; }
    std::int32_t stepCount() const { return static_cast<std::int32_t>(steps_.size()); }
    /// Index of the last applied step; -1 when none is applied.
    std::int32_t currentIndex() const { return current_; }
    /// The current index at the last save; -1 for the empty stack, kCleanLost when out of reach.
    std::int32_t cleanIndex() const { return clean_; }
    bool alwaysDirty() const { return alwaysDirty_ != 0; }

private:
    struct Entry {
        std::unique_ptr<UndoOperation> step;
        // What push charged; a step's size may change while it is kept.
        std::int64_t charged;
    };

    void enforceLimits();
    void dropOldest();
    void dropRedoSteps();
    void dropAll();
    /// True when a step at the indexes from first to last (both included) is a modification.
    bool anyModification(std::int32_t first, std::int32_t last) const;
    void postIfChanged(bool wasDirty);

    std::int32_t byteLimit_;
    std::int64_t totalBytes_ = 0;
    std::int32_t levelLimit_;
    std::int32_t current_ = -1;
    std::int32_t clean_ = -1;
    std::uint8_t alwaysDirty_ = 0;
    EventCallback dirtyChanged_;
    std::deque<Entry> steps_;
};

/*
 * Holds the steps oldest first in one deque that current_ splits in two: steps up to that index
 * are applied, later ones wait for redo. clean_ marks the saved position on the same scale, so
 * dirtiness is worked out from the steps lying between the two indexes. Operations that can flip
 * the dirty state sample isDirty first, then move the indexes or drop steps, and last hand the old
 * answer to postIfChanged.
 */
#include "engine/undo/UndoManager.h"

#include <utility>

#include "engine/event/DirtyChangedEvent.h"

UndoManager::UndoManager(const EventCallback& dirtyChanged, std::int32_t byteLimit, std::int32_t levelLimit)
    : byteLimit_(byteLimit), levelLimit_(levelLimit), dirtyChanged_(dirtyChanged) {}

UndoManager::~UndoManager() { dropAll(); }

void UndoManager::push(std::unique_ptr<UndoOperation> step) {
    if (step == nullptr) return;
    const bool wasDirty = isDirty();
    step->apply();
    dropRedoSteps();
    // Read after apply, so whatever the step gathers while applying is charged too. A negative
    // size counts as 0.
    const std::int32_t size = step->size();
    const std::int64_t charged = size > 0 ? size : 0;
    steps_.push_back({std::move(step), charged});
    current_ = stepCount() - 1;
    totalBytes_ += charged;
    // This can drop the new step itself: under a byte limit of 100, a step of 150 stays applied
    // but cannot be undone.
    enforceLimits();
    postIfChanged(wasDirty);
}

void UndoManager::undo() {
    if (current_ < 0) return;
    const bool wasDirty = isDirty();
    steps_[static_cast<std::size_t>(current_)].step->revert();
    --current_;
    postIfChanged(wasDirty);
}

void UndoManager::redo() {
    if (current_ + 1 >= stepCount()) return;
    const bool wasDirty = isDirty();
    ++current_;
    steps_[static_cast<std::size_t>(current_)].step->apply();
    postIfChanged(wasDirty);
}

void UndoManager::undoBlock() {
    if (current_ < 0) return;
    const bool wasDirty = isDirty();
    // Taken before the loop because current_ moves with each revert. With Move, Place, Place
    // applied, both Place steps go and at most one event is posted.
    const String blockName = undoName();
    do {
        steps_[static_cast<std::size_t>(current_)].step->revert();
        --current_;
    } while (current_ >= 0 && steps_[static_cast<std::size_t>(current_)].step->name() == blockName);
    postIfChanged(wasDirty);
}

void UndoManager::redoBlock() {
    if (current_ + 1 >= stepCount()) return;
    const bool wasDirty = isDirty();
    const String blockName = redoName();
    do {
        ++current_;
        steps_[static_cast<std::size_t>(current_)].step->apply();
    } while (current_ + 1 < stepCount() && steps_[static_cast<std::size_t>(current_ + 1)].step->name() == blockName);
    postIfChanged(wasDirty);
}

String UndoManager::undoName() const {
    if (current_ < 0) return String();
    return steps_[static_cast<std::size_t>(current_)].step->name();
}

String UndoManager::redoName() const {
    if (current_ + 1 >= stepCount()) return String();
    return steps_[static_cast<std::size_t>(current_ + 1)].step->name();
}

bool UndoManager::isDirty() const {
    if (clean_ == kCleanLost) return true;
    // After reset(true) the bottom of the stack counts as dirty even though clean_ is -1 there as
    // well.
    if (alwaysDirty_ != 0 && (current_ < 0 || current_ != clean_)) return true;
    if (steps_.empty() || current_ == clean_) return false;
    // With clean_ 1 and current_ 3, steps 2 and 3 decide; step 1 belongs to the saved state and is
    // not asked.
    if (current_ > clean_) return anyModification(clean_ + 1, current_);
    return anyModification(current_ + 1, clean_);
}

void UndoManager::markClean() {
    const bool wasDirty = isDirty();
    clean_ = current_;
    // Saved with no step to undo: nothing leads back past the save, so the
    // change that cannot be undone (an import) is saved with it.
    if (current_ < 0) alwaysDirty_ = 0;
    postIfChanged(wasDirty);
}

void UndoManager::reset(bool alwaysDirty) {
    const bool wasDirty = isDirty();
    alwaysDirty_ = alwaysDirty ? 1 : 0;
    clean_ = -1;
    dropAll();
    postIfChanged(wasDirty);
}

void UndoManager::resetDirty() { reset(true); }

void UndoManager::setByteLimit(std::int32_t limit) {
    const bool wasDirty = isDirty();
    byteLimit_ = limit;
    enforceLimits();
    postIfChanged(wasDirty);
}

void UndoManager::setLevelLimit(std::int32_t limit) {
    const bool wasDirty = isDirty();
    levelLimit_ = limit;
    enforceLimits();
    postIfChanged(wasDirty);
}

void UndoManager::enforceLimits() {
    while (byteLimit_ >= 0 && !steps_.empty() && totalBytes_ > byteLimit_) dropOldest();
    while (levelLimit_ >= 0 && stepCount() > levelLimit_) dropOldest();
}

void UndoManager::dropOldest() {
    if (current_ < 0) {
        // The oldest step is not applied: the redo steps after it could not be
        // redone without it, so they all go.
        dropRedoSteps();
        return;
    }
    // Moved out so that the step outlives pop_front: its isModification is still asked below.
    Entry oldest = std::move(steps_.front());
    steps_.pop_front();
    totalBytes_ -= oldest.charged;
    --current_;
    // The indexes keep naming the same document states. A saved state from
    // before the dropped step stays reachable only when that step changed nothing.
    if (clean_ >= 0) {
        // Saved at 1 with current_ 2, dropping one step gives 0 and 1. A saved index of 0 becomes
        // -1, the state with nothing applied.
        --clean_;
    } else if (clean_ == -1 && oldest.step->isModification()) {
        clean_ = kCleanLost;
    }
}

void UndoManager::dropRedoSteps() {
    if (clean_ > current_) {
        // The saved state goes with the redo steps; the present state is the
        // same document when the steps between them changed nothing.
        clean_ = anyModification(current_ + 1, clean_) ? kCleanLost : current_;
    }
    // Popping must follow the clean_ check above, which still reads these steps. The newest step
    // is destroyed first.
    while (stepCount() > current_ + 1) {
        totalBytes_ -= steps_.back().charged;
        steps_.pop_back();
    }
}

// Destroys from the newest step back and leaves clean_ alone, so a caller that goes on using the
// manager must set it, as reset does.
void UndoManager::dropAll() {
    while (!steps_.empty()) steps_.pop_back();
    totalBytes_ = 0;
    current_ = -1;
}

bool UndoManager::anyModification(std::int32_t first, std::int32_t last) const {
    for (std::int32_t index = first; index <= last; ++index) {
        if (steps_[static_cast<std::size_t>(index)].step->isModification()) return true;
    }
    return false;
}

void UndoManager::postIfChanged(bool wasDirty) {
    const bool dirty = isDirty();
    if (dirty == wasDirty) return;
    DirtyChangedEvent event(this, dirty ? 1 : 0);
    dirtyChanged_.post(&event);
}

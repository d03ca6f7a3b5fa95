#include "engine/event/EventCallback.h"

#include "engine/event/EventManager.h"

// Building the event manager here makes it outlive every handler, static ones
// included, so a handler's destructor can always disconnect.
EventHandler::EventHandler() { eventManager(); }

EventHandler::~EventHandler() {
    eventManager().disconnectHandler(this);
    // Records held elsewhere (queued deliveries, callbacks kept by senders)
    // stay where they are, with no target.
    EventCallback* record = firstReference_;
    while (record != nullptr) {
        EventCallback* next = record->nextReference_;
        record->target_ = nullptr;
        record->previousReference_ = nullptr;
        record->nextReference_ = nullptr;
        record = next;
    }
    firstReference_ = nullptr;
    lastReference_ = nullptr;
    referenceCount_ = 0;
}

int EventHandler::addReference(EventCallback* record) {
    record->previousReference_ = lastReference_;
    record->nextReference_ = nullptr;
    if (lastReference_ != nullptr) {
        lastReference_->nextReference_ = record;
    } else {
        firstReference_ = record;
    }
    lastReference_ = record;
    return ++referenceCount_;
}

int EventHandler::removeReference(EventCallback* record) {
    const bool linked = record->previousReference_ != nullptr || firstReference_ == record;
    if (!linked) return referenceCount_;
    if (record->previousReference_ != nullptr) {
        record->previousReference_->nextReference_ = record->nextReference_;
    } else {
        firstReference_ = record->nextReference_;
    }
    if (record->nextReference_ != nullptr) {
        record->nextReference_->previousReference_ = record->previousReference_;
    } else {
        lastReference_ = record->previousReference_;
    }
    record->previousReference_ = nullptr;
    record->nextReference_ = nullptr;
    return --referenceCount_;
}

void EventCallback::attach(EventHandler* target) {
    target_ = target;
    if (target_ != nullptr) target_->addReference(this);
}

void EventCallback::detach() {
    if (target_ != nullptr) target_->removeReference(this);
    target_ = nullptr;
}

EventCallback::EventCallback(const EventCallback& other) : thunk_(other.thunk_) {
    std::memcpy(method_, other.method_, kMethodSize);
    attach(other.target_);
}

EventCallback::EventCallback(EventCallback&& other) noexcept
    : target_(other.target_),
      thunk_(other.thunk_),
      previousReference_(other.previousReference_),
      nextReference_(other.nextReference_) {
    std::memcpy(method_, other.method_, kMethodSize);
    if (target_ != nullptr) {
        // Splice this record into the other's place in the target's list.
        if (previousReference_ != nullptr) {
            previousReference_->nextReference_ = this;
        } else {
            target_->firstReference_ = this;
        }
        if (nextReference_ != nullptr) {
            nextReference_->previousReference_ = this;
        } else {
            target_->lastReference_ = this;
        }
    }
    other.target_ = nullptr;
    other.previousReference_ = nullptr;
    other.nextReference_ = nullptr;
}

EventCallback& EventCallback::operator=(const EventCallback& other) {
    if (this == &other) return *this;
    if (target_ != other.target_) {
        detach();
        attach(other.target_);
    }
    thunk_ = other.thunk_;
    std::memcpy(method_, other.method_, kMethodSize);
    return *this;
}

EventCallback::~EventCallback() { detach(); }

void EventCallback::post(Event* event) const {
    if (target_ == nullptr) return;
    eventManager().dispatch(*this, event);
}

bool EventCallback::invoke(Event* event) const {
    if (target_ == nullptr || thunk_ == nullptr) return false;
    // The target is watched through a record of its own: nulled if the
    // handler deletes it, so the end of the delivery is not sent to freed memory.
    EventCallback watch(target_, nullptr);
    watch.target_->beginDelivery();
    // The thunk copies the member-function pointer before the call: the
    // handler may destroy the object holding this record.
    thunk_(watch.target_, method_, event);
    if (watch.target_ != nullptr) watch.target_->endDelivery();
    return true;
}

bool operator==(const EventCallback& a, const EventCallback& b) {
    return a.target_ == b.target_ && a.thunk_ == b.thunk_ &&
           std::memcmp(a.method_, b.method_, EventCallback::kMethodSize) == 0;
}

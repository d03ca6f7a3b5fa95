#pragma once
// Doubly linked list items that live inside the objects they link, so linking
// and unlinking never allocate. GlobalList<T> keeps every live T of a class in
// one process-wide list, in the order they were made.

#include <cstddef>
#include <utility>

class IntrusiveListItem {
public:
    IntrusiveListItem() = default;
    IntrusiveListItem(const IntrusiveListItem&) = delete;
    IntrusiveListItem& operator=(const IntrusiveListItem&) = delete;
    virtual ~IntrusiveListItem() { unlink(); }

    IntrusiveListItem* previous() const { return previous_; }
    IntrusiveListItem* next() const { return next_; }
    bool isLinked() const { return previous_ != nullptr || next_ != nullptr; }

    /// Links this item right after the given one (unlinking it first).
    void linkAfter(IntrusiveListItem* item) {
        unlink();
        previous_ = item;
        next_ = item->next_;
        if (next_ != nullptr) next_->previous_ = this;
        item->next_ = this;
    }
    /// Links this item right before the given one (unlinking it first).
    void linkBefore(IntrusiveListItem* item) {
        unlink();
        next_ = item;
        previous_ = item->previous_;
        if (previous_ != nullptr) previous_->next_ = this;
        item->previous_ = this;
    }
    /// Joins the neighbours to each other; an unlinked item stays as it is.
    void unlink() {
        if (previous_ != nullptr) previous_->next_ = next_;
        if (next_ != nullptr) next_->previous_ = previous_;
        previous_ = nullptr;
        next_ = nullptr;
    }

private:
    IntrusiveListItem* previous_ = nullptr;
    IntrusiveListItem* next_ = nullptr;
};

/// The process-wide list of every live T. T derives from GlobalList<T> and
/// from IntrusiveListItem, and calls linkIntoGlobalList from its constructor.
/// The head is made with the first member and deleted with the last, so the
/// list holds nothing that outlives its members at exit.
template <typename T>
class GlobalList {
public:
    struct Head {
        Head() { last.linkAfter(&first); }
        IntrusiveListItem first;
        IntrusiveListItem last;
        std::size_t count = 0;
    };

    /// The list head, or null while no T exists.
    static Head* globalHead() { return globalHead_; }

    /// Calls visit(T&) for every member, oldest first. visit must not make or
    /// destroy members.
    template <typename Visit>
    static void forEach(Visit&& visit) {
        if (globalHead_ == nullptr) return;
        for (IntrusiveListItem* item = globalHead_->first.next(); item != &globalHead_->last; item = item->next()) {
            visit(*static_cast<T*>(item));
        }
    }

    GlobalList(const GlobalList&) = delete;
    GlobalList& operator=(const GlobalList&) = delete;

protected:
    GlobalList() {
        if (globalHead_ == nullptr) globalHead_ = new Head();
        ++globalHead_->count;
        head_ = globalHead_;
    }
    // The member's IntrusiveListItem part has already unlinked it by now.
    ~GlobalList() {
        if (--head_->count == 0) {
            delete head_;
            globalHead_ = nullptr;
        }
    }

    /// Appends the member (its IntrusiveListItem part) at the end of the list.
    void linkIntoGlobalList(IntrusiveListItem* item) { item->linkBefore(&head_->last); }

private:
    Head* head_;
    static inline Head* globalHead_ = nullptr;
};

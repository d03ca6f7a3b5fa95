#include "engine/gui/WWindow.h"

#include <algorithm>

#include "engine/gui/WWindowManager.h"

namespace {

/// Counts a window as busy for a scope, so it is not deleted under its own tick.
class BusyScope {
public:
    explicit BusyScope(std::int32_t& busy) : busy_(busy) { ++busy_; }
    ~BusyScope() { --busy_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::int32_t& busy_;
};

}  // namespace

WWindow::WWindow(WWindow* parent, const Rect& area) : parent_(parent), area_(area) {
    if (parent_ != nullptr) parent_->children_.push_back(this);
}

WWindow::~WWindow() {
    while (!children_.empty()) delete children_.back();
    if (WWindowManager* manager = windowManager()) manager->forgetWindow(this);
    detach();
}

WWindowManager* WWindow::windowManager() const {
    const WWindow* window = this;
    while (window->parent_ != nullptr) window = window->parent_;
    return window->manager_;
}

void WWindow::removeChild(WWindow* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void WWindow::detach() {
    if (parent_ != nullptr) parent_->removeChild(this);
    parent_ = nullptr;
}

void WWindow::tickAll() {
    BusyScope busy(busy_);
    tick();
    // By index over the live list: a tick may add windows, and a nested modal
    // loop may delete closed siblings that are not busy.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->tickAll();
}

void WWindow::activeTickAll() {
    BusyScope busy(busy_);
    activeTick();
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->activeTickAll();
}

void WWindow::drawAll() {
    BusyScope busy(busy_);
    paint();
    needsRedraw_ = false;
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->drawAll();
}

void WWindow::invalidateAll() {
    needsRedraw_ = true;
    for (WWindow* child : children_) child->invalidateAll();
}

void WWindow::close(std::int32_t result) {
    if (closed_) return;
    closed_ = true;
    result_ = result;
    modalRunning_ = false;
    if (WWindowManager* manager = windowManager()) manager->queueDelete(this);
}

std::int32_t WWindow::runModal() {
    WWindowManager* manager = windowManager();
    if (manager == nullptr || closed_) return result_;
    inModalLoop_ = true;
    manager->runModal(this, modalRunning_);
    inModalLoop_ = false;
    return result_;
}

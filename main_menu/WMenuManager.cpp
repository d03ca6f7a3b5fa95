#include "main_menu/WMenuManager.h"

#include "common/FrontEndState.h"
#include "engine/display/DrawContext.h"
#include "engine/report/ErrorReporter.h"
#include "main_menu/WMainMenu.h"

WMenuManager::WMenuManager(WWindow* parent) : WWindow(parent, Rect(0, 0, parent->width(), parent->height())) {
    // The GUI root while this manager lives; the client, triggers and
    // editors come back to the title menu through it.
    frontEndState().guiRoot = this;
    setTitleMenuOpener([this] { new WMainMenu(this); });
    new WMainMenu(this);
    focus();
}

WMenuManager::~WMenuManager() {
    if (frontEndState().guiRoot != this) return;
    frontEndState().guiRoot = nullptr;
    setTitleMenuOpener(nullptr);
}

void WMenuManager::draw(DrawContext& context) {
    context.rect(Rect(0, 0, width(), height()), Color(0, 0, 0, 255), 1, nullptr);
}

void WMenuManager::tryClose(std::int32_t result) {
    (void)result;
    if (WWindow* current = screen()) {
        current->tryClose(16);
        return;
    }
    reportFatal("main_menu", kLostScreenLine, "Menu did not exit correctly!!");
}

void WMenuManager::addChild(WWindow* child, bool atBottom) {
    // Closing unlinks the old screen at once, so the new one is the only child.
    if (WWindow* old = screen()) old->close(16);
    WWindow::addChild(child, atBottom);
    centreChild();
}

void WMenuManager::onParentResized(const Point& parentSize) {
    setSize(parentSize);
    centreChild();
}

void WMenuManager::centreChild() {
    WWindow* current = screen();
    if (current == nullptr) return;
    current->moveTo(Point((width() - current->width()) / 2, (height() - current->height()) / 2));
    invalidate();
}

/*
 * Gives the display its window, a new untitled one when handed none, and detaches it on
 * destruction.
 */
#include "engine/display/win32/Win32WindowDisplay.h"

Win32WindowDisplay::Win32WindowDisplay(Ref<Win32Window> window)
    : window_(window ? std::move(window) : Ref<Win32Window>::adopt(new Win32Window())) {}

Win32WindowDisplay::~Win32WindowDisplay() { window_->detach(); }

String Win32WindowDisplay::getRenderName(bool) const { return String("software"); }

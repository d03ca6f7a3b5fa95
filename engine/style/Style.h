#pragma once
// An interface style: the look of the window toolkit's controls. Only its
// name exists so far; the style file's contents come with the toolkit.

#include "engine/object/Object.h"
#include "engine/string/String.h"

class Style : public Object {
public:
    Style() = default;
    explicit Style(const String& name) : name_(name) {}

    String className() const override;
    const String& name() const { return name_; }

private:
    String name_;
};

#pragma once
// One kind of render; the render manager keeps them by name. Displays ask a
// device only what is declared here, so they need no more of this module
// than this header.

#include "engine/object/Object.h"
#include "engine/string/String.h"

class Display;
class Render;

class RenderDevice : public Object {
public:
    String className() const override { return String("RenderDevice"); }

    /// A new render for the display (the caller holds its one reference), or null.
    virtual Render* createRender(Display* display) = 0;
    virtual bool isHardware() const = 0;
    /// The selection name ("software", "DirectX7_Render").
    virtual String getName() const = 0;
};

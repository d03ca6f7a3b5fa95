#pragma once
// The text form of a ColorVector in configuration, style and settings files.

#include "engine/image/Color.h"

class TIStream;
class TOStream;

/// Writes "ColorVector( r, g, b )" in the stream's float format.
TOStream& writeColorVector(TOStream& out, const ColorVector& value);

/// Reads "ColorVector(r, g, b)" with float components or "Color(r, g, b)" with
/// integer components 0..255 (not range-checked). The keyword runs from the
/// current position, white space included, to the "(" and is case-sensitive;
/// any other keyword or misplaced punctuation sets the fail bit, after which
/// the target's content is not meaningful.
TIStream& readColorVector(TIStream& in, ColorVector& value);

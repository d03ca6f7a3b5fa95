/*
 * Asks a stream how much is left, treating failure as unknown.
 */
#include "engine/format/ReaderLimits.h"

#include "engine/stream/BIStream.h"

namespace formatlimits {

std::int64_t bytesLeft(BIStream& in) { return in.failed() ? -1 : in.bytesLeft(); }

}  // namespace formatlimits

#pragma once
// Whole-file copies (BIStream::copyTo) from the buffered file a folder opens
// go a block at a time: its block reads deliver what its byte reads would.

namespace streamcopy {

/// Block copies on (the usual) or every copy a byte at a time, on this
/// thread, for the tests that compare the two.
void setBlockCopies(bool on);

}  // namespace streamcopy

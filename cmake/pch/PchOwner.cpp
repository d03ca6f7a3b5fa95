// Compiles the shared precompiled headers; the targets that reuse them own no
// part of this file.

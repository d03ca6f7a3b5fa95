/*
 * Swaps the fatal reporter's callback for one that throws and restores the saved one on
 * destruction, so nested scopes must end in reverse order.
 */
#include "tests/support/FatalThrows.h"

namespace testsupport {

FatalThrows::FatalThrows() : previousCallback_(ErrorReporter::fatalReporter().setCallback(&FatalThrows::raise)) {}

FatalThrows::~FatalThrows() { ErrorReporter::fatalReporter().setCallback(previousCallback_); }

int FatalThrows::raise(const char* line) { throw FatalError(line != nullptr ? line : ""); }

}  // namespace testsupport

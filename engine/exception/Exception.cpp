/*
 * Defines the base exception's destructor and its message getter.
 */
#include "engine/exception/Exception.h"

Exception::~Exception() = default;

String Exception::getMessage() const { return message_; }

#pragma once
// The program's thrown errors. Each carries one message: a finished text or a
// text key that the catching screen looks up. Loading and network failures
// are XRuntime kinds caught by the screen that started the work; anything
// else reaches the main function.

#include "engine/string/String.h"

class Exception {
public:
    /// Shares the text.
    explicit Exception(const String& message) : message_(message) {}
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    virtual ~Exception();

    /// A copy of the message.
    virtual String getMessage() const;

private:
    String message_;
};

/// A run-time failure, usually carrying a text key ("mission_connect").
class XRuntime : public Exception {
public:
    explicit XRuntime(const String& message) : Exception(message) {}
};

/// A failure of the mission being started or played.
class XMission : public XRuntime {
public:
    explicit XMission(const String& message) : XRuntime(message) {}
};

/// A mission or saved game that cannot be read.
class XMissionRead : public XMission {
public:
    explicit XMissionRead(const String& message) : XMission(message) {}
};

/// A network failure; the message is always a text key ("net_lostSession").
class XNetwork : public XRuntime {
public:
    explicit XNetwork(const String& message) : XRuntime(message) {}
};

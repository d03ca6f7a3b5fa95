#pragma once
// The engine's lock. The engine runs on one thread, so locking does nothing;
// callers still bracket their shared state with it.

class CriticalSection {
public:
    CriticalSection() = default;
    ~CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() {}
    void unlock() {}
};

// A critical section object and the scoped lock that holds it, and the
// library-wide critical section.
#pragma once

#include <mutex>

namespace WIN {

class CCriticalSectionObject {
public:
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;  // re-entrant, as a Windows critical section is
};

class CCriticalSection {
public:
    explicit CCriticalSection(CCriticalSectionObject& object) : object_(object) { object_.Enter(); }
    ~CCriticalSection() { object_.Leave(); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

private:
    CCriticalSectionObject& object_;
};

// The library-wide critical section: made when the library is loaded and
// removed when it is unloaded. Nothing in the library enters it.
CCriticalSectionObject& LibraryCriticalSection();

}  // namespace WIN

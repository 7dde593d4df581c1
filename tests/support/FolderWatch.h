// The moment a program makes a file in a folder, for a test that acts then
// (sends a signal, kills it): the folder's creation events read through
// inotify.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testsupport {

// Reads the creation events of `watch` (an inotify descriptor that watches a
// folder for IN_CREATE) until a name comes for which `wanted` holds; false
// when none came within a minute (the program ended before it made one).
inline bool WaitForCreatedName(int watch, const std::function<bool(const std::string&)>& wanted) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) return false;
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        if (n <= 0) return false;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (wanted(event->len ? event->name : "")) return true;
        }
    }
}

}  // namespace testsupport

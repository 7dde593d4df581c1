/*
 * Simulates the ports with one map of last written bytes and a log of every access, both under one
 * mutex, so accesses from several threads are logged in the order they took the lock.
 */
#include "ioport/ioport.h"

#include <map>
#include <mutex>

namespace plat {
namespace {

struct State {
    std::mutex lock;
    std::map<uint16_t, uint8_t> ports;
    std::vector<PortAccess> record;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

uint8_t PortRead(uint16_t port) {
    std::lock_guard g(S().lock);
    auto it = S().ports.find(port);
    // A port never written reads 0 without gaining an entry in the map.
    const uint8_t value = it == S().ports.end() ? 0 : it->second;
    S().record.push_back(PortAccess{false, port, value});
    return value;
}

void PortWrite(uint16_t port, uint8_t value) {
    std::lock_guard g(S().lock);
    S().ports[port] = value;
    S().record.push_back(PortAccess{true, port, value});
}

std::vector<PortAccess> RecordedPortAccesses() {
    std::lock_guard g(S().lock);
    return S().record;
}

void ResetPorts() {
    std::lock_guard g(S().lock);
    S().ports.clear();
    S().record.clear();
}

}  // namespace plat

#pragma once
// The local network adapters, in place of the host-name and NetBIOS look-ups: the IPv4
// addresses of the interfaces that are up, loopback excluded, with their hardware addresses.
// A test can install its own list.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct LocalAdapter {
    std::string name;               // interface name, e.g. "eth0"
    uint32_t ip = 0;                // host byte order
    std::array<uint8_t, 6> mac{};   // all zero when the interface has none
};

class ILocalAdapters {
public:
    virtual ~ILocalAdapters() = default;
    // The adapters in the order the system lists its interfaces; empty when the list cannot be
    // read.
    virtual std::vector<LocalAdapter> list() const = 0;
};

// The interfaces of the machine (getifaddrs; hardware address via SIOCGIFHWADDR).
class SystemLocalAdapters final : public ILocalAdapters {
public:
    std::vector<LocalAdapter> list() const override;
};

// A fixed list, for tests.
class FixedLocalAdapters final : public ILocalAdapters {
public:
    explicit FixedLocalAdapters(std::vector<LocalAdapter> adapters = {}) : m_adapters(std::move(adapters)) {}
    std::vector<LocalAdapter> list() const override;
    void set(std::vector<LocalAdapter> adapters);

private:
    mutable std::mutex m_mutex;
    std::vector<LocalAdapter> m_adapters;
};

ILocalAdapters& localAdapters();
void setLocalAdapters(ILocalAdapters* adapters);  // nullptr restores the system's

class ScopedLocalAdapters {
public:
    explicit ScopedLocalAdapters(ILocalAdapters& adapters);
    ~ScopedLocalAdapters();
    ScopedLocalAdapters(const ScopedLocalAdapters&) = delete;
    ScopedLocalAdapters& operator=(const ScopedLocalAdapters&) = delete;

private:
    ILocalAdapters* m_previous;
};

} // namespace platform

/*
 * Lists the machine's IPv4 interfaces and keeps the process-wide pointer through which callers
 * reach the installed adapter list. The system list walks getifaddrs and asks the kernel for each
 * hardware address by interface name, while the fixed list hands out a copy under its mutex. A
 * scoped object swaps the pointer and later puts the former one back, so nested scopes must end in
 * reverse order.
 */
#include "platform/LocalAdapters.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

SystemLocalAdapters g_systemAdapters;
// Not an owner: an installed object must outlive its installation and the references callers took
// from it.
std::atomic<ILocalAdapters*> g_currentAdapters{&g_systemAdapters};

std::array<uint8_t, 6> hardwareAddress(const std::string& name)
{
    std::array<uint8_t, 6> mac{};
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return mac;
    ifreq request{};
    // The request starts zeroed and at most IFNAMSIZ - 1 characters are copied, so the name stays
    // terminated.
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (ioctl(fd, SIOCGIFHWADDR, &request) == 0)
        std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());
    close(fd);
    return mac;
}

} // namespace

std::vector<LocalAdapter> SystemLocalAdapters::list() const
{
    std::vector<LocalAdapter> adapters;
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0)
        return adapters;
    for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
        // An entry may carry no address at all, so the null test must precede the family test. An
        // interface with two IPv4 addresses gives two adapters of the same name.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        LocalAdapter adapter;
        adapter.name = entry->ifa_name;
        adapter.ip = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        adapter.mac = hardwareAddress(adapter.name);
        adapters.push_back(adapter);
    }
    freeifaddrs(first);
    return adapters;
}

std::vector<LocalAdapter> FixedLocalAdapters::list() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_adapters;
}

void FixedLocalAdapters::set(std::vector<LocalAdapter> adapters)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_adapters = std::move(adapters);
}

ILocalAdapters& localAdapters()
{
    return *g_currentAdapters.load(std::memory_order_acquire);
}

void setLocalAdapters(ILocalAdapters* adapters)
{
    g_currentAdapters.store(adapters ? adapters : &g_systemAdapters, std::memory_order_release);
}

ScopedLocalAdapters::ScopedLocalAdapters(ILocalAdapters& adapters) : m_previous(&localAdapters())
{
    setLocalAdapters(&adapters);
}

ScopedLocalAdapters::~ScopedLocalAdapters()
{
    setLocalAdapters(m_previous);
}

} // namespace platform

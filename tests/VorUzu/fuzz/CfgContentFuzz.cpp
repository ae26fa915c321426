// Arbitrary bytes as a configuration file's content, handed to the network service's loader as
// the program's file container reads them (the checksum, which the container checks, left
// aside): loading never crashes, never hangs on a member count, and a refused file leaves the
// cleared configuration empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>

#include "VorUzu/Network.h"
#include "core/STLVector.h"
#include "document/XMLDocument.h"
#include "platform/XmlDom.h"

namespace {

// One service for the whole run, with no socket open.
CNetwork& network()
{
    static CNetwork* service = [] {
        CEthServer::CEthSettings noSockets;
        for (auto& slot : noSockets.slots)
            slot = {false, false};
        auto* created = new CNetwork(noSockets);
        created->init();
        return created;
    }();
    return *service;
}

bool treeIsEmpty(CNetwork& service)
{
    CSTLVector<tagPROP_ADDR_BF> list;
    service.getBridges(list, PA_ROOT);
    const bool noBridges = list.size() == 0;
    service.getGroups(list);
    const bool noGroups = list.size() == 0;
    service.getPwrGroups(list);
    return noBridges && noGroups && list.size() == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::XmlDocument dom;
    if (!dom.parse(std::as_bytes(std::span(data, size))) || !dom.documentElement())
        return 0;
    CXMLDocument container(5);
    INode* content = container.wrapNode(dom.documentElement());

    CNetwork& service = network();
    if (!service.newConfig())
        std::abort();
    try {
        service.loadConfiguration(*content);
    } catch (const std::exception&) {
        if (!treeIsEmpty(service))
            std::abort();
    }
    return 0;
}

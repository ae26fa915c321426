// Writes the configuration file of a network of the given size: BRIDGES bridges on subnets 1 and
// up, each with DEVICES eight-channel amplifiers of the model the bridge simulator plays as
// "4.5", made offline (no serials: going online pairs them by their number on the subnet).
// Usage: volmara_bench_show BRIDGES DEVICES OUT.cfa
#include <cstdio>
#include <cstdlib>

#include "VorUzu/Network.h"
#include "VorUzu/model/DeviceType.h"
#include "document/NetworkSession.h"
#include "document/TarnixDoc.h"

int main(int argc, char** argv)
{
    const int bridges = argc == 4 ? std::atoi(argv[1]) : 0;
    const int devices = argc == 4 ? std::atoi(argv[2]) : 0;
    if (bridges < 1 || bridges > 63 || devices < 1 || devices > 60) {
        std::fprintf(stderr, "usage: %s BRIDGES(1..63) DEVICES(1..60) OUT.cfa\n", argv[0]);
        return 2;
    }
    CNetwork network;
    network.init();
    CNetworkSession session(network);
    int result = 1;
    {
        CTarnixDoc document(session);
        CVorUzuFacade& facade = document.getFacade();
        bool built = true;
        for (int subnet = 1; subnet <= bridges && built; ++subnet) {
            tagPROP_ADDR_BF bridge;
            built = facade.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, subnet);
            for (int d = 0; d < devices && built; ++d) {
                tagPROP_ADDR_BF device;
                built = facade.addDevice(device, DEVICE_TYPE_NS::E_P34_M30_8, bridge);
            }
        }
        if (built && document.OnSaveDocument(argv[3])) result = 0;
        else std::fprintf(stderr, "could not build or write %s\n", argv[3]);
    }
    network.shutdown();
    return result;
}

// Writes a show's configuration file: two subnets (1 and 2) with the amplifiers the bridge
// simulator plays behind each bridge by default, a channel group and a power group, so that the
// whole-program test and the demo have a configuration that matches the simulated network.
// The second subnet also holds a two-channel P38 and a four-channel P34 after the default ones,
// so that every DIP-switch layout is on the network; the simulator plays them with
//   --bridges 2 --amps 1.1x2,5.3,4.5 --amps 1.1x2,5.3,4.5,5.1,4.3
// Usage: volmara_showfile OUT.cfa
#include <cstdio>
#include <vector>

#include "VorUzu/Network.h"
#include "core/STLVector.h"
#include "document/NetworkSession.h"
#include "document/TarnixDoc.h"
#include "tests/bridgesim/harness/DefaultAmps.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.cfa\n", argv[0]);
        return 1;
    }
    CNetwork network;
    network.init();
    CNetworkSession session(network);
    int result = 1;
    {
        CTarnixDoc document(session);
        CVorUzuFacade& facade = document.getFacade();
        tagPROP_ADDR_BF stage, amps;
        bool built = facade.addGroup("Stage", stage) && facade.addPwrGroup("Amp racks", amps);
        for (int subnet = 1; subnet <= 2 && built; ++subnet) {
            tagPROP_ADDR_BF bridge;
            built = facade.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, subnet);
            std::vector<int> types;
            for (const bridgesim::SimAmp& amp : bridgesim::kDefaultAmps)
                types.push_back(amp.type);
            if (subnet == 2)
                types.insert(types.end(), {DEVICE_TYPE_NS::E_P38_VT_8500, DEVICE_TYPE_NS::E_P34_M14_4});
            for (int type : types) {
                tagPROP_ADDR_BF device;
                built = built && facade.addDevice(device, type, bridge) && facade.addPwrGroupMember(amps, device);
                CSTLVector<tagPROP_ADDR_BF> channels;
                if (built && facade.getChannels(channels, device) && channels.size() > 0)
                    built = facade.setGroupMember(stage, channels[0], true);
            }
        }
        if (built && document.OnSaveDocument(argv[1])) result = 0;
        else std::fprintf(stderr, "could not write %s\n", argv[1]);
    }
    network.shutdown();
    return result;
}

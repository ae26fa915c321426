// Writes the show of the demo and of the whole-program test (DemoShow.h), which matches the
// network that the bridge simulator plays with
//   --bridges 2 --amps 1.1x2,5.3,4.5 --amps 1.1x2,5.3,4.5,5.1,4.3
// Usage: volmara_showfile OUT.cfa
#include <cstdio>

#include "VorUzu/Network.h"
#include "document/NetworkSession.h"
#include "document/TarnixDoc.h"
#include "tests/app/tools/DemoShow.h"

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
        if (demoshow::writeShow(document, argv[1])) result = 0;
        else std::fprintf(stderr, "could not write %s\n", argv[1]);
    }
    network.shutdown();
    return result;
}

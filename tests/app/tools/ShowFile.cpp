// Writes the show of the demo and of the whole-program test (DemoShow.h), or prints the bridge
// simulator's options that play its network, one a line, so that run.sh, the whole-program test
// and the README's by-hand lines start the simulator as the show expects it.
// Usage: volmara_showfile OUT.cfa
//        volmara_showfile --simulator-options
#include <cstdio>
#include <cstring>

#include "VorUzu/Network.h"
#include "document/NetworkSession.h"
#include "document/TarnixDoc.h"
#include "tests/app/tools/DemoShow.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.cfa | --simulator-options\n", argv[0]);
        return 1;
    }
    if (std::strcmp(argv[1], "--simulator-options") == 0) {
        for (const std::string& option : demoshow::simulatorOptions())
            std::printf("%s\n", option.c_str());
        return 0;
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

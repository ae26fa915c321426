/*
 * Builds the largest network configuration as a document and supplies the offscreen application,
 * timing and heap readings for measuring over it. A LargestShow brings its members up in
 * declaration order, so the network is initialised before the session and the document that use
 * it, and goes down after them. Its constructor then fills the document through the facade and
 * saves it.
 */
#include "benchmarks/ui/views/support/LargestShow.h"

#include <cstdlib>

#include <malloc.h>

#include <QApplication>

#include "VorUzu/model/DeviceType.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/ui/support/BuildFolders.h"

namespace viewbench {

QApplication& offscreenApplication()
{
    // Static because QApplication keeps references to argc and argv, which must stay valid for as
    // long as it lives.
    static int argc = 1;
    static char name[] = "volmara_view_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("FONTCONFIG_FILE", uitest::kFontConfig);
    static QApplication app(argc, argv);
    return app;
}

void require(bool ok)
{
    if (!ok)
        std::abort();
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

size_t heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    // uordblks leaves out the blocks malloc maps separately; hblkhd adds them.
    return info.uordblks + info.hblkhd;
}

InitialisedNetwork::InitialisedNetwork(platform::IClock& clock) : m_network(transport_test::loopbackOnly(), clock)
{
    m_network.init();
}

InitialisedNetwork::~InitialisedNetwork()
{
    m_network.goOffline();
    m_network.shutdown();
}

LargestShow::LargestShow(const char* benchmark)
    : m_folder(std::filesystem::temp_directory_path() / benchmark), m_network(m_clock),
      m_session(m_network.network()), m_doc(m_session, m_clock)
{
    std::filesystem::create_directories(m_folder);
    // Views keep their settings: in the benchmark's folder, not the user's.
    setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    m_doc.setShell(&m_shell);
    CVorUzuFacade& facade = m_doc.getFacade();
    // Each bridge takes its own subnet, 1 to 63; 63 x 60 makes 3,780 amplifiers.
    for (int subnet = 1; subnet <= BRIDGES; ++subnet) {
        tagPROP_ADDR_BF bridge;
        require(facade.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, subnet));
        for (int d = 0; d < DEVICES; ++d) {
            tagPROP_ADDR_BF device;
            require(facade.addDevice(device, DEVICE_TYPE_NS::E_P34_M30_8, bridge));
        }
    }
    m_path = m_folder / "largest.cfa";
    require(m_doc.OnSaveDocument(m_path.string()));
}

LargestShow::~LargestShow() { std::filesystem::remove_all(m_folder); }

} // namespace viewbench

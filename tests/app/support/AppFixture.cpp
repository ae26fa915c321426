/*
 * Gives each test a temporary XDG_CONFIG_HOME and a main frame over a document on a scripted
 * network. The settings folder is a fixture member, so it exists before SetUp builds the document
 * and frame, and it goes after TearDown has destroyed them.
 */
#include "tests/app/support/AppFixture.h"

#include <cstdlib>

#include <QCoreApplication>

namespace apptest {

PrivateSettings::PrivateSettings()
{
    // A variable that was set but empty still counts as set, so it is restored as empty instead of
    // being removed.
    if (const char* previous = std::getenv("XDG_CONFIG_HOME")) {
        m_previous = previous;
        m_hadPrevious = true;
    }
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // string and is read back afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "volmara-app-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    m_folder = pattern;
    ::setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
}

PrivateSettings::~PrivateSettings()
{
    if (m_hadPrevious)
        ::setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    // With the error code, a file system error does not throw out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}

void FrameFixture::SetUp()
{
    scopedUi = std::make_unique<ui::ScopedUiServices>(ui);
    document = std::make_unique<CTarnixDoc>(network);
    frame = std::make_unique<CMainFrame>(*document, network);
    processEvents();
}

void FrameFixture::TearDown()
{
    // The frame was built on the document, so it goes first; the scripted services stay until the
    // last events have run.
    frame.reset();
    document.reset();
    processEvents();
    scopedUi.reset();
}

void FrameFixture::processEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

FrameFixture::PA FrameFixture::addBridge(int subnet, int amplifiers)
{
    PA bridge;
    EXPECT_TRUE(document->getFacade().addBridge(bridge, doctest::TreeNetwork::BRIDGE_TYPE, subnet));
    for (int i = 0; i < amplifiers; ++i) {
        PA device;
        EXPECT_TRUE(document->getFacade().addDevice(device, doctest::TreeNetwork::AMP_TYPE, bridge));
    }
    return bridge;
}

std::vector<std::string> FrameFixture::messageTexts() const
{
    std::vector<std::string> texts;
    for (const auto& box : ui.messageBoxes) texts.push_back(box.text);
    return texts;
}

} // namespace apptest

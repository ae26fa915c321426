#pragma once
// What the application's tests share: a settings file of their own for each test (the profile
// and the driver's store live there), and a main frame over a document on the scripted network
// with scripted desktop services.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDialog>

#include "app/CMainFrame.h"
#include "document/TarnixDoc.h"
#include "tests/app/support/ScriptedNetwork.h"
#include "ui/platform/MessageQueue.h"
#include "tests/ui/support/ScriptedUiServices.h"
#include <cstdlib>
#include <QCoreApplication>

namespace apptest {

// A fresh, empty settings folder (XDG_CONFIG_HOME) for the object's lifetime.
class PrivateSettings {
public:
    PrivateSettings();
    ~PrivateSettings();
    PrivateSettings(const PrivateSettings&) = delete;
    PrivateSettings& operator=(const PrivateSettings&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// A main frame over a document on the scripted network, with scripted desktop services. The frame's
// WM_APP_INIT has run when the fixture is set up.
class FrameFixture : public ::testing::Test {
protected:
    using PA = tagPROP_ADDR_BF;

    void SetUp() override;
    void TearDown() override;

    // Runs the posted messages and deletes the windows given up.
    static void processEvents();
    // A bridge on the subnet with count amplifiers.
    PA addBridge(int subnet, int amplifiers = 1);
    // Answers the next modal run of a dialog of type Dialog with result (after acting on it).
    template <typename Dialog>
    void answerDialog(int result, std::function<void(Dialog&)> act = {})
    {
        ui.modalRuns.push_back([result, act](QDialog& dialog) {
            auto* typed = dynamic_cast<Dialog*>(&dialog);
            EXPECT_NE(typed, nullptr) << "another dialog ran: " << dialog.metaObject()->className();
            if (typed && act) act(*typed);
            return result;
        });
    }
    // The texts of the message boxes shown, in order.
    std::vector<std::string> messageTexts() const;
    // The frame's start, as the application posts it once the file of the command line (if any)
    // was opened.
    void startUp(bool fileOpened)
    {
        ui::sendMessage(frame->handle(), ui::WM_APP_STARTUP, fileOpened ? CMainFrame::STARTUP_FILE_OPENED : 0, 0);
    }
    // A configuration with one bridge on subnet 1 saved under that name in the settings folder;
    // the document is new again afterwards.
    std::string savedConfiguration(const std::string& name = "show.cfa")
    {
        addBridge(1);
        const std::string path = (settings.folder() / name).string();
        EXPECT_TRUE(document->OnSaveDocument(path));
        document->newDocument();
        return path;
    }

    PrivateSettings settings;
    ScriptedNetwork network;
    uitest::ScriptedUiServices ui;
    std::unique_ptr<ui::ScopedUiServices> scopedUi;
    std::unique_ptr<CTarnixDoc> document;
    std::unique_ptr<CMainFrame> frame;
};

inline PrivateSettings::PrivateSettings()
{
    if (const char* previous = std::getenv("XDG_CONFIG_HOME")) {
        m_previous = previous;
        m_hadPrevious = true;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "volmara-app-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    m_folder = pattern;
    ::setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
}

inline PrivateSettings::~PrivateSettings()
{
    if (m_hadPrevious)
        ::setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}

inline void FrameFixture::SetUp()
{
    scopedUi = std::make_unique<ui::ScopedUiServices>(ui);
    document = std::make_unique<CTarnixDoc>(network);
    frame = std::make_unique<CMainFrame>(*document, network);
    processEvents();
}

inline void FrameFixture::TearDown()
{
    frame.reset();
    document.reset();
    processEvents();
    scopedUi.reset();
}

inline void FrameFixture::processEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Outside an event loop, windows given up with deleteLater (a main view replaced by a switch)
    // would outlive the test and hear the next one's broadcasts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline FrameFixture::PA FrameFixture::addBridge(int subnet, int amplifiers)
{
    PA bridge;
    EXPECT_TRUE(document->getFacade().addBridge(bridge, doctest::TreeNetwork::BRIDGE_TYPE, subnet));
    for (int i = 0; i < amplifiers; ++i) {
        PA device;
        EXPECT_TRUE(document->getFacade().addDevice(device, doctest::TreeNetwork::AMP_TYPE, bridge));
    }
    return bridge;
}

inline std::vector<std::string> FrameFixture::messageTexts() const
{
    std::vector<std::string> texts;
    for (const auto& box : ui.messageBoxes) texts.push_back(box.text);
    return texts;
}

} // namespace apptest

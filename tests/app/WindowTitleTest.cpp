// The window's title names the open file, whichever way it was opened.
#include <gtest/gtest.h>

#include <string>

#include "app/CStartup.h"
#include "app/CTarnixApp.h"
#include "app/RecentFileList.h"
#include "res/ResourceIds.h"
#include "tests/app/support/AppFixture.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/Profile.h"

using namespace apptest;

namespace {

// Several ways of opening one saved configuration are written as member functions, and two
// parameterised suites run them and compare the frame's title. SetUp saves the file and keeps its
// path for both the openers and the checks. One suite completes the startup with an untitled
// document before it opens the file; in the other the opener performs the startup itself.
class WindowTitleTest : public FrameFixture {
public:
    void openWithFileOpen()
    {
        // The answer is queued first, because the file dialog takes it during the call.
        ui.fileAnswers.push_back(m_path);
        m_application.OnFileOpen();
    }
    void openRecentFile()
    {
        recentFileList().add(m_path);
        m_application.OnOpenRecentFile(res::ID_FILE_MRU_FILE1);
    }
    void openFromTheStartupChoice()
    {
        // Two answers are needed before the start: the choice to open, then the file.
        answerDialog<CStartup>(CStartup::OPEN);
        ui.fileAnswers.push_back(m_path);
        startUp(false);
    }
    void reopenOnALockedRestart()
    {
        network.bridgesOnNetwork = {ScriptedNetwork::found(1, "127.0.0.2")};
        // The start reads these settings, so they are written before it.
        ui::Profile::writeInt("View Mode", "Cfg Locked", 1);
        ui::Profile::writeString("View Mode", "Last Used File", m_path);
        ui::Profile::writeInt("View Mode", "Online", 1);
        startUp(false);
    }

protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        m_path = savedConfiguration("stage left.cfa");
        recentFileList().load();
    }
    std::string title() const { return frame->windowTitle().toStdString(); }

    CTarnixApp m_application;
    std::string m_path;
};

struct OpenPath {
    const char* name;
    void (WindowTitleTest::*open)();
};

// The fixture already derives from the test base class, so only the parameter interface is added.
class WindowTitleOpenTest : public WindowTitleTest, public ::testing::WithParamInterface<OpenPath> {};

TEST_P(WindowTitleOpenTest, NamesTheOpenedFile)
{
    ui::sendMessage(frame->handle(), ui::WM_APP_STARTUP, CMainFrame::STARTUP_FILE_OPENED, 0);
    // Rules out that the expected title was there before the opening.
    ASSERT_EQ(title(), "Untitled - Volmara");
    (this->*GetParam().open)();
    // Separates a file that did not open from a wrong title.
    ASSERT_EQ(document->GetPathName(), m_path);
    EXPECT_EQ(title(), "stage left.cfa - Volmara");
}

// The names end up in the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(EveryWayToOpen, WindowTitleOpenTest,
                         ::testing::Values(OpenPath{"FileOpen", &WindowTitleTest::openWithFileOpen},
                                           OpenPath{"RecentFile", &WindowTitleTest::openRecentFile}),
                         [](const ::testing::TestParamInfo<OpenPath>& info) { return std::string(info.param.name); });

// The start opens the file itself: the title is the one the start leaves.
class WindowTitleStartTest : public WindowTitleTest, public ::testing::WithParamInterface<OpenPath> {};

TEST_P(WindowTitleStartTest, NamesTheFileTheStartOpened)
{
    (this->*GetParam().open)();
    ASSERT_EQ(document->GetPathName(), m_path);
    // The title carries the file name with its extension but not the directory.
    EXPECT_EQ(title(), "stage left.cfa - Volmara");
}

INSTANTIATE_TEST_SUITE_P(EveryStartThatOpens, WindowTitleStartTest,
                         ::testing::Values(OpenPath{"StartupChoice", &WindowTitleTest::openFromTheStartupChoice},
                                           OpenPath{"LockedRestart", &WindowTitleTest::reopenOnALockedRestart}),
                         [](const ::testing::TestParamInfo<OpenPath>& info) { return std::string(info.param.name); });

} // namespace

// The frame's command rules: what each state of the document enables and ticks, and the view
// that sees commands before the frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "app/CTarnixApp.h"
#include "app/HelpFile.h"
#include "app/RecentFileList.h"
#include "tests/app/support/AppFixture.h"
#include "ui/platform/CView.h"

using namespace apptest;
using CMode = CAppState::CMode;

namespace {

// Checks what the main frame enables, ticks and carries out in each state of the document. The
// helpers query the router for the state of a command without running it, while routeCommand runs
// it, and several tests compare the two so that a disabled command is also shown to do nothing. A
// test first brings the document into a state, by adding a bridge, locking, going online or
// selecting, and then queries. Where a command is served by the application or by a view, the test
// supplies that object itself. Recent files and the help page are covered at the end.
class CommandUpdateTest : public FrameFixture {
protected:
    // The state is worked out at the time of the query, so a test can change the document and ask
    // again with no update step in between.
    bool enabled(unsigned id) { return frame->router().query(id).isEnabled(); }
    int check(unsigned id) { return frame->router().query(id).check(); }
};

// One command with its expected enabling in four states. A row reads across the states, while the
// test checks one column at a time.
struct Rule {
    unsigned command;
    bool emptyOffline, withBridge, locked, online;
};

TEST_F(CommandUpdateTest, FileViewAndModeCommandsFollowTheDocumentsState)
{
    // The columns differ in telling ways: Upload needs an empty configuration, Save and Save As
    // need content and no lock, and New and Open are refused online although saving is not.
    // Offline is enabled only when online.
    const Rule rules[] = {
        {res::ID_FILE_NEW, true, true, false, false},
        {res::ID_FILE_OPEN, true, true, false, false},
        {res::ID_FILE_UPLOAD, true, false, false, false},
        {res::ID_FILE_SAVE, false, true, false, true},
        {res::ID_FILE_SAVE_AS, false, true, false, true},
        {res::ID_FILE_SETTINGS, true, true, false, true},
        {res::ID_GLOBAL_OPTIONS, true, true, false, true},
        {res::ID_ETHERNET_SETTINGS, true, true, false, true},
        {res::ID_VIEW_GROUP_OVERVIEW, false, true, true, true},
        {res::ID_VIEW_DEVICE_LIST, true, true, true, true},
        {res::ID_VIEW_DETAILS, false, false, false, false},  // the selection is the root
        {res::ID_MODE_OFFLINE, false, false, false, true},
        {res::ID_MODE_ONLINE, true, true, true, false},
        {res::ID_VIEW_LOCK, true, true, true, true},
        {res::ID_APP_EXIT, true, true, true, true},
        {res::ID_EDIT_DELETE, false, false, false, false},  // a view's command, without a row chosen
        {res::ID_EDIT_ADD_DEVICE, true, true, false, true},  // the device list's, refused while locked
    };
    // The pointer to member chooses the column, so the same loop serves the four states. The state
    // and the command are printed because a bare true or false would not identify the failing row.
    const auto expectAll = [&](bool Rule::*column, const char* state) {
        for (const Rule& rule : rules) EXPECT_EQ(enabled(rule.command), rule.*column) << state << ", command " << rule.command;
    };
    expectAll(&Rule::emptyOffline, "empty configuration");
    // The states build on one another: the bridge added here is still there when locked and
    // online, so the order of these steps is part of the expectations.
    addBridge(1);
    expectAll(&Rule::withBridge, "a bridge");
    ASSERT_TRUE(document->lockConfiguration(false));
    expectAll(&Rule::locked, "locked");
    document->setPasswordProtection(true);  // leaves the lock without a question
    // The lock has to go before the last column is checked, since Save and the settings commands
    // are expected to be enabled online.
    ASSERT_TRUE(document->unlockConfiguration(false));
    document->setStateCtrl(nullptr);  // online without connecting anything
    ASSERT_TRUE(document->changeMode(CMode(CMode::ONLINE), false));
    expectAll(&Rule::online, "online");
}

TEST_F(CommandUpdateTest, TheSettingsDialogsOpenExactlyWhenTheirCommandsAreEnabled)
{
    CTarnixApp application;  // the skin choice is the application's command
    CMainFrame withApplication(*document, network, &application);
    // Unlocked comes first because nothing here releases the lock once it is taken.
    for (bool locked : {false, true}) {
        if (locked) {
            ASSERT_TRUE(document->lockOperations(false));
        }
        for (unsigned command : {res::ID_FILE_SETTINGS, res::ID_GLOBAL_OPTIONS, res::ID_ETHERNET_SETTINGS}) {
            // The titles add up over the six passes, so a new dialog is recognised by growth and
            // not by an absolute count.
            const std::size_t dialogsBefore = ui.modalTitles.size();
            const bool enabled = withApplication.router().query(command).isEnabled();
            // Routed even when disabled: comparing the growth with enabled then proves both
            // directions, that an enabled command opens its dialog and a disabled one opens none.
            withApplication.router().routeCommand(command);
            EXPECT_EQ(enabled, !locked) << "command " << command;
            EXPECT_EQ(ui.modalTitles.size() != dialogsBefore, enabled) << "command " << command << (locked ? ", locked" : "");
        }
    }
}

TEST_F(CommandUpdateTest, DetailsAreEnabledExactlyForWhatHasDetails)
{
    using CAppView = CAppState::CAppView;
    CVorUzuFacade& facade = document->getFacade();
    const PA bridge = addBridge(1);
    CSTLVector<PA> devices, channels;
    // getDevices fills the vector before its size is read, as && works from left to right.
    // devices[0] below depends on this check.
    ASSERT_TRUE(facade.getDevices(devices, bridge) && devices.size() == 1);
    ASSERT_TRUE(facade.getChannels(channels, devices[0]) && channels.size() > 0);
    PA channelGroup, powerGroup;
    ASSERT_TRUE(facade.addGroup("Front", channelGroup));
    ASSERT_TRUE(facade.addPwrGroup("Racks", powerGroup));
    // The loop needs a view other than the details to start from, or the first case could not tell
    // a refused command from an obeyed one.
    ASSERT_TRUE(frame->router().routeCommand(res::ID_VIEW_CHANNEL_LIST));
    struct Case {
        const char* what;
        PA selection;
        bool hasDetails;
    };
    const Case cases[] = {
        {"the root", PA_ROOT, false},          {"a bridge", bridge, true},
        {"a device", devices[0], true},        {"a channel", channels[0], true},
        {"a channel group", channelGroup, false}, {"a power group", powerGroup, false},
    };
    for (const Case& c : cases) {
        document->setSelection(c.selection, true);
        EXPECT_EQ(enabled(res::ID_VIEW_DETAILS), c.hasDetails) << c.what;
        // Sent for each selection, including those without details, where the view must stay as it
        // is.
        frame->router().routeCommand(res::ID_VIEW_DETAILS);
        processEvents();
        EXPECT_EQ(document->getAppView().getValue() == CAppView::DEVICE_DETAILS, c.hasDetails) << c.what;
        // Without this return the channel group, which follows a channel, would still find the
        // device details open and fail although its command was refused.
        frame->router().routeCommand(res::ID_VIEW_CHANNEL_LIST);
        processEvents();
    }
    // processEvents does not carry out deleteLater requests made at this level of the event loop,
    // so replaced views may still be waiting here.
    frame.reset();
    // The views the frame replaced are deleted later: before their document goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(CommandUpdateTest, TicksShowTheViewTheLockAndTheTree)
{
    EXPECT_EQ(check(res::ID_VIEW_DEVICE_LIST), 1);
    EXPECT_EQ(check(res::ID_VIEW_CHANNEL_LIST), 0);
    EXPECT_EQ(check(res::ID_VIEW_LOCK), 0);
    // Hidden and shown are both set explicitly, so the test does not depend on the initial state
    // of the tree.
    document->setTreeViewShown(false);
    EXPECT_EQ(check(res::ID_VIEW_TREE), 0);
    document->setTreeViewShown(true);
    EXPECT_EQ(check(res::ID_VIEW_TREE), 1);
    document->lockOperations(false);
    EXPECT_EQ(check(res::ID_VIEW_LOCK), 1);
}

// A main view that can delete.
class DeletingView : public ui::CView {
public:
    explicit DeletingView(CDocumentBase* document) : ui::CView(document)
    {
        // Two registrations are needed: the handler does the work, and the update rule on the next
        // line makes the command enabled, which the frame alone does not.
        onCommand(res::ID_EDIT_DELETE, [this] { ++deletes; });
        onUpdateCommand(res::ID_EDIT_DELETE, [](ui::CmdUI& cmd) { cmd.enable(true); });
    }
    // Counts the runs, so a command delivered twice would be noticed.
    int deletes = 0;
};

TEST_F(CommandUpdateTest, TheActiveViewSeesCommandsBeforeTheFrame)
{
    // routeCommand returns false for a disabled command.
    EXPECT_FALSE(frame->router().routeCommand(res::ID_EDIT_DELETE)) << "disabled by the frame without a view";
    // Created with new because setCentralWidget passes ownership to the frame. The pointer stays
    // valid here as long as the frame keeps the view.
    auto* view = new DeletingView(document.get());
    frame->setCentralWidget(view);
    EXPECT_TRUE(enabled(res::ID_EDIT_DELETE));
    EXPECT_TRUE(frame->router().routeCommand(res::ID_EDIT_DELETE));
    EXPECT_EQ(view->deletes, 1);
}

TEST_F(CommandUpdateTest, RecentFilesAreListedNewestFirstAndOpenedFromTheMenu)
{
    addBridge(1);
    const std::string first = (settings.folder() / "first.cfa").string();
    const std::string second = (settings.folder() / "second.cfa").string();
    // Both files have to exist on disk, since the second is really opened further down.
    ASSERT_TRUE(document->OnSaveDocument(first));
    ASSERT_TRUE(document->OnSaveDocument(second));
    recentFileList().load();
    EXPECT_FALSE(enabled(res::ID_FILE_MRU_FILE1)) << "an empty list";
    recentFileList().add(first);
    recentFileList().add(second);
    // Adding a known file moves it to the front and makes no second entry: first, second, first
    // gives {first, second}.
    recentFileList().add(first);
    ASSERT_EQ(recentFileList().entries(), (std::vector<std::string>{first, second}));
    // Two entries enable the first two menu commands, and the third stays disabled.
    EXPECT_TRUE(enabled(res::ID_FILE_MRU_FILE2));
    EXPECT_FALSE(enabled(res::ID_FILE_MRU_FILE3));
    // Entry 0 is shown as number 1, with & marking the digit as its access key.
    EXPECT_EQ(recentFileList().menuText(0).substr(0, 3), "&1 ");
    // The limit applies to the path alone; the 3 are the characters of "&1 ". The file name must
    // survive any shortening, as the next check requires.
    EXPECT_LE(recentFileList().menuText(0).size(), 3u + CRecentFileList::DISPLAY_LENGTH);
    EXPECT_NE(recentFileList().menuText(0).find("first.cfa"), std::string::npos);

    CTarnixApp application;
    CMainFrame withApplication(*document, network, &application);
    // The second command stands for entry 1, which is second.cfa after the reordering above.
    application.OnOpenRecentFile(res::ID_FILE_MRU_FILE2);
    EXPECT_EQ(document->GetPathName(), second);
    document->lockConfiguration(false);
    // The list still has entries, so it is the lock that disables the command.
    EXPECT_FALSE(withApplication.router().query(res::ID_FILE_MRU_FILE1).isEnabled()) << "locked";
}

TEST_F(CommandUpdateTest, HelpOpensTheHelpFileBesideTheProgram)
{
    EXPECT_TRUE(frame->router().routeCommand(res::ID_HELP_CONTENTS));
    ASSERT_EQ(ui.helpPaths.size(), 1u);
    EXPECT_NE(ui.helpPaths[0].find("/Help/VLMX.html"), std::string::npos);
    EXPECT_TRUE(ui.messageBoxes.empty()) << "the browser showed it";
}

TEST_F(CommandUpdateTest, HelpThatCannotBeShownIsReportedWithThePagesPath)
{
    // The scripted services now refuse to show a page. This stays in force for the direct calls
    // below.
    ui.helpShown = false;
    // Still true: the command was handled, even though its outcome is an error message.
    EXPECT_TRUE(frame->router().routeCommand(res::ID_HELP_CONTENTS));
    ASSERT_EQ(ui.helpPaths.size(), 1u);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_NE(ui.messageBoxes[0].text.find(ui.helpPaths[0]), std::string::npos) << ui.messageBoxes[0].text;

    // Why it could not be shown: no browser for a page that is there, or no page.
    const std::filesystem::path page = settings.folder() / "Help" / "VLMX.html";
    std::filesystem::create_directories(page.parent_path());
    // The page only has to exist, since its presence decides which of the two explanations is
    // given.
    std::ofstream(page) << "<html></html>";
    struct Case {
        std::filesystem::path path;
        std::string_view problem;
    };
    // The first path exists, so the missing browser is to blame. Nothing creates gone.html, so the
    // page itself is reported as not found.
    for (const Case& c : {Case{page, res::stringOf<res::IDS_NO_BROWSER_FOR_HELP>()},
                          Case{settings.folder() / "gone.html", res::stringOf<res::IDS_HELP_PAGE_NOT_FOUND>()}}) {
        ui.messageBoxes.clear();
        // Called directly because the menu command offers no way to choose the path.
        showHelpPage(c.path.string(), frame.get());
        ASSERT_EQ(ui.messageBoxes.size(), 1u) << c.path;
        EXPECT_NE(ui.messageBoxes[0].text.find(c.problem), std::string::npos) << ui.messageBoxes[0].text;
        EXPECT_NE(ui.messageBoxes[0].text.find(c.path.string()), std::string::npos) << ui.messageBoxes[0].text;
        // The mask keeps the icon bits, so the check does not depend on which buttons the box has.
        EXPECT_EQ(ui.messageBoxes[0].flags & 0xF0, ui::MB_ICONEXCLAMATION);
    }
}

} // namespace

// Help through the desktop's opener (xdg-open): a page no browser took is reported with its
// path, however the opener failed; a page a browser took is not. The opener here is a stand-in
// first on PATH that notes the page it was handed and exits as the case says.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include "app/HelpFile.h"
#include "res/Strings.h"
#include "tests/platform/support/TempFolder.h"
#include "tests/ui/support/ScriptedUiServices.h"
#include "ui/platform/QtUiServices.h"

namespace {

using test_support::TempFolder;

// Scripted message boxes, the desktop's help.
class DesktopHelp : public uitest::ScriptedUiServices {
public:
    void showHelp(const std::string& path, std::function<void()> notShown) override
    {
        helpPaths.push_back(path);
        m_desktop.showHelp(path, std::move(notShown));
    }

private:
    ui::QtUiServices m_desktop;
};

bool openerRunning()
{
    return !QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).isEmpty();
}

TEST(HelpBrowserTest, APageNoBrowserTookIsReportedWithItsPath)
{
#if defined(__SANITIZE_THREAD__)
    // The opener is started from a child of this multi-threaded process, which ThreadSanitizer
    // cannot follow; the plain and AddressSanitizer runs cover it.
    GTEST_SKIP() << "a multi-threaded fork under ThreadSanitizer";
#endif
    TempFolder folder;
    const std::filesystem::path page = folder.path() / "Help" / "VLMX.html";
    TempFolder::write(page, "<html></html>");
    const std::filesystem::path bin = folder.path() / "bin";
    const std::filesystem::path handed = folder.path() / "handed";
    std::filesystem::create_directories(bin);
    const test_support::ScopedEnv path("PATH", bin.c_str());
    DesktopHelp services;
    const ui::ScopedUiServices installed(services);

    struct Case {
        std::optional<int> openerExit;  // none: there is no opener
        bool reported;
    };
    for (const Case c : {Case{3, true}, Case{4, true}, Case{std::nullopt, true}, Case{0, false}}) {
        SCOPED_TRACE(c.openerExit ? "opener exits " + std::to_string(*c.openerExit) : std::string("no opener"));
        std::filesystem::remove(bin / "xdg-open");
        std::filesystem::remove(handed);
        if (c.openerExit) {
            TempFolder::write(bin / "xdg-open", "#!/bin/sh\nprintf %s \"$1\" > '" + handed.string() + "'\nexit " +
                                                    std::to_string(*c.openerExit) + "\n");
            std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        }
        services.messageBoxes.clear();

        showHelpPage(page.string(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([] { return !openerRunning(); }, 10000)) << "the opener never finished";

        const QString pageUrl = QUrl::fromLocalFile(QString::fromStdString(page.string())).toString();
        if (c.openerExit) {
            EXPECT_EQ(TempFolder::read(handed), pageUrl.toStdString());
        }
        ASSERT_EQ(services.messageBoxes.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            const std::string& text = services.messageBoxes[0].text;
            EXPECT_NE(text.find(res::stringOf<res::IDS_NO_BROWSER_FOR_HELP>()), std::string::npos) << text;
            EXPECT_NE(text.find(page.string()), std::string::npos) << text;
        }
    }
}

} // namespace

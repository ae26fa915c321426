/*
 * Drives the open, save, close and new operations of the document base class and checks when they
 * ask about unsaved changes, which path they keep and which overridable steps they reach.
 * StepDocument logs those steps and succeeds or fails on demand, while ScriptedShell supplies
 * queued answers to the message box and the path dialog and records what was asked. A test
 * therefore queues its answers before the call that uses them.
 */
#include "document/DocumentBase.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/document/support/ScriptedShell.h"

namespace {

using doctest::ScriptedShell;

// A document whose steps are recorded and whose open and save answer as the test says.
class StepDocument : public CDocumentBase {
public:
    std::vector<std::string> steps;
    bool openSucceeds = true;
    bool saveSucceeds = true;

    void DeleteContents() override { steps.push_back("delete"); }
    bool OnOpenDocument(const std::string& path) override
    {
        steps.push_back("open " + path);
        // Success clears the flag here, so a later open or close in the same test asks no
        // question; a failed step leaves it as it was.
        if (openSucceeds) SetModifiedFlag(false);
        return openSucceeds;
    }
    bool OnSaveDocument(const std::string& path) override
    {
        steps.push_back("save " + path);
        if (saveSucceeds) SetModifiedFlag(false);
        return saveSucceeds;
    }
};

class DocumentBaseTest : public ::testing::Test {
protected:
    void SetUp() override { doc.setShell(&shell); }
    // Declared before doc and so destroyed after it: the pointer given out in SetUp stays valid
    // for the document's whole life.
    ScriptedShell shell;
    StepDocument doc;
};

TEST_F(DocumentBaseTest, UnmodifiedDocumentIsGivenUpWithoutQuestion)
{
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(DocumentBaseTest, SaveQuestionAnswers)
{
    struct Case {
        const char* name;
        int answer;
        std::optional<std::string> savePath;
        bool saveSucceeds;
        bool mayGoOn;
        bool stillModified;
        std::vector<std::string> steps;
    };
    // Answering no lets the caller go on but leaves the document modified, since SaveModified
    // itself discards nothing. Yes allows it only when a path was chosen and the save succeeded;
    // with the path dialog cancelled, no save step is reached.
    const Case cases[] = {
        {"no gives it up", shell::IDNO, {}, true, true, true, {}},
        {"cancel keeps it", shell::IDCANCEL, {}, true, false, true, {}},
        {"yes saves under the chosen path", shell::IDYES, "/tmp/a.cfa", true, true, false, {"save /tmp/a.cfa"}},
        {"yes but the path dialog cancelled", shell::IDYES, std::nullopt, true, false, true, {}},
        {"yes but saving fails", shell::IDYES, "/tmp/a.cfa", false, false, true, {"save /tmp/a.cfa"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh objects per row, because the no and cancel rows leave their queued save path
        // unused and it would otherwise answer the next row's dialog.
        ScriptedShell script;
        StepDocument document;
        document.setShell(&script);
        document.SetModifiedFlag(true);
        document.saveSucceeds = c.saveSucceeds;
        script.messageAnswers.push_back(c.answer);
        script.savePaths.push_back(c.savePath);
        EXPECT_EQ(document.SaveModified(), c.mayGoOn);
        EXPECT_EQ(document.IsModified(), c.stillModified);
        EXPECT_EQ(document.steps, c.steps);
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].flags, shell::MB_YESNOCANCEL | shell::MB_ICONEXCLAMATION);
    }
}

TEST_F(DocumentBaseTest, ModifiedDocumentWithoutShellIsNotGivenUp)
{
    // SetUp gives a shell to doc only, so here nobody can be asked, and the unsaved changes count
    // as not given up.
    StepDocument lonely;
    lonely.SetModifiedFlag(true);
    EXPECT_FALSE(lonely.SaveModified());
    EXPECT_FALSE(lonely.closeDocument());
    EXPECT_TRUE(lonely.steps.empty());
}

TEST_F(DocumentBaseTest, FailedOpenKeepsPathAndTitle)
{
    ASSERT_TRUE(doc.openDocument("/data/first.cfa"));
    EXPECT_EQ(doc.GetPathName(), "/data/first.cfa");
    EXPECT_EQ(doc.GetTitle(), "first.cfa");
    doc.openSucceeds = false;
    EXPECT_FALSE(doc.openDocument("/data/second.cfa"));
    EXPECT_EQ(doc.GetPathName(), "/data/first.cfa");
    EXPECT_EQ(doc.GetTitle(), "first.cfa");
}

TEST_F(DocumentBaseTest, CancelledSaveQuestionStopsOpenAndClose)
{
    doc.SetModifiedFlag(true);
    // One cancel for each of the two calls below; neither gets as far as a step, not even emptying
    // the contents.
    shell.messageAnswers = {shell::IDCANCEL, shell::IDCANCEL};
    EXPECT_FALSE(doc.openDocument("/data/other.cfa"));
    EXPECT_FALSE(doc.closeDocument());
    EXPECT_TRUE(doc.steps.empty());
    EXPECT_EQ(shell.messages.size(), 2u);
}

TEST_F(DocumentBaseTest, SaveUsesThePathOrAsksForOne)
{
    // Just one path is queued: the first save asks for it, and the second reuses it and writes
    // again although nothing was modified.
    shell.savePaths.push_back("/data/new.cfa");
    ASSERT_TRUE(doc.saveDocument());
    EXPECT_EQ(doc.GetPathName(), "/data/new.cfa");
    ASSERT_TRUE(doc.saveDocument());
    EXPECT_EQ(shell.savePathProposals.size(), 1u);
    EXPECT_EQ(doc.steps, (std::vector<std::string>{"save /data/new.cfa", "save /data/new.cfa"}));
}

TEST_F(DocumentBaseTest, FailedSaveAsKeepsTheOldPath)
{
    ASSERT_TRUE(doc.openDocument("/data/first.cfa"));
    doc.saveSucceeds = false;
    shell.savePaths.push_back("/data/elsewhere.cfa");
    EXPECT_FALSE(doc.saveDocumentAs());
    EXPECT_EQ(doc.GetPathName(), "/data/first.cfa");
}

TEST_F(DocumentBaseTest, CloseAndNewEmptyTheDocument)
{
    ASSERT_TRUE(doc.openDocument("/data/first.cfa"));
    doc.SetModifiedFlag(true);
    // The no leaves the flag set, so it is the close itself that must clear it.
    shell.messageAnswers.push_back(shell::IDNO);
    ASSERT_TRUE(doc.closeDocument());
    EXPECT_EQ(doc.GetPathName(), "");
    EXPECT_FALSE(doc.IsModified());
    // Opened again so that newDocument has a path to drop; the flag is clear by now, so no further
    // answer is needed.
    ASSERT_TRUE(doc.openDocument("/data/first.cfa"));
    ASSERT_TRUE(doc.newDocument());
    EXPECT_EQ(doc.GetPathName(), "");
    EXPECT_EQ(doc.steps.back(), "delete");
}

} // namespace

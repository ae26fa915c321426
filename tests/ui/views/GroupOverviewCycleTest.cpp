// A poll cycle of the group overview as the user-interface thread takes it: the repaints the
// poll thread asked for, delivered and painted. The toolkit allocates for every window it
// repaints (its update request, regions, the painter's state); the overview's own part of a
// cycle allocates nothing, whatever the cycle changed: a cycle costs what blank windows at the
// same places cost.
#include "tests/ui/views/support/MeterFixtures.h"

#include <functional>
#include <thread>

#include <QEvent>
#include <QScrollBar>
#include <QWindow>

#include "VorUzu/ChannelStatusWords.h"
#include "platform/Clock.h"
#include "tests/ui/support/allocations/ThreadAllocations.h"
#include "ui/platform/CScrollView.h"
#include "ui/platform/MessageQueue.h"
#include "ui/views/CAmpChView.h"
#include "ui/views/CAmpGroupView.h"
#include "ui/views/CGroupView.h"

namespace metertest {
namespace {

using I = CChannelIndicatorWord;

// Counts the paint events of the windows it watches (counting allocates nothing).
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A scroll view that paints nothing: what the toolkit and the program's repaint plumbing cost
// for a window repainted over an area, without strips.
class BlankPane : public ui::CScrollView {
public:
    explicit BlankPane(QWidget* parent) : CScrollView(nullptr, parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setScrollSizes({4000, 10});
    }
};

class GroupOverviewCycleTest : public MeterTree {
protected:
    // The toolkit paints a window only once the platform has shown it.
    static bool shown(QWidget& window)
    {
        return uitest::pumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    }

    void SetUp() override
    {
        MeterTree::SetUp();
        for (int subnet = 2; subnet <= 4; ++subnet) {
            const PA more = addBridge(subnet);
            addAmp(more);
            addAmp(more);
        }
        overview = std::make_unique<ui::CGroupView>(&doc);
        overview->resize(1280, 900);
        overview->show();
        overview->onInitialUpdate();
        ASSERT_TRUE(shown(*overview));
        pump();
        ASSERT_GE(overview->getChannelPanes().size(), 1u);
        overview->getGroupPane()->installEventFilter(&counter);
        for (ui::CAmpChView* pane : overview->getChannelPanes())
            pane->installEventFilter(&counter);
        CSTLVector<PA> groups;
        doc.getFacade().getGroups(groups);
        for (int32_t g = 0; g < groups.size(); ++g)
            summaries.push_back(groupSummary(groups[g], 0, 0, 0, 0, 0));
    }
    void TearDown() override { overview->destroyWindow(); }

    // The strips of each row, as laid out.
    std::vector<std::vector<PA>> rows()
    {
        std::vector<std::vector<PA>> shown;
        for (ui::CAmpChView* pane : overview->getChannelPanes()) {
            const auto guard = pane->lock();
            std::vector<PA>& row = shown.emplace_back();
            for (const auto& entry : pane->blocks())
                row.push_back(entry.first);
        }
        return shown;
    }

    // One cycle: on a thread of its own (as the poll thread), every group's summary at the
    // level and the words of the channels given; then the user-interface thread's turn, whose
    // allocations are returned.
    long cycle(int level, const std::vector<std::pair<PA, uint32_t>>& words)
    {
        std::thread([&] {
            std::vector<IMeterDataService::CMDSummary*> summaryList;
            for (IMeterDataService::CMDSummary& summary : summaries) {
                summary.levels = static_cast<uint32_t>(level);
                summaryList.push_back(&summary);
            }
            std::vector<ChannelRecord> records;
            records.reserve(words.size());
            for (const auto& [channel, word] : words)
                records.emplace_back(channel, word);
            std::vector<IMeterDataService::CMDValue*> values;
            for (ChannelRecord& record : records)
                values.push_back(&record.value);
            std::vector<IMeterDataService::CMDValue*> none;
            IMeterDataService::CSetHandle groupSet{0, &none, &summaryList};
            IMeterDataService::CSetHandle channelSet{0, &values, &summaryList};
            overview->getGroupPane()->onPollData(&groupSet);
            overview->getGroupPane()->onPollCycle();
            for (ui::CAmpChView* pane : overview->getChannelPanes()) {
                pane->onPollData(&channelSet);
                pane->onPollCycle();
            }
        }).join();
        const long before = uitest::threadAllocations();
        pump();
        return uitest::threadAllocations() - before;
    }

    // Four cycles in which blank windows at the places of the group row and the first row of
    // channels are asked to repaint an area each, after four to warm up: the toolkit's share of
    // four cycles of the overview, and the program's repaint plumbing.
    long blankCycles()
    {
        QWidget blankWindow;
        blankWindow.setGeometry(overview->geometry());
        std::vector<BlankPane*> blanks;
        for (QWidget* pane : {static_cast<QWidget*>(overview->getGroupPane()),
                              static_cast<QWidget*>(overview->getChannelPanes()[0])}) {
            blanks.push_back(new BlankPane(&blankWindow));
            blanks.back()->setGeometry(QRect(pane->mapTo(overview.get(), QPoint(0, 0)), pane->size()));
        }
        blankWindow.show();
        EXPECT_TRUE(shown(blankWindow));
        long allocations = 0;
        for (int n = 0; n < 8; ++n) {
            std::thread([&] {
                for (BlankPane* pane : blanks)
                    ui::invalidateAsync(pane->handle(), QRect(10, 10, 300, 100));
            }).join();
            const long before = uitest::threadAllocations();
            pump();
            if (n >= 4)
                allocations += uitest::threadAllocations() - before;
        }
        return allocations;
    }

    // Time stands still: the meters fall by the time that passed between two paints, which on a
    // loaded machine would add areas to repaint (and the toolkit's allocations for them) at
    // random. A cycle then repaints what its words changed, the same on any machine.
    platform::TestClock clock{1000};
    platform::ScopedClock clockInUse{clock};
    std::unique_ptr<ui::CGroupView> overview;
    PaintCounter counter;
    std::vector<IMeterDataService::CMDSummary> summaries;
};

TEST_F(GroupOverviewCycleTest, ACycleAllocatesOnlyWhatBlankWindowsRepaintedInItsPlaceDo)
{
    // Strips at the start, the middle and the end of every row of channels; every group.
    std::vector<PA> strips;
    for (const std::vector<PA>& row : rows()) {
        ASSERT_GE(row.size(), 3u);
        strips.insert(strips.end(), {row.front(), row[row.size() / 2], row.back()});
    }

    // Each case alternates two cycles, so that every cycle changes the same things.
    struct Case {
        const char* name;
        std::function<uint32_t(int cycle)> word;
        std::function<void()> before;
    };
    const std::vector<Case> cases{
        {"levels only", [](int n) { return indicatorWord(n % 2 ? 12 : 20); }, [] {}},
        {"a fault flag comes and goes", [](int n) { return indicatorWord(12, n % 2 ? I::FAULT : 0u); }, [] {}},
        {"a warning and the clip light", [](int n) { return n % 2 ? indicatorWord(31, I::WARNING) : indicatorWord(9); },
         [] {}},
        {"rows scrolled",
         [](int n) { return indicatorWord(n % 2 ? 12 : 20); },
         [this] {
             for (ui::CAmpChView* pane : overview->getChannelPanes())
                 pane->horizontalBar()->setValue(pane->horizontalBar()->maximum() / 2);
             pump();
         }},
    };
    const long toolkits = blankCycles();
    for (const Case& c : cases) {
        c.before();
        long allocations = 0;
        int paints = 0;
        for (int n = 0; n < 8; ++n) {
            std::vector<std::pair<PA, uint32_t>> words;
            for (const PA& strip : strips)
                words.emplace_back(strip, c.word(n));
            const int paintsBefore = counter.paints;
            const long cycleAllocations = cycle(n % 2 ? 10 : 25, words);
            // The first cycles of a case lay out what it shows the first time.
            if (n >= 4) {
                allocations += cycleAllocations;
                paints += counter.paints - paintsBefore;
            }
        }
        EXPECT_GE(paints, 4 * 2) << c.name << ": the group row and a row of channels repaint every cycle";
        EXPECT_EQ(allocations, toolkits) << c.name;
    }

}

} // namespace
} // namespace metertest

#pragma once
// The detail pages as the user sees them: a device view over the document of a simulated show
// (the real network service; the bridge simulator when a test starts one), with the generated
// LightBlue skin, and the steps a test takes on it: select a node, find a page, click an item,
// wait for the page to show something.
#include <functional>
#include <memory>
#include <string>

#include <QTest>

#include "tests/document/support/SimulatedShow.h"
#include "ui/devicepages/CDetailPage.h"
#include "ui/devicepages/CDetailTabCtrl.h"
#include "ui/views/CDeviceView.h"

namespace detailtest {

class DetailPagesShow : public doctest::SimulatedShow {
protected:
    void SetUp() override;
    void TearDown() override;
    // What the cases of a fixture start from, once the view is up (not run for a skipped show).
    virtual void setUpPages() {}

    // One bridge (subnet 1) with the simulator's default amplifiers, configured while offline.
    void configureOffline();
    // The shown detail UI as its tab control.
    CDetailTabCtrl* tabs() const;
    template <typename Page>
    Page* page(int tab) const
    {
        return tabs() ? dynamic_cast<Page*>(tabs()->getPage(tab)) : nullptr;
    }
    // A click of the mouse in the middle of the item.
    void click(CDetailPage& page, int itemId);
    // The text of a text item.
    std::string textOf(const CDetailPage& page, int itemId) const;
    // The information page of a device the network does not have: its configured model and
    // number, "N/A" on every physical row.
    void expectNoPhysicalDevice(const CDetailPage& info, const PA& device, const std::string& number);
    // Pumps the user interface until the condition holds (bounded); true when it held.
    static bool showsWithin(const std::function<bool()>& condition, int timeoutMs = 8000);
    void startPolling();

    std::unique_ptr<CDeviceView> view;
};

} // namespace detailtest

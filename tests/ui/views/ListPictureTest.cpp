// Pictures of the device list and the power view with the LightBlue skin over an online-like
// show: bound amplifiers with live status, one not yet bound, one device outside the
// configuration and one that reports a malfunction. With VOLMARA_SCREENSHOTS set to a folder,
// the pictures are saved there (docs/screenshots/device-list.png and power-view.png).
#include "tests/ui/support/BuildFolders.h"
#include "tests/ui/views/support/ListsShow.h"

#include <QImage>

#include "VorUzu/ChannelStatusWords.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "tests/ui/support/RecordingWnd.h"
#include "tests/ui/views/support/Screenshots.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/views/CDeviceListView.h"
#include "ui/views/CPowerView.h"
#include "ui/views/CPwrGrpListView.h"

namespace {

using liststest::ListsShow;
using PA = tagPROP_ADDR_BF;
using W = CChannelStatusWord;

// How many pixels of the area differ from its first pixel.
int pixelsUnlike(const QImage& picture, const QRect& area)
{
    int count = 0;
    const QRgb first = picture.pixel(area.topLeft());
    // QRect's bottom() and right() are the last pixels inside the area, hence <= in both loops.
    // The area must lie within the picture.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += picture.pixel(x, y) != first ? 1 : 0;
    return count;
}

class ListPictureTest : public ListsShow {
public:
    ListPictureTest()
    {
        // The folder has to be set before the skin is loaded by name from it.
        ui::getBitmapPool()->setSkinsFolder(uitest::kSkinsFolder);
        EXPECT_TRUE(ui::getBitmapPool()->loadSkin("LightBlue"));
        const PA stage = addBridge(1, {"Stage left", "Stage right", "Sub bass", "Front fill"});
        const PA tower = addBridge(2, {"Delay tower A", "Delay tower B"});
        // Runs parallel to the names in the loop below: number starts at 1, so number - 1 picks
        // the model, and a name added there needs a model here.
        const char* models[] = {"M30-8", "M30-8", "VT 9500", "M14-4", "M7-4", "M7-4"};
        int serial = 4100;
        int number = 1;
        for (const char* name :
             {"Stage left", "Stage right", "Sub bass", "Front fill", "Delay tower A", "Delay tower B"}) {
            const PA device = deviceNamed(name);
            const std::string model = models[number - 1];
            const std::string serialText = "0000" + std::to_string(serial++);
            // The edit is stored under the device's address and outlives this pass of the loop, so
            // it captures the model and serial by value; references would dangle.
            network.editDevInfo[device.raw] = [model, serialText](CCfgDevInfo& info) {
                info.m_strModel = model.c_str();
                info.m_strSerialNo = serialText.c_str();
            };
            // Only the fourth device, Front fill, is not wanted on.
            doc.getFacade().setProperty(makePA(device, I_DESIRED_PWR_ON), number != 4);
            // Front fill stays unbound. The others are bound to a found device with the same
            // serial and model on their own bridge: Stage left, number 1, gets 301 and "00004100"
            // on stage.
            if (std::string(name) != "Front fill")
                bind(device, findDevice(device.bridge() == 1 ? stage : tower, 300 + static_cast<uint32_t>(number),
                                        number, serialText.c_str(), model.c_str()));
            ++number;
        }
        network.connectionState[deviceNamed("Delay tower B").raw] = 3;
        // Starts the found devices afresh after binding, so that the two added next are the ones
        // outside the configuration.
        network.found.clear();
        findDevice(tower, 401, 7, "00005001", "M14-8");
        findDevice(stage, 402, 9, "00005002", "M30-8");
        // back() is the device found on stage just above; another findDevice on stage in between
        // would move the malfunction to that one.
        network.found[stage.raw].back().m_bMalfunction = true;
        PA group;
        doc.getFacade().addPwrGroup("Main system", group);
        for (const char* name : {"Stage left", "Stage right", "Sub bass"})
            doc.getFacade().addPwrGroupMember(group, deviceNamed(name));
        // Reuses the address variable and adds no members, so Delays is an empty group that still
        // counts as a row in the power view.
        doc.getFacade().addPwrGroup("Delays", group);
        EXPECT_TRUE(goOnline());
    }

    // Live status of every channel of the bound amplifiers: powered and verified, one with a
    // switch difference.
    void feed(CDeviceListView& view)
    {
        // Front fill has no bound device and so gets no status.
        for (const auto& [name, device] : devices) {
            if (name == "Front fill")
                continue;
            for (uint32_t channel = 1; channel <= 8; ++channel) {
                IMeterDataService::CMDValue record;
                record.address = withChannel(device, channel);
                record.present = true;
                // The parentheses keep POWERED in every word. Without them it would become part of
                // the condition, and the word would be either DIP_WARNING or 0. Only channel 2 of
                // Sub bass carries the difference.
                record.indicatorWord = W::POWERED | (name == "Sub bass" && channel == 2 ? W::DIP_WARNING : 0);
                view.cache()->updateRow(record.address, &record);
            }
        }
        // The records went straight into the cache, so the list is asked to repaint here.
        view.list().viewport()->update();
    }
};

TEST_F(ListPictureTest, DeviceListShowsConfiguredAndPhysicalDevices)
{
    host.resize(760, 240);
    CDeviceListView view(&doc, &host);
    view.resize(host.size());
    host.show();
    view.onInitialUpdate();
    uitest::pumpPosted();
    feed(view);
    // Six configured devices, bound or not, plus the two found outside the configuration.
    ASSERT_EQ(view.list().getItemCount(), 8);
    const QImage picture = view.grab().toImage();
    viewtest::saveScreenshot(picture, "device-list.png");

    // Every image column of a bound, online device shows a picture.
    const int row = [&] {
        // Looks the row up by its text, so the test does not depend on how the list is sorted; -1
        // means not found and stops the test below.
        for (int r = 0; r < view.list().getItemCount(); ++r)
            if (view.list().getItemText(r, 0) == "Stage left")
                return r;
        return -1;
    }();
    ASSERT_GE(row, 0);
    for (int column : {0, 1, 5, 6}) {
        ui::Rect cell;
        ASSERT_TRUE(view.list().getSubItemRect(row, column, ui::LVIR_BOUNDS, cell));
        // For column 0 the bounds of a list control's item span the whole row, so the right edge
        // is cut back to the column's own width; otherwise other columns' pixels could count.
        if (column == 0)
            cell.right = cell.left + view.list().getColumnWidth(0);
        // Cell rectangles are relative to the list's viewport, while the picture was grabbed from
        // the whole view.
        const QPoint origin = view.list().viewport()->mapTo(&view, QPoint(cell.left, cell.top));
        // Leaves out a one-pixel edge and looks at 16 pixels of width at most: a cell 100 wide and
        // 18 high gives an area of 16 by 16.
        const QRect area(origin.x() + 1, origin.y() + 1, std::min(16, cell.width() - 2), cell.height() - 2);
        // A cell filled with one flat colour counts 0, so more than 10 differing pixels means
        // something is drawn in it.
        EXPECT_GT(pixelsUnlike(picture, area), 10) << "column " << column;
    }
    view.destroyWindow();
}

TEST_F(ListPictureTest, PowerViewShowsGroupsAboveTheirDevices)
{
    host.resize(760, 420);
    CPowerView view(&doc, &host);
    host.show();
    view.show();
    view.onInitialUpdate();
    uitest::pumpPosted();
    // The lower pane is a device list view of its own, so the same feed serves both tests.
    feed(*view.deviceList());
    ASSERT_EQ(view.groupList()->list().getItemCount(), 5) << "system, two subnets, two user groups";
    const QImage picture = view.grab().toImage();
    viewtest::saveScreenshot(picture, "power-view.png");
    // The upper pane's caption box is drawn in the skin's 2-D fill colour.
    const QColor fill = ui::toQColor(ui::getBitmapPool()->getColor(1015));
    // Measured from the pane's right edge, 20 pixels in and 8 down, then mapped to the power view,
    // whose picture is probed.
    const QPoint inBox = view.groupList()->mapTo(&view, QPoint(view.groupList()->width() - 20, 8));
    EXPECT_EQ(picture.pixelColor(inBox), fill);
    view.destroyWindow();
}

} // namespace

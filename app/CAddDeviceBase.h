#pragma once
// The base of the four dialogs that put new devices into the configuration (add, insert,
// replace, paste). They share one template: the device type, an existing or a new subnet, the
// subnet number and the position the new device gets. The steps that differ are virtual and
// run in a fixed order when the dialog opens; after every press of the action button the views
// hear that the configuration changed.
//
// Every subnet has room for the most devices of its bridge type; a full subnet shows "--" as
// the position, says so and disables the action button until a subnet with room, or a new
// subnet, is chosen.
#include <map>
#include <string_view>
#include <vector>

#include "VorUzu/model/GenDevTypeInfo.h"
#include "VorUzu/model/PropAddr.h"
#include "core/STLVector.h"
#include "ui/platform/CDialog.h"

class CTarnixDoc;
class IDeviceAccess;
class QComboBox;

class CAddDeviceBase : public ui::CDialog {
public:
    static constexpr int MAX_BRIDGES = 62;
    enum SubnetMode : int { MODE_EXISTING = 0, MODE_NEW = 1 };

    // The document is the active document of the main window.
    CAddDeviceBase(CTarnixDoc* document, QWidget* parent);

    // What the last action did: its success and the device it created (the root address 0 when
    // none).
    bool succeeded() const { return m_success; }
    tagPROP_ADDR_BF addedDevice() const { return m_addedDevice; }
    int subnetMode() const { return m_subnetMode; }

    // Whether the address names a device node: subnet and device bits set, channel and
    // property bits clear.
    static bool isDeviceAddress(const tagPROP_ADDR_BF& address);

protected:
    // The steps, in the order the dialog opens with.
    virtual void doAdd() = 0;
    virtual void fillTypes();
    virtual void fillSubnets();
    virtual void selectType();
    virtual void selectSubnetWithRoom();
    virtual void showPosition();
    virtual void checkRoom();
    virtual void initSubnetMode();

    bool onInitDialog() override;
    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    void onCancel() override { endDialog(ui::IDCANCEL); }

    void OnAdd();
    void OnClose();
    void OnSubnetMode();
    void OnSelectSubnet();

    // The position the next device gets on the selected subnet (1 in a new subnet).
    int getNextPosition();
    // The bridge of the selected subnet; in new-subnet mode the subnet is created first.
    bool prepareTargetSubnet(tagPROP_ADDR_BF& bridge);
    // The most devices the first bridge type holds.
    int maxDevices();
    // The selected type record's code; 0 when none is selected.
    int selectedTypeCode() const;
    // Selects the subnet entry of the number; false when there is none.
    bool selectSubnetNumber(int subnet);
    int selectedSubnetNumber() const;
    // The device count of a configured bridge.
    int deviceCount(const tagPROP_ADDR_BF& bridge);
    // The window title and the action button's caption of the dialog at hand.
    void setCaptions(std::string_view title, std::string_view action);
    void showPositionText(const std::string& text);
    void enableAction(bool enabled);
    // Radio buttons from the mode, and the mode from them.
    void modeToControls();
    void controlsToMode();

    IDeviceAccess& access();
    CTarnixDoc* document() const { return m_document; }
    QComboBox* typeList() const { return m_typeList; }
    QComboBox* subnetList() const { return m_subnetList; }

    int m_subnetMode = -1;
    tagPROP_ADDR_BF m_addedDevice;
    bool m_success = false;
    bool m_switched = false;
    std::vector<CGenDevTypeInfo> m_types;
    CSTLVector<tagPROP_ADDR_BF> m_bridges;
    std::map<int, int> m_subnets;  // existing: subnet number -> bridge index; new: number -> itself

private:
    CTarnixDoc* m_document;
    QComboBox* m_typeList = nullptr;
    QComboBox* m_subnetList = nullptr;
};

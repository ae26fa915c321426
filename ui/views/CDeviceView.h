#pragma once
// The device details (main view 4): a header with the shown node's model and name, and below it
// the tabbed detail UI of the selection: the bridge pages for a bridge, the device pages for a
// device or one of its channels. It follows the document's selection: a later selection of the
// same node only switches its tab, one of another node shows that node's pages.
// Detail pages larger than the room below the header scroll there; the header stays.
#include <string>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "VorUzu/model/PropAddr.h"
#include "document/IView.h"
#include "ui/platform/CFormView.h"

class CTarnixDoc;
class IDevUI;
class QScrollArea;

namespace ui {
class CHoverToggleButton;
}

class CDeviceView : public ui::CFormView, public IView, public IUcaChangeNotify {
public:
    using PA = tagPROP_ADDR_BF;

    // Subscribes to the document's change notifications at once.
    explicit CDeviceView(CDocumentBase* document, QWidget* parent = nullptr);
    ~CDeviceView() override;

    // Shows the details of a bridge, device or channel; false when nothing can be shown (a
    // device of unknown type, a bridge of another type than the RBX-24E, any other address).
    bool setSelection(const PA& address);
    // The texts of the header, given by the hosted detail UI.
    void setHeaderTexts(const std::string& model, const std::string& deviceName);
    const std::string& getModelText() const { return m_modelText; }
    const std::string& getDeviceNameText() const { return m_deviceName; }

    CTarnixDoc* getTarnixDoc() const;
    IDevUI* getDetailUI() const { return m_pDevUI; }
    PA getShownAddr() const { return m_shownAddr; }
    // The frame in which the detail UI takes its place.
    QWidget* getPlaceholder() const;
    // The scrolling area below the header that holds the placeholder.
    QScrollArea* getDetailArea() const { return m_pDetailArea; }

    // Makes the button that leaves the details.
    void onInitialUpdate() override;

    void onViewChange(IView* sender, int kind, const PA& address) override;
    // The notifying thread: only posts.
    void onPropertyChanged(const PA& address, uint32_t reserved) override;
    void onNodeAdded(const PA&) override {}
    void onNodeRemoved(const PA& address) override;

    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    void onDraw(ui::Dc& dc) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void leaveDetails();
    void destroyDetailUI();
    void readDeviceName();
    void showDetails(bool shown);
    void layoutDetailArea();

    // Posts from the notifying thread go to the handle taken at construction.
    const ui::WndHandle m_selfHandle = handle();
    ui::CHoverToggleButton* m_pBackButton = nullptr;
    QScrollArea* m_pDetailArea = nullptr;
    IDevUI* m_pDevUI = nullptr;
    PA m_shownAddr;
    std::string m_modelText;
    std::string m_deviceName;
    bool m_bCreating = false;
    CViewRegistration m_registration{this};
};

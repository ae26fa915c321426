#pragma once
// The start-up choice, shown when the program starts without a configuration: create an empty
// one, open a saved one, or upload the one on the network. The caller acts on the number.
#include "ui/platform/CDialog.h"

class CStartup : public ui::CDialog {
public:
    enum { CREATE_EMPTY = 10, OPEN = 20, UPLOAD = 30 };

    explicit CStartup(QWidget* parent);

    // Enter takes the button that has the focus; with none focused the empty configuration.
    void onOK() override;

protected:
    bool onInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_result = CREATE_EMPTY;
};

#pragma once
// Lets the user choose the skin among the archives in the skins folder; the choice is stored in
// the profile ("Settings"/"Skin") and, when it changed, loaded at once. A skin that cannot be
// loaded is refused with a message naming the file at fault: the skin in use and the stored
// choice stay as they were.
#include <string>
#include <vector>

#include "ui/platform/CDialog.h"

class CSkinSelect : public ui::CDialog {
public:
    explicit CSkinSelect(QWidget* parent);

    // The skin names of the archives in the folder ("*.vsk" in any letter case), each the file
    // name cut at its last dot.
    static std::vector<std::string> skinNames(const std::string& folder);

protected:
    bool onInitDialog() override;
    void onOK() override;

private:
    std::string m_currentSkin;
};

/*
 * Lists the skin archives in the skins folder and lets the user pick one. onInitDialog remembers
 * the stored skin in m_currentSkin, and onOK compares the choice with it, loads a different skin
 * and only then stores the name. A double click takes the same path as OK.
 */
#include "app/CSkinSelect.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <QListWidget>

#include "app/CMainFrame.h"
#include "app/DialogTexts.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "ui/platform/Profile.h"
#include "ui/platform/UiServices.h"
#include "ui/toolkit/CBitmapPool.h"

namespace {

constexpr const char* kSkinSection = "Settings";
constexpr const char* kEntry = "Skin";
constexpr const char* kFallbackSkin = "LightBlue";

bool isSkinArchive(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".vsk";
}

} // namespace

CSkinSelect::CSkinSelect(QWidget* parent) : ui::CDialog(res::IDD_SKIN_SELECT, parent)
{
    if (auto* list = controls().itemAs<QListWidget>(res::IDC_SKIN_LIST))
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { onOK(); });
}

std::vector<std::string> CSkinSelect::skinNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a missing folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_directory(error) || !isSkinArchive(entry.path())) continue;
        names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool CSkinSelect::onInitDialog()
{
    m_currentSkin = ui::Profile::getString(kSkinSection, kEntry, kFallbackSkin);
    auto* list = controls().itemAs<QListWidget>(res::IDC_SKIN_LIST);
    if (!list) return true;
    list->clear();
    for (const std::string& name : skinNames(ui::getBitmapPool()->skinsFolder().string()))
        list->addItem(QString::fromStdString(name));
    // If the stored skin has no archive here, no row is chosen by this loop.
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->text().toStdString() == m_currentSkin) list->setCurrentRow(row);
    return true;
}

void CSkinSelect::onOK()
{
    auto* list = controls().itemAs<QListWidget>(res::IDC_SKIN_LIST);
    // A current item can be unselected, so both are tested; without a choice the dialog simply
    // stays open.
    if (!list || !list->currentItem() || !list->currentItem()->isSelected()) return;
    const std::string chosen = list->currentItem()->text().toStdString();
    if (chosen != m_currentSkin) {
        // A skin that cannot be loaded is neither used nor stored; the dialog stays open for
        // another choice.
        ui::SkinLoadFailure failure;
        if (!ui::getBitmapPool()->loadSkin(chosen, &failure)) {
            ui::uiServices().messageBox(
                formatString(res::stringOf<res::IDS_SKIN_CANNOT_BE_USED>().data(), chosen.c_str()) + "\n\n" +
                    failure.text(),
                ui::MB_ICONSTOP, this);
            return;
        }
        if (CMainFrame* frame = CMainFrame::mainFrame()) frame->invalidateActiveView();
    }
    // Also reached when the choice is unchanged: nothing is reloaded, but the name is written,
    // which makes a fallback explicit in the profile.
    ui::Profile::writeString(kSkinSection, kEntry, chosen);
    ui::CDialog::onOK();
}

// The main frame's settings in the application profile: the bars' and the tree's visibility, the
// lock and synchronisation settings of the document, the window placement.
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>

#include "app/CMainFrame.h"
#include "app/CSimpleCrypt.h"
#include "app/CCoolDialogBar.h"
#include "ui/platform/Profile.h"

using ui::Profile;

namespace {

constexpr const char* kToolWindows = "Tool Windows";
// onStartup and onAppStateChange use the same section through a constant of their own in
// app/MainFrameState.cpp, so the two texts must stay equal.
constexpr const char* kViewMode = "View Mode";
constexpr const char* kWindowSize = "App Window Size";

// The placement of a first start.
constexpr QRect kDefaultPlacement(QPoint(50, 50), QPoint(949, 749));

// The primary screen alone, in full. Without any screen, a fixed 1024 by 768 area still gives the
// placement limits to work with.
QRect desktopRect()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

void CMainFrame::loadSettings()
{
    if (m_viewSelBarHost) m_viewSelBarHost->setVisible(Profile::getInt(kToolWindows, "Select Bar", 1) != 0);
    const bool treeShown = Profile::getInt(kToolWindows, "Tree View", 1) != 0;
    m_document.setTreeViewShown(treeShown);
    if (treeShown) onToggleTree();
    if (m_editBarHost) m_editBarHost->setVisible(Profile::getInt(kToolWindows, "Edit bar", 1) != 0);

    m_document.setPasswordProtection(Profile::getInt(kViewMode, "PW protection", 0) != 0);
    m_document.setLockPassword(Profile::getString(kViewMode, "Lock PW", "").c_str());
    // Passes false where the lock command passes true: this brings back a stored state and is not
    // a user's request. Both flags are restored independently of the lock type read next.
    if (Profile::getInt(kViewMode, "Cfg Locked", 0) != 0) m_document.lockConfiguration(false);
    if (Profile::getInt(kViewMode, "Operations Locked", 0) != 0) m_document.lockOperations(false);
    // Any non-zero number selects the operations lock. saveLockSettings writes the enum value
    // itself, so the round trip needs LOCK_TYPE_CONFIGURATION to stay 0.
    m_document.setLockType(Profile::getInt(kViewMode, "Lock type", 0) != 0 ? LOCK_TYPE_OPERATIONS
                                                                             : LOCK_TYPE_CONFIGURATION);
    m_document.setConfirmLockType(Profile::getInt(kViewMode, "Confirm Lock Type", 1) != 0);
    // Stored negated: a non-zero value is direction 0 (upload from the network).
    m_document.setSyncDirection(Profile::getInt(kViewMode, "Sync Dir", 1) != 0 ? 0 : 1);
    m_document.setConfirmSyncDirection(Profile::getInt(kViewMode, "Sync Action", 1) != 0);
    m_document.setSortGroups(Profile::getInt(kViewMode, "Sort Groups", 1) != 0);
    const std::string stored = Profile::getString(kViewMode, "Secure Connection PW", "");
    // Must remain the counterpart of the encrypt call in saveLockSettings. Changing one side alone
    // would make passwords already stored in a profile unreadable.
    m_document.setConnectionPassword(CSimpleCrypt().decrypt(CSTLString(stored.c_str())));
    refreshToolbar();
}

// Stores what changes while the program runs. The values return by three ways: loadSettings reads
// the bars and locks, onStartup the last file, and restoreWindowPlacement the rectangle. The lock
// options and the synchronisation settings are not written here but in saveLockSettings.
void CMainFrame::saveSettings()
{
    // Qt reports a widget as not visible while its window is hidden, so this has to run with the
    // frame still shown, or the bars are stored as switched off.
    Profile::writeInt(kToolWindows, "Select Bar", m_viewSelBarHost && m_viewSelBarHost->isVisible() ? 1 : 0);
    Profile::writeInt(kToolWindows, "Edit bar", m_editBarHost && m_editBarHost->isVisible() ? 1 : 0);
    Profile::writeInt(kToolWindows, "Tree View", m_treeBar && m_treeBar->isVisible() ? 1 : 0);
    Profile::writeInt(kViewMode, "Cfg Locked", m_document.isConfigurationLocked() ? 1 : 0);
    Profile::writeInt(kViewMode, "Operations Locked", m_document.isOperationsLocked() ? 1 : 0);
    Profile::writeString(kViewMode, "Last Used File", m_document.GetPathName());
    // The normal rectangle is stored even for a maximised window, with the maximised state kept
    // apart in "Zoomed", so that both can be restored.
    Profile::writeInt(kWindowSize, "Left", m_normalRect.left());
    Profile::writeInt(kWindowSize, "Top", m_normalRect.top());
    // QRect's right and bottom are the last pixel inside, while the profile holds the edge just
    // past it: a right of 949 is stored as 950.
    Profile::writeInt(kWindowSize, "Right", m_normalRect.right() + 1);
    Profile::writeInt(kWindowSize, "Bottom", m_normalRect.bottom() + 1);
    Profile::writeInt(kWindowSize, "Zoomed", m_bZoomed ? 1 : 0);
}

// Writes the options that loadSettings reads but saveSettings leaves out. A change to one of them
// lasts beyond this run only if this is called.
void CMainFrame::saveLockSettings()
{
    Profile::writeString(kViewMode, "Lock PW", m_document.getLockPassword().c_str());
    Profile::writeInt(kViewMode, "Lock type", m_document.getLockType());
    Profile::writeInt(kViewMode, "Confirm Lock Type", m_document.getConfirmLockType() ? 1 : 0);
    Profile::writeInt(kViewMode, "PW protection", m_document.getPasswordProtection() ? 1 : 0);
    // Mirrors the negation in loadSettings: direction 0 is stored as 1 and read back as 0, and any
    // other direction is stored as 0 and read back as 1.
    Profile::writeInt(kViewMode, "Sync Dir", m_document.getSyncDirection() == 0 ? 1 : 0);
    Profile::writeInt(kViewMode, "Sync Action", m_document.getConfirmSyncDirection() ? 1 : 0);
    Profile::writeInt(kViewMode, "Sort Groups", m_document.getSortGroups() ? 1 : 0);
    const CSTLString disguised = CSimpleCrypt().encrypt(m_document.getConnectionPassword());
    Profile::writeString(kViewMode, "Secure Connection PW", std::string(disguised.c_str(), static_cast<size_t>(disguised.size())));
}

void CMainFrame::restoreWindowPlacement()
{
    int left = Profile::getInt(kWindowSize, "Left", 0);
    int top = Profile::getInt(kWindowSize, "Top", 0);
    int right = Profile::getInt(kWindowSize, "Right", 0);
    int bottom = Profile::getInt(kWindowSize, "Bottom", 0);
    // Missing entries read as 0, so four values without a positive one among them mean that no
    // usable placement is stored.
    if (left <= 0 && top <= 0 && right <= 0 && bottom <= 0) {
        left = kDefaultPlacement.left();
        top = kDefaultPlacement.top();
        right = kDefaultPlacement.right() + 1;
        bottom = kDefaultPlacement.bottom() + 1;
    }
    // Onto the desktop, so that a window saved on a removed monitor can be reached.
    const QRect desktop = desktopRect();
    const int dLeft = desktop.left(), dTop = desktop.top();
    const int dRight = desktop.right() + 1, dBottom = desktop.bottom() + 1;
    // The left and top edges are settled first because the right and bottom ones are checked
    // against them. On a 1024 by 768 desktop, a left of 1010 is past the limit of 1004 and becomes
    // 20, and a right of 1500 becomes 1004.
    if (left < dLeft || left >= dRight - 20) left = dLeft + 20;
    if (top < dTop || top >= dBottom - 30) top = dTop + 20;
    if (right > dRight || right <= left) right = dRight - 20;
    if (bottom > dBottom || bottom <= top) bottom = dBottom - 30;
    // Back to QRect's inclusive corners: edges 50 and 950 give the pixels 50 to 949, a width of
    // 900.
    m_normalRect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // The normal geometry is set before the window is maximised, so that there is a size to return
    // to afterwards.
    setGeometry(m_normalRect);
    if (Profile::getInt(kWindowSize, "Zoomed", 0) == 1) {
        m_bZoomed = true;
        showMaximized();
    } else {
        show();
    }
    update();
}

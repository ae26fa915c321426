#pragma once
// Keeps a window disabled for the life of the object, so that no second operation can start
// from it while one runs. Blocks of several owners nest (a network call of the main window while
// the synchronisation holds it too): the window comes back only when the last block ends, and
// only when it was not disabled on its own before the first. A window that is merely disabled
// with its parent (a dialog over a busy main window) counts as enabled on its own, so that it
// follows its parent again once its block ends, instead of staying disabled for good.
#include <QPointer>

class QWidget;

class CWindowBlock {
public:
    explicit CWindowBlock(QWidget* window);
    ~CWindowBlock();
    CWindowBlock(const CWindowBlock&) = delete;
    CWindowBlock& operator=(const CWindowBlock&) = delete;

private:
    QPointer<QWidget> m_window;
};

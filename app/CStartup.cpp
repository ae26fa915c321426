#include "app/CStartup.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "res/ProgramImages.h"
#include "res/ResourceIds.h"

namespace {

struct Choice {
    unsigned command;
    unsigned up, pressed, focused;  // program bitmaps
    int result;
};
constexpr Choice kChoices[] = {
    {res::ID_STARTUP_CREATE_EMPTY, 190, 192, 191, CStartup::CREATE_EMPTY},
    {res::ID_STARTUP_OPEN_SAVED, 203, 205, 204, CStartup::OPEN},
    {res::ID_STARTUP_UPLOAD, 238, 240, 239, CStartup::UPLOAD},
};
constexpr unsigned kBackground = 225;

const Choice* choiceOf(unsigned command)
{
    for (const Choice& choice : kChoices)
        if (choice.command == command) return &choice;
    return nullptr;
}

// A button drawn with its bitmap for the up, pressed and focused looks.
class BitmapButton : public QAbstractButton {
public:
    BitmapButton(const Choice& choice, const QString& text, QWidget* parent) : QAbstractButton(parent), m_choice(choice)
    {
        setText(text);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const unsigned id = isDown() ? m_choice.pressed : hasFocus() ? m_choice.focused : m_choice.up;
        // Drawn at the button's own size in device pixels, not scaled from the table's: scaling
        // shrinks the caption until strokes of its letters drop out.
        const qreal ratio = devicePixelRatioF();
        QImage picture = res::programBitmap(id, (QSizeF(size()) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), picture);
    }

private:
    const Choice& m_choice;
};

QWidget* makeControl(const res::DialogControl& control, QWidget* parent)
{
    if (const Choice* choice = choiceOf(control.id))
        return new BitmapButton(*choice, QString::fromUtf8(control.text), parent);
    return nullptr;
}

} // namespace

CStartup::CStartup(QWidget* parent) : ui::CDialog(res::IDD_STARTUP_CHOICE, parent, makeControl)
{
    setWindowFlag(Qt::FramelessWindowHint, true);
    for (const Choice& choice : kChoices) {
        const int result = choice.result;
        onCommand(choice.command, [this, result] { endDialog(result); });
    }
}

bool CStartup::onInitDialog()
{
    if (auto* background = controls().itemAs<QLabel>(res::IDC_STARTUP_BACKGROUND)) {
        background->setPixmap(QPixmap::fromImage(res::programBitmap(kBackground)));
        background->setScaledContents(true);
        background->lower();
    }
    return true;
}

void CStartup::onOK()
{
    for (const Choice& choice : kChoices)
        if (QWidget* button = getDlgItem(choice.command); button && button->hasFocus()) m_result = choice.result;
    endDialog(m_result);
}

void CStartup::keyPressEvent(QKeyEvent* event)
{
    // The bitmap buttons are no push buttons, so the dialog's own Enter handling finds none.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        onOK();
        return;
    }
    ui::CDialog::keyPressEvent(event);
}

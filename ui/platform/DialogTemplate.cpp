/*
 * Turns a dialog template into live Qt widgets and keeps them reachable by number. buildDialog
 * looks the template up, sizes the window, then for each control asks the caller's factory first
 * and makeStandard second, places the widget and registers it in a DialogControls. The lookup and
 * text methods there go through item(), so they work only on what the builder or a caller has
 * added. The window owns the widgets as their parent; the id map merely points at them.
 */
#include "ui/platform/DialogTemplate.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>

namespace ui {

namespace {

using res::DialogControl;

// Centered wins when both alignment flags are set. Text goes to the top because QLabel would
// otherwise centre it vertically.
Qt::Alignment textAlignment(unsigned flags)
{
    const Qt::Alignment horizontal = (flags & DialogControl::Centered)       ? Qt::AlignHCenter
                                     : (flags & DialogControl::RightAligned) ? Qt::AlignRight
                                                                             : Qt::AlignLeft;
    return horizontal | Qt::AlignTop;
}

QWidget* makeEdit(const DialogControl& control, QWidget* parent)
{
    // Only the read-only flag carries over to a multi-line box; password, number and border are
    // looked at for single-line ones alone.
    if (control.flags & DialogControl::MultiLine) {
        auto* edit = new QPlainTextEdit(QString::fromUtf8(control.text), parent);
        edit->setReadOnly(control.flags & DialogControl::ReadOnly);
        return edit;
    }
    auto* edit = new QLineEdit(QString::fromUtf8(control.text), parent);
    edit->setReadOnly(control.flags & DialogControl::ReadOnly);
    if (control.flags & DialogControl::Password)
        edit->setEchoMode(QLineEdit::Password);
    // The validator limits what the user types to at most nine digits, which fits an int. Text set
    // by code, here or through setItemText, is not checked by it.
    if (control.flags & DialogControl::Number)
        edit->setValidator(new QIntValidator(0, 999999999, edit));
    edit->setFrame(control.flags & DialogControl::Border);
    return edit;
}

QWidget* makeStandard(const DialogControl& control, QWidget* parent)
{
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
    case DialogControl::PushButton:
    case DialogControl::DefPushButton: {
        auto* button = new QPushButton(text, parent);
        // Push buttons in a QDialog are auto-default by default, so Enter would press whichever
        // has the focus; turned off, Enter stays with the one default button.
        button->setAutoDefault(false);
        button->setDefault(control.kind == DialogControl::DefPushButton);
        return button;
    }
    case DialogControl::CheckBox:
        return new QCheckBox(text, parent);
    case DialogControl::RadioButton: {
        auto* radio = new QRadioButton(text, parent);
        radio->setAutoExclusive(false);  // grouped by the template's groups instead
        return radio;
    }
    case DialogControl::GroupBox:
        return new QGroupBox(text, parent);
    case DialogControl::Static:
    case DialogControl::Picture: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(textAlignment(control.flags));
        // Only Static text wraps; a Picture label keeps its text on one line.
        label->setWordWrap(control.kind == DialogControl::Static);
        return label;
    }
    case DialogControl::Edit:
        return makeEdit(control, parent);
    case DialogControl::ListBox: {
        auto* list = new QListWidget(parent);
        list->setSortingEnabled(control.flags & DialogControl::Sorted);
        return list;
    }
    case DialogControl::ComboBox:
        return new QComboBox(parent);
    case DialogControl::ListView: {
        // The table starts without rows or columns, so whoever fills it sets the column count
        // first.
        auto* list = new QTableWidget(parent);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        return list;
    }
    case DialogControl::TreeView: {
        auto* tree = new QTreeWidget(parent);
        tree->setHeaderHidden(true);
        return tree;
    }
    case DialogControl::TabControl:
        return new QTabBar(parent);
    case DialogControl::ProgressBar: {
        auto* progress = new QProgressBar(parent);
        progress->setTextVisible(false);
        return progress;
    }
    case DialogControl::SpinButton:
        return new QSpinBox(parent);
    case DialogControl::Frame: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::Box);
        return frame;
    }
    // A custom control the factory did not make becomes a plain empty widget, which still holds
    // its place and id.
    case DialogControl::Custom:
        break;
    }
    return new QWidget(parent);
}

} // namespace

QWidget* DialogControls::item(unsigned id) const
{
    const auto found = m_controls.find(id);
    // The entry of a deleted widget stays in the map, but its QPointer has turned null, so both
    // cases give null.
    return found == m_controls.end() ? nullptr : found->second.data();
}

// A repeated id replaces the earlier entry; the earlier widget stays in the window but is no
// longer found by id.
void DialogControls::add(unsigned id, QWidget* control) { m_controls[id] = control; }

bool DialogControls::enableItem(unsigned id, bool enabled)
{
    QWidget* control = item(id);
    if (control)
        control->setEnabled(enabled);
    return control != nullptr;
}

bool DialogControls::showItem(unsigned id, bool shown)
{
    QWidget* control = item(id);
    if (control)
        control->setVisible(shown);
    return control != nullptr;
}

bool DialogControls::setItemText(unsigned id, const QString& text)
{
    // qobject_cast of null gives null, so a missing control falls through every branch and yields
    // false.
    QWidget* control = item(id);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control))
        multiLine->setPlainText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (control)
        control->setWindowTitle(text);
    return control != nullptr;
}

QString DialogControls::itemText(unsigned id) const
{
    QWidget* control = item(id);
    // Check boxes and radio buttons are read here too, as QAbstractButton is their common base.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control))
        return multiLine->toPlainText();
    if (auto* group = qobject_cast<QGroupBox*>(control))
        return group->title();
    return {};
}

QFont dialogFont()
{
    QFont font(QStringLiteral("MS Shell Dlg"));
    // 8 points at 96 dpi are 8 * 96 / 72 = 10.67, rounded to 11. A size in pixels does not grow
    // with the screen's dpi, just as the unit conversion does not.
    font.setPixelSize(11);
    return font;
}

bool buildDialog(QWidget& window, unsigned templateId, DialogControls& controls, const ControlFactory& factory)
{
    const res::DialogTemplate* dialog = res::findDialog(templateId);
    if (!dialog)
        return false;
    window.resize(dialogUnitsToPixelsX(dialog->width), dialogUnitsToPixelsY(dialog->height));
    // The templates were laid out for the 8-point dialog font whose base units the conversion
    // uses; a wider face would cut their texts off.
    window.setFont(dialogFont());
    if (dialog->style == res::DialogTemplate::Popup)
        window.setWindowTitle(QString::fromUtf8(dialog->caption));

    // Radio buttons form a group from one that starts a group up to the next control that does.
    QButtonGroup* radioGroup = nullptr;
    for (const DialogControl& control : dialog->controls) {
        // Calling an empty std::function throws, so it is tested first.
        QWidget* widget = factory ? factory(control, &window) : nullptr;
        if (!widget)
            widget = makeStandard(control, &window);
        // Position and size are each rounded down on their own: x 7 and width 7 give 10 + 10 = 20,
        // while 14 units convert to 21. Neighbouring controls can therefore lie a pixel apart.
        widget->setGeometry(dialogUnitsToPixelsX(control.x), dialogUnitsToPixelsY(control.y),
                            dialogUnitsToPixelsX(control.width), dialogUnitsToPixelsY(control.height));
        widget->setEnabled(!(control.flags & DialogControl::Disabled));
        widget->setVisible(!(control.flags & DialogControl::Hidden));
        if (control.kind == DialogControl::GroupBox || control.kind == DialogControl::Frame)
            widget->lower();  // behind the controls drawn inside it

        // Any kind of control can end the group, not just a radio button; the next group is made
        // only when a radio button turns up.
        if (control.flags & DialogControl::FirstOfGroup)
            radioGroup = nullptr;
        // The cast tests the widget rather than the template's kind, so a radio button from the
        // factory joins the group as well.
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            if (!radioGroup) {
                radioGroup = new QButtonGroup(&window);
                radioGroup->setExclusive(true);
            }
            radioGroup->addButton(radio);
        }
        // Controls with IdStatic stay out of the map, where they would overwrite one another under
        // one key; item() does not find them.
        if (control.id != DialogControl::IdStatic)
            controls.add(control.id, widget);
    }
    return true;
}

} // namespace ui

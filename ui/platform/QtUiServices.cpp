#include "ui/platform/QtUiServices.h"

#include <array>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace ui {

namespace {

// Each set's buttons in the order the box shows them, which is the order MB_DEFBUTTONn counts.
struct ButtonSet {
    unsigned kind;
    std::array<QMessageBox::StandardButton, 3> order;  // NoButton past the last
};
constexpr ButtonSet kButtonSets[] = {
    {MB_OK, {QMessageBox::Ok}},
    {MB_OKCANCEL, {QMessageBox::Ok, QMessageBox::Cancel}},
    {MB_YESNOCANCEL, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}},
    {MB_YESNO, {QMessageBox::Yes, QMessageBox::No}},
    {MB_RETRYCANCEL, {QMessageBox::Retry, QMessageBox::Cancel}},
};

struct Answer {
    QMessageBox::StandardButton button;
    int id;
};
constexpr Answer kAnswers[] = {
    {QMessageBox::Ok, IDOK},     {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Yes, IDYES},
    {QMessageBox::No, IDNO},     {QMessageBox::Retry, IDRETRY},
};

QMessageBox::Icon iconOf(unsigned flags)
{
    switch (flags & 0xF0) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// "Text (*.a)|*.a|Other|*.b;*.c" as Qt writes filters: "Text (*.a);;Other (*.b *.c)".
QString qtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(u'|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].section(u'(', 0, 0).trimmed();
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        filters << description + QStringLiteral(" (") + patterns + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace

int QtUiServices::messageBox(const std::string& text, unsigned flags, QWidget* parent)
{
    const ButtonSet* set = &kButtonSets[0];
    for (const ButtonSet& candidate : kButtonSets)
        if ((flags & 0xF) == candidate.kind)
            set = &candidate;
    QMessageBox::StandardButtons buttons;
    for (const QMessageBox::StandardButton button : set->order)
        buttons |= button;
    QMessageBox box(iconOf(flags), QString::fromStdString(messageBoxCaption()), QString::fromStdString(text),
                    buttons, parent);
    // Enter picks the first button of the set unless a later one is named: a question whose
    // Cancel took Enter would drop what the operator asked for without a word.
    const std::size_t defaultIndex = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    const QMessageBox::StandardButton defaultButton = set->order[defaultIndex];
    box.setDefaultButton(defaultButton != QMessageBox::NoButton ? defaultButton : set->order[0]);
    box.exec();
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const Answer& answer : kAnswers)
        if (answer.button == clicked)
            return answer.id;
    return (flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
}

std::optional<std::string> QtUiServices::openFileDialog(const FileDialogRequest& request, QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, QString::fromStdString(request.title),
                                                      QString::fromStdString(request.initialPath),
                                                      qtFilter(request.filter));
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> QtUiServices::saveFileDialog(const FileDialogRequest& request, QWidget* parent)
{
    QFileDialog dialog(parent, QString::fromStdString(request.title), QString::fromStdString(request.initialPath),
                       qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

unsigned QtUiServices::trackPopupMenu(QMenu& menu, const QPoint& globalPosition)
{
    return commandIdOf(menu.exec(globalPosition));
}

int QtUiServices::runModal(QDialog& dialog) { return dialog.exec(); }

void QtUiServices::showHelp(const std::string& path, std::function<void()> notShown)
{
    const QString page = QString::fromStdString(path);
    if (!QFileInfo::exists(page)) {
        notShown();
        return;
    }
    // Only the opener's exit code tells whether a browser took the page: with none it starts
    // and fails. It may run as long as the browser does, so it is watched, never waited on; the
    // application owns it, so that one still running at exit ends with the program.
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, notShown](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;  // a crash is reported when it has finished
        notShown();
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, notShown](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             notShown();
                         opener->deleteLater();
                     });
    opener->start(QStringLiteral("xdg-open"), {QUrl::fromLocalFile(page).toString()});
}

} // namespace ui

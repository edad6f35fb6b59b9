/*
 * Routes every message box through one process-wide Script record. When scripted, the message is
 * recorded and a queued answer is returned without showing anything. Otherwise the program's enums
 * are mapped to Qt's and an application-modal QMessageBox is run, parented to the active window.
 * showError and notSaved build their texts on top of show().
 */
#include "platform/widgets/MsgBox.h"

#include "platform/AppError.h"
#include "platform/FailureLog.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

namespace platform {
namespace {

// Shared state for scripted mode: show() takes from answers and choose() takes from choices, both
// in order; every message either one receives is appended to shown.
struct Script
{
    bool scripted = false;
    QQueue<Answer> answers;
    QQueue<int> choices;
    QList<ShownMessage> shown;
};

Script& script()
{
    // A function-local static, created on first use and shared by every caller; nothing locks it.
    static Script s;
    return s;
}

Answer firstButton(Buttons buttons)
{
    // The answer given when no answer is queued: Yes for the Yes/No sets, Ok for the rest.
    switch (buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return Answer::Yes;
    case Buttons::Ok:
    case Buttons::OkCancel:
        break;
    }
    return Answer::Ok;
}

QMessageBox::StandardButtons standardButtons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon standardIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

Answer toAnswer(int button)
{
    // Any code other than Yes, No or Cancel maps to Ok.
    switch (button) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return Answer::Ok;
    }
}

// A short message would make the box narrower than its title with the title bar's
// buttons beside it; a spacer row keeps it wide enough for both.
void keepTitleWhole(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int button = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    // The width is the title in bold plus four title-bar heights as room for the frame's buttons;
    // a 200-pixel title with a 30-pixel bar gives a 320-pixel spacer.
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 4 * button;
    // The spacer goes in a new last row spanning every column, so it widens the box without moving
    // the existing contents.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

const QString& MsgBox::applicationTitle()
{
    static const QString title = u"Admission Record"_s;
    return title;
}

Answer MsgBox::show(const QString& text, const QString& title, Icon icon, Buttons buttons,
                    const QString& details)
{
    const QString shownTitle = title.isEmpty() ? applicationTitle() : title;
    Script& s = script();
    if (s.scripted) {
        // The queued answer is returned as given, even if it is not one of the buttons offered.
        s.shown.append({text, shownTitle, icon, buttons, details, {}});
        return s.answers.isEmpty() ? firstButton(buttons) : s.answers.dequeue();
    }
    QMessageBox box(standardIcon(icon), shownTitle, text, standardButtons(buttons),
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setDetailedText(details);
    keepTitleWhole(box);
    return toAnswer(box.exec());
}

int MsgBox::choose(const QString& text, const QString& title, Icon icon, const QStringList& buttons,
                   int escape, int enter)
{
    const QString shownTitle = title.isEmpty() ? applicationTitle() : title;
    Script& s = script();
    if (s.scripted) {
        s.shown.append({text, shownTitle, icon, Buttons::Ok, {}, buttons});
        // With no queued choice the escape index is returned, not the first button as show() does.
        return s.choices.isEmpty() ? escape : s.choices.dequeue();
    }
    QMessageBox box(standardIcon(icon), shownTitle, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    QList<QPushButton*> pressed;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // Only the escape button gets RejectRole; an escape index outside the list leaves the box
        // with no escape button.
        auto* button =
            box.addButton(buttons[i], i == escape ? QMessageBox::RejectRole : QMessageBox::ActionRole);
        pressed.append(button);
        if (i == escape)
            box.setEscapeButton(button);
        if (i == enter)
            box.setDefaultButton(button);
    }
    keepTitleWhole(box);
    box.exec();
    const qsizetype index = pressed.indexOf(box.clickedButton());
    // Closing the box without a button click leaves no clicked button, so indexOf gives -1 and the
    // escape index is returned.
    return index < 0 ? escape : static_cast<int>(index);
}

void MsgBox::setScripted(bool scripted)
{
    // Switching modes does not clear queued answers or recorded messages; reset() does that.
    script().scripted = scripted;
}
bool MsgBox::isScripted()
{
    return script().scripted;
}
void MsgBox::queueAnswer(Answer answer)
{
    script().answers.enqueue(answer);
}
void MsgBox::queueChoice(int index)
{
    script().choices.enqueue(index);
}

QList<ShownMessage> MsgBox::takeShown()
{
    QList<ShownMessage> shown;
    // Swapping hands over the record and leaves it empty for the next test step.
    shown.swap(script().shown);
    return shown;
}

void MsgBox::reset()
{
    // The scripted flag itself is kept.
    script().answers.clear();
    script().choices.clear();
    script().shown.clear();
}

void showError(const QString& description, int number)
{
    // Number 42 with "No current record" shows "Error 42: No current record"; number 0 shows the
    // description alone.
    const QString text = number != 0 ? u"Error %1: %2"_s.arg(number).arg(description) : description;
    MsgBox::show(text, {}, Icon::Critical, Buttons::Ok);
}

void showError(const AppError& error, const QString& whatHappened)
{
    // A general error with no plain-words lead-in is shown as a numbered error and is not written
    // to the failure log.
    if (error.kind() == AppError::Kind::General && whatHappened.isEmpty())
        return showError(error.description(), error.number());
    // A failure told in plain words leaves the engine's own line to the details and the log.
    const QString text =
        whatHappened.isEmpty() ? error.summary() : whatHappened + u"\n\n"_s + error.summary();
    FailureLog::write(text, error.details());
    MsgBox::show(text, {}, Icon::Critical, Buttons::Ok, error.details());
}

QString notSaved(const AppError& error, QStringView record, QStringView kept)
{
    const bool lost = error.kind() == AppError::Kind::ServerLost;
    // The kept text should end without a period. For example, "Your entries are kept" ends with
    // "kept." normally, or with "kept; save again when the server is back." after a lost server.
    return u"The %1 was not saved. %2%3"_s.arg(record, kept,
                                               lost ? u"; save again when the server is back."_s : u"."_s);
}

} // namespace platform

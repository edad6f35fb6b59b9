#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

enum class Icon
{
    None,
    Information,
    Question,
    Warning,
    Critical
};
enum class Buttons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel
};
enum class Answer
{
    Ok,
    Cancel,
    Yes,
    No
};

struct ShownMessage
{
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    QString details;     // behind the box's details button
    QStringList choices; // the buttons of choose(), in order
};

// Every message box of the program goes through here, so tests can answer them.
// Promise: show() blocks until the user answers and returns the button pressed.
// An empty title shows the application title, as message boxes without a title of
// their own do. In scripted mode (tests) nothing is shown: the queued answers are
// returned in order (the first button when none is queued) and every message is
// recorded for takeShown().
class MsgBox final
{
public:
    static Answer show(const QString& text, const QString& title = {}, Icon icon = Icon::None,
                       Buttons buttons = Buttons::Ok, const QString& details = {});

    // A question with buttons of its own (access keys with '&'): the index of the one pressed;
    // `escape` is the index Escape and closing the box give; `enter`, where given, the one Enter
    // presses. Scripted: the queued choices.
    static int choose(const QString& text, const QString& title, Icon icon, const QStringList& buttons,
                      int escape, int enter = -1);

    static const QString& applicationTitle();

    static void setScripted(bool scripted);
    static bool isScripted();
    static void queueAnswer(Answer answer);
    static void queueChoice(int index);
    static QList<ShownMessage> takeShown();
    static void reset();
};

// Shows a failure text with its number, for handler boundaries.
void showError(const QString& description, int number = 0);
// Shows a failure at a handler boundary: `whatHappened` (such as "The admission record
// was not saved.") in plain words first, then the error's summary (never the engine's own
// line); its technical details go behind the details button and, with the text, into the
// FailureLog.
void showError(const class AppError& error, const QString& whatHappened = {});
// "The <record> was not saved. <kept>." for a failed save; when the server was lost, the
// nurse is told to save again once it is back.
QString notSaved(const class AppError& error, QStringView record, QStringView kept);

} // namespace platform

#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace platform {

enum class Icon { None, Information, Question, Warning, Critical };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct ShownMessage
{
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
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
                       Buttons buttons = Buttons::Ok);

    static const QString& applicationTitle();

    static void setScripted(bool scripted);
    static bool isScripted();
    static void queueAnswer(Answer answer);
    static QList<ShownMessage> takeShown();
    static void reset();
};

// Shows an AppError (or any failure text) with its number, for handler boundaries.
void showError(const QString& description, int number = 0);

} // namespace platform

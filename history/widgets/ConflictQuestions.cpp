/*
 * Builds the callbacks that RecordHistory and ViewGuard call when a save meets a conflicting one,
 * turning the index of the chosen message-box button into an EditConflict answer.
 */
#include "history/widgets/ConflictQuestions.h"

#include "history/widgets/ChangesDialog.h"
#include "platform/widgets/MsgBox.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace history {
namespace {

// The values match the order of the button texts passed to choose, index 0 first.
enum Choice
{
    ShowChanges,
    SaveMine,
    Cancel
};

} // namespace

RecordHistory::Ask recordConflictQuestion(QWidget* parent)
{
    // The QPointer turns null if the parent widget is destroyed before the callback runs, and the
    // changes dialog then opens without a parent.
    return [parent = QPointer<QWidget>(parent)](const Revision& theirs, const Fields& mine) {
        for (;;) {
            const int choice = platform::MsgBox::choose(
                EditConflict::text(theirs), u"Record saved elsewhere"_s, platform::Icon::Warning,
                {u"Show &Changes"_s, u"&Save Mine"_s, u"Cancel"_s}, Cancel);
            if (choice == SaveMine)
                return EditConflict::Answer::SaveMine;
            // Any other index, Cancel included, answers Cancel. Show Changes falls through to the
            // dialog and then loops back to the same question.
            if (choice != ShowChanges)
                return EditConflict::Answer::Cancel;
            ChangesDialog changes(theirs, mine, parent);
            changes.exec();
        }
    };
}

ViewGuard::Ask viewConflictQuestion()
{
    return [](const QString& text) {
        const int choice = platform::MsgBox::choose(text, u"View stored elsewhere"_s, platform::Icon::Warning,
                                                    {u"&Save Mine"_s, u"Cancel"_s}, 1);
        return choice == 0 ? EditConflict::Answer::SaveMine : EditConflict::Answer::Cancel;
    };
}

} // namespace history

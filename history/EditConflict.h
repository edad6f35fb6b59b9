#pragma once

#include "history/Revisions.h"

namespace history {

// The question a save asks when another station saved the record since this window
// loaded it: its text and its answers. The window asks it (history/widgets/ConflictQuestions.h).
class EditConflict final
{
public:
    enum class Answer
    {
        SaveMine,
        Cancel
    };
    // "Maria Reyes saved this record at 14:02 on WARD3-PC after you opened it."
    static QString text(const Revision& theirs);
    // What the audit trail stores for the answer.
    static QString answerName(Answer answer);
};

} // namespace history

#pragma once

#include "history/RecordHistory.h"
#include "history/ViewGuard.h"

class QWidget;

namespace history {

// The edit-conflict questions as the nurse sees them, for the windows to hand to
// RecordHistory and ViewGuard.

// "Record saved elsewhere": Show Changes (their version beside hers, then asked again),
// Save Mine, or Cancel.
RecordHistory::Ask recordConflictQuestion(QWidget* parent);
// "View stored elsewhere": Save Mine or Cancel.
ViewGuard::Ask viewConflictQuestion();

} // namespace history

#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class QWidget;

namespace workstation {

// What the workstation needs of a record window; the window fills it in and stays
// in charge of its own loading and saving.
struct RecordWindow
{
    QWidget* window = nullptr;
    QList<QWidget*> entries;                  // the nurse's entries (see RecordEntries)
    std::function<QString()> admission;       // the loaded admission number, empty when none
    std::function<QString()> patient;         // "Santos, Ana"
    std::function<bool()> save;               // the Save button's work; false when it did not save
    std::function<bool(const QString&)> load; // looks up and shows an admission; false when it cannot
};

// Diagram view name -> PNG of a view with strokes not yet stored.
using DiagramViewImages = QMap<QString, QByteArray>;

} // namespace workstation

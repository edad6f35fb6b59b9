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
    // The record's revision the window loaded or last saved: -1 where the database keeps none.
    std::function<int()> revision;
    // The entries shown are those of an earlier revision (a restored draft): a save asks about
    // every later one, as it does for another station's save since the load.
    std::function<void(int)> showsRevision;
};

// Diagram view name -> PNG of a view with strokes not yet stored.
using DiagramViewImages = QMap<QString, QByteArray>;

} // namespace workstation

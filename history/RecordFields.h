#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <QVariantList>

namespace record {
class NurseRecord;
}

namespace history {

// The fields of the nurse's record as a revision keeps them: by key (the hospital's column
// name, as the record's field table gives it), in the order the window shows them.
using Fields = QMap<QString, QString>;

class RecordFields final
{
public:
    struct Field
    {
        QStringView key;
        QStringView label;
    };
    static const QList<Field>& all();
    static QString label(const QString& key);

    // The record as a save stores it.
    static Fields fromRecord(const record::NurseRecord& record);
    // The record as the two procedures of a save receive it, in their parameter order.
    static Fields fromSave(const QVariantList& admissionRecord, const QVariantList& vitalSigns);
    // The course in the ward as the history update writes it to the patient's history.
    static Fields fromHistoryUpdate(const QString& courseWard);

    // The keys whose values differ, in the window's order; a key missing on one side
    // counts as empty there.
    static QStringList changed(const Fields& before, const Fields& after);
    // Only the keys of `mine` are compared: what the nurse is about to write.
    static QStringList differing(const Fields& theirs, const Fields& mine);

    static QString toJson(const Fields& fields);
    static Fields fromJson(const QString& json);
};

} // namespace history

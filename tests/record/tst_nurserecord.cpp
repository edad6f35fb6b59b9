// The nurse's record and its field table: what the procedures and the history receive.

#include "history/RecordFields.h"
#include "record/NurseRecord.h"

#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A record whose every field holds a text naming it, with an apostrophe and blanks around.
record::NurseRecord everyFieldNamed()
{
    // The identifiers carry blanks so the parameter checks can see where they get trimmed.
    record::NurseRecord named;
    named.idNum = u" 2612005"_s;
    named.hospNum = u" 00100268 "_s;
    for (const record::Field& field : record::fields())
        named.setEntry(field.key, u" %1's "_s.arg(field.key));
    return named;
}

} // namespace

class TestNurseRecord final : public QObject
{
    Q_OBJECT

private slots:
    void eachFieldHasItsOwnNames_data();
    void eachFieldHasItsOwnNames();
    void procedurePlacesAreFilledOnce_data();
    void procedurePlacesAreFilledOnce();
    void storedUnderItsRule_data();
    void storedUnderItsRule();
    void parametersCarryEachFieldAtItsPlace();
    void historyReadsTheSaveAsTheRecordGivesIt();
};

void TestNurseRecord::eachFieldHasItsOwnNames_data()
{
    QTest::addColumn<QString>("column");
    QTest::newRow("key") << u"key"_s;
    QTest::newRow("label") << u"label"_s;
    QTest::newRow("widget") << u"widget"_s;
}

void TestNurseRecord::eachFieldHasItsOwnNames()
{
    QFETCH(QString, column);
    QSet<QString> seen;
    for (const record::Field& field : record::fields()) {
        // Picks which of the field's three names this data row checks.
        const QStringView name = column == u"key"     ? field.key
                                 : column == u"label" ? field.label
                                                      : field.widget;
        // Each name must be non-empty and not used by any earlier field in the same column.
        QVERIFY2(!name.isEmpty() && !seen.contains(name.toString()), qPrintable(name.toString()));
        seen.insert(name.toString());
        // Looking up a key must return the table's own entry, compared by address.
        QCOMPARE(record::field(field.key), &field);
    }
    // An unknown key yields a null pointer rather than some entry.
    QVERIFY(!record::field(u"NoSuchColumn"));
}

void TestNurseRecord::procedurePlacesAreFilledOnce_data()
{
    QTest::addColumn<record::Part>("part");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("ownPlaces"); // the admission's, the hospital number's, the nurse's
    using P = record::Parameters;
    QTest::newRow("profile") << record::Part::Profile << P::ProfileCount
                             << QList<int>{P::ProfileHospNum, P::ProfileIDNum, P::ProfileEmployee};
    QTest::newRow("taking") << record::Part::Taking << P::TakingCount
                            << QList<int>{P::TakingIDNum, P::TakingEmployee};
}

void TestNurseRecord::procedurePlacesAreFilledOnce()
{
    QFETCH(record::Part, part);
    QFETCH(int, count);
    QFETCH(QList<int>, ownPlaces);
    // Starts from the places the procedure fills itself, then adds each field's parameter for this
    // part.
    QList<int> places = ownPlaces;
    for (const record::Field& field : record::fields())
        if (field.part == part)
            places.append(field.parameter);
    std::sort(places.begin(), places.end());
    QList<int> every(count);
    std::iota(every.begin(), every.end(), 0);
    // Sorted, the places must be exactly 0 to count-1. For example, a count of 5 with own places
    // {0, 1} and fields at {2, 3, 4} passes, while a duplicate or a gap fails.
    QCOMPARE(places, every);
}

void TestNurseRecord::storedUnderItsRule_data()
{
    QTest::addColumn<record::FreeText>("rule");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Kept and Trimmed both turn an apostrophe into a backtick; Kept preserves the surrounding
    // blanks and the inner line break.
    QTest::newRow("kept: apostrophe and blanks") << record::FreeText::Kept << u" it's \n"_s << u" it`s \n"_s;
    // Input that is only line breaks is stored as empty under Kept.
    QTest::newRow("kept: line breaks only") << record::FreeText::Kept << u"\r\n\n"_s << u""_s;
    QTest::newRow("kept: nothing") << record::FreeText::Kept << QString() << u""_s;
    QTest::newRow("trimmed: blanks go") << record::FreeText::Trimmed << u"  it's\n "_s << u"it`s\n"_s;
    QTest::newRow("trimmed: nothing") << record::FreeText::Trimmed << QString() << u""_s;
    // AsTyped stores the input unchanged, apostrophe and blanks included.
    QTest::newRow("as typed") << record::FreeText::AsTyped << u" 37.5' "_s << u" 37.5' "_s;
}

void TestNurseRecord::storedUnderItsRule()
{
    QFETCH(record::FreeText, rule);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const QString result = record::stored(rule, typed);
    QCOMPARE(result, stored);
    // Kept and Trimmed never return a null string, even for null input; only AsTyped may.
    QVERIFY(!result.isNull() || rule == record::FreeText::AsTyped);
}

void TestNurseRecord::parametersCarryEachFieldAtItsPlace()
{
    const record::NurseRecord named = everyFieldNamed();
    // The employee code is passed padded to the profile and bare to the taking; the profile's code
    // is expected trimmed.
    const QVariantList profile = named.profileParameters(u" N1001 "_s);
    const QVariantList taking = named.takingParameters(u"N1001"_s);
    for (const record::Field& field : record::fields()) {
        const QVariantList& values = field.part == record::Part::Profile ? profile : taking;
        // Each field's value must sit at its own parameter index in its part's list, transformed
        // by its own rule.
        QCOMPARE(values.at(field.parameter).toString(),
                 record::stored(field.rule, u" %1's "_s.arg(field.key)));
    }
    QCOMPARE(profile.at(record::Parameters::ProfileHospNum).toString(), u"00100268"_s);
    QCOMPARE(profile.at(record::Parameters::ProfileIDNum).toString(), u"2612005"_s);
    QCOMPARE(profile.at(record::Parameters::ProfileEmployee).toString(), u"N1001"_s);
    // The taking's ID number is expected exactly as the record holds it, leading blank included.
    QCOMPARE(taking.at(record::Parameters::TakingIDNum).toString(), named.idNum);
    QCOMPARE(taking.at(record::Parameters::TakingEmployee).toString(), u"N1001"_s);
}

// The history reads a save's procedure values (as its older callers give them) into the
// same keys as the record it came from.
void TestNurseRecord::historyReadsTheSaveAsTheRecordGivesIt()
{
    const record::NurseRecord named = everyFieldNamed();
    const history::Fields fromRecord = history::RecordFields::fromRecord(named);
    // Rebuilding the fields from the two parameter lists must give the same result as reading the
    // record directly.
    QCOMPARE(history::RecordFields::fromSave(named.profileParameters(u"N1001"_s),
                                             named.takingParameters(u"N1001"_s)),
             fromRecord);
    // The fields hold one entry per field-table row plus one for the hospital number.
    QCOMPARE(fromRecord.size(), qsizetype(record::fields().size()) + 1); // and the hospital number
    for (const record::Field& field : record::fields())
        QCOMPARE(history::RecordFields::label(field.key.toString()), field.label.toString());
}

QTEST_GUILESS_MAIN(TestNurseRecord)
#include "tst_nurserecord.moc"

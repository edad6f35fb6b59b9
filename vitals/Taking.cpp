#include "vitals/Taking.h"

#include "db/Connection.h"
#include "db/Row.h"
#include "vitals/LeadingNumber.h"

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

char16_t unit(QChar c)
{
    return c.unicode();
}
char16_t unit(char c)
{
    return static_cast<unsigned char>(c);
}

// The form the program writes TransDate in, "2026-12-13 08:00:00.000", read straight from its
// digits (as UTF-16 or UTF-8); nullopt for any other form. Read for every taking of a flowsheet.
template <typename Text> std::optional<QDateTime> programTime(Text text)
{
    constexpr QStringView form = u"0000-00-00 00:00:00.000";
    if (text.size() != form.size())
        return std::nullopt;
    for (qsizetype i = 0; i < form.size(); ++i) {
        const char16_t c = unit(text[i]);
        if (form[i] == u'0' ? c < u'0' || c > u'9' : c != form[i].unicode())
            return std::nullopt;
    }
    const auto number = [&text](qsizetype from, qsizetype length) {
        int n = 0;
        for (qsizetype i = from; i < from + length; ++i)
            n = n * 10 + (unit(text[i]) - u'0');
        return n;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

// TransDate is text on two engines ("2026-12-13 08:00:00.000") and a datetime on the third.
QDateTime timeOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    QString text = value.toString().trimmed();
    if (const std::optional<QDateTime> time = programTime(QStringView(text)))
        return *time;
    text.replace(u' ', u'T');
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time : QDateTime::fromString(text, Qt::ISODate);
}

// The program's own form read off the engine's text without a QString; any other as above.
QDateTime timeOf(const db::Row& row, int column)
{
    if (const std::optional<QDateTime> time = programTime(row.utf8(column)))
        return *time;
    return timeOf(row.value(column));
}

// Where a result holds a taking's columns, looked up once for all its rows; -1 for one the
// result may lack (TransDate is asked for only where a taking was not kept on a station).
struct Columns
{
    explicit Columns(const QStringList& names)
        : marker(required(names, u"Marker")), transDate(db::RecordSet::columnIndex(names, u"TransDate")),
          takenAt(db::RecordSet::columnIndex(names, u"TakenAt")),
          employeeCode(db::RecordSet::columnIndex(names, u"EmployeeCode")),
          lastName(db::RecordSet::columnIndex(names, u"LastName")),
          firstName(lastName < 0 ? -1 : required(names, u"FirstName")), bloodPressure(required(names, u"BP")),
          temperature(required(names, u"Temperature")), pulseRate(required(names, u"PulseRate")),
          respiratoryRate(required(names, u"RespRate")), o2Saturation(required(names, u"O2Sat")), names(names)
    {}
    static int required(const QStringList& names, QStringView name)
    {
        return db::RecordSet::requiredColumn(names, name);
    }
    int marker, transDate, takenAt, employeeCode, lastName, firstName;
    int bloodPressure, temperature, pulseRate, respiratoryRate, o2Saturation;
    QStringList names;
};

// "Last, First" of the employee of each row, remembered by the employee's code (the key the names
// are joined by): a ward's takings are a few nurses'.
class Nurses final
{
public:
    QString of(const db::Row& row, const Columns& columns, const QString& code)
    {
        if (columns.lastName < 0)
            return {};
        if (const auto known = m_names.constFind(code); known != m_names.cend())
            return *known;
        const QString last = row.text(columns.lastName).trimmed();
        const QString first = row.text(columns.firstName).trimmed();
        const QString name = last.isEmpty() || first.isEmpty() ? last + first : last + u", "_s + first;
        if (!code.isEmpty())
            m_names.insert(code, name);
        return name;
    }

private:
    QHash<QString, QString> m_names;
};

Taking takingOf(const db::Row& row, const Columns& columns, Nurses& nurses)
{
    const bool kept = columns.takenAt >= 0 && !row.isNull(columns.takenAt);
    const QString code = columns.employeeCode >= 0 ? row.text(columns.employeeCode) : QString();
    return {.marker = row.text(columns.marker).trimmed(),
            .time =
                kept ? QDateTime::fromString(row.text(columns.takenAt), Qt::ISODateWithMs).toLocalTime()
                     : timeOf(row, columns.transDate >= 0 ? columns.transDate
                                                          : Columns::required(columns.names, u"TransDate")),
            .keptOnStation = kept,
            .employeeCode = code.trimmed(),
            .nurse = nurses.of(row, columns, code),
            .bloodPressure = row.text(columns.bloodPressure),
            .temperature = row.text(columns.temperature),
            .pulseRate = row.text(columns.pulseRate),
            .respiratoryRate = row.text(columns.respiratoryRate),
            .o2Saturation = row.text(columns.o2Saturation)};
}

// Makes takings of the rows as they are read; the columns are looked for once there is a row.
class TakingsReader final : public db::RowReader
{
public:
    void start(const QStringList& names) override
    {
        m_takings.clear();
        m_columns.reset();
        m_nurses = {};
        m_names = names;
    }
    void read(const db::Row& row) override
    {
        if (!m_columns)
            m_columns.emplace(m_names);
        m_takings.append(takingOf(row, *m_columns, m_nurses));
    }
    QList<Taking> takings() && { return std::move(m_takings); }

private:
    QStringList m_names;
    std::optional<Columns> m_columns;
    Nurses m_nurses;
    QList<Taking> m_takings;
};

} // namespace

QString Taking::text(Sign sign) const
{
    const qsizetype slash = bloodPressure.indexOf(u'/');
    switch (sign) {
    case Sign::Systolic:
        return slash < 0 ? bloodPressure : bloodPressure.left(slash);
    case Sign::Diastolic:
        return slash < 0 ? QString() : bloodPressure.mid(slash + 1);
    case Sign::Temperature:
        return temperature;
    case Sign::PulseRate:
        return pulseRate;
    case Sign::RespiratoryRate:
        return respiratoryRate;
    case Sign::O2Saturation:
        return o2Saturation;
    }
    return {};
}

std::optional<double> Taking::number(Sign sign) const
{
    return numberIn(text(sign));
}

Taking Taking::fromRow(const db::RecordSet& rows, int row)
{
    Nurses nurses;
    return takingOf(db::RecordRow(rows, row), Columns(rows.columns()), nurses);
}

const QString KeptTakingsTable = u"Station..tbNurseOutboxApplied"_s;

QString takingsStatement(Nurse nurse, StationTimes times)
{
    // The cast is written as the Marker index is, so every engine reads the rows in
    // index order.
    QString columns = u"v.Marker, v.TransDate, v.BP, v.Temperature, v.PulseRate, v.RespRate, v.O2Sat"_s;
    QString from = u" FROM Station..tbNurseVitalSigns v"_s;
    if (nurse == Nurse::Named) {
        columns += u", v.EmployeeCode, e.LastName, e.FirstName"_s;
        from += u" LEFT JOIN Build_File..tbEmployee e ON e.EmployeeCode = v.EmployeeCode"_s;
    }
    if (times == StationTimes::Read) {
        columns += u", k.TakenAt"_s;
        from += u" LEFT JOIN %1 k ON k.IDNum = v.IDNum AND k.Marker = v.Marker"_s.arg(KeptTakingsTable);
    }
    return u"SELECT "_s + columns + from + u" WHERE v.IDNum = ? ORDER BY CAST(v.Marker AS Int) DESC"_s;
}

QList<Taking> loadTakings(db::Connection& connection, const QString& idNum)
{
    // The employee is the program's own addition to the hospital's table: named where it is there.
    const Nurse nurse = connection.hasColumn(u"Station..tbNurseVitalSigns"_s, u"EmployeeCode")
                            ? Nurse::Named
                            : Nurse::Unknown;
    // Asked of the columns, whose answer the session keeps: a missing table has none.
    const StationTimes times =
        connection.hasColumn(KeptTakingsTable, u"TakenAt") ? StationTimes::Read : StationTimes::Missing;
    TakingsReader reader;
    connection.readRows(takingsStatement(nurse, times), {idNum}, reader);
    return std::move(reader).takings();
}

} // namespace vitals

/*
 * Turns what the nurse typed into one current admission. A leading digit means an admission
 * number, looked up directly through CurrentAdmission. Other text is matched exactly against last
 * names, ignoring case and surrounding spaces. Empty text lists every admitted patient. When
 * several rows match, the Asking chooser picks one. The Asking tell callback reports no match.
 * Every query runs through WindowCall on the one connection, which InitConnection opens or the
 * constructor receives.
 */
#include "components/PatientSearch.h"

#include "components/WindowCall.h"
#include "db/Connection.h"
#include "platform/AppError.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace components {
namespace {

// The columns the choice window shows, for one admission per row.
const QString choiceColumns = u"SELECT p.IDNum, m.LastName, m.FirstName, m.MiddleName, p.RoomID, p.AdmDate "
                              u"FROM Patient_Data..tbpatient p "
                              u"JOIN Patient_Data..tbmaster m ON m.HospNum = p.HospNum "
                              u"WHERE (p.DischargeDate IS NULL OR p.DischargeDate = '') "_s;
// IDNum closes the ordering, so patients with the same name and admission date still list in a
// stable order.
const QString choiceOrder = u" ORDER BY m.LastName, m.FirstName, p.AdmDate, p.IDNum"_s;

QString displayName(const db::RecordSet& rs, int row)
{
    const QString given =
        (rs.text(row, u"FirstName").trimmed() + u' ' + rs.text(row, u"MiddleName").trimmed()).trimmed();
    const QString last = rs.text(row, u"LastName").trimmed();
    return given.isEmpty() ? last : last + u", "_s + given;
}

QString displayDate(const QString& stored)
{
    // "2024-03-05 14:30:00" becomes "Mar 5, 2024  2:30 PM". A text holding only a date shows just
    // the date. Anything else is shown as stored.
    const QDateTime when = QDateTime::fromString(stored.trimmed(), u"yyyy-MM-dd HH:mm:ss"_s);
    if (when.isValid())
        return when.toString(u"MMM d, yyyy  h:mm AP"_s);
    const QDate day = QDate::fromString(stored.trimmed().left(10), Qt::ISODate);
    return day.isValid() ? day.toString(u"MMM d, yyyy"_s) : stored;
}

bool isAdmissionNumber(const QString& text)
{
    // Only the first character decides: "12345" is a number and "Reyes" a name, while "1abc" is
    // also tried as a number.
    return !text.isEmpty() && text.front().isDigit();
}

} // namespace

PatientSearch::PatientSearch(Asking asking) : m_asking(std::move(asking)) {}

// The admission reads through the same connection it is given here. It keeps only the raw pointer.
PatientSearch::PatientSearch(std::unique_ptr<db::Connection> open, Asking asking)
    : m_connection(std::move(open)), m_admission(m_connection.get()), m_asking(std::move(asking))
{}

PatientSearch::~PatientSearch() = default;

bool PatientSearch::InitConnection(const QString& connectionString, const QString& /*reserved*/)
{
    try {
        // Any AppError from parsing, loading the password or opening yields false, and the
        // previous connection stays in place.
        db::Profile profile = db::Profile::fromConnectionString(connectionString);
        profile.loadPassword();
        auto connection = std::make_unique<db::Connection>(std::move(profile));
        connection->open();
        m_connection = std::move(connection);
        // Points the admission at the new connection so its later reads and Refresh use it.
        m_admission.setConnection(m_connection.get());
        return true;
    } catch (const platform::AppError&) {
        return false;
    }
}

void PatientSearch::setChooser(Chooser chooser)
{
    m_asking.choose = std::move(chooser);
}

bool PatientSearch::isConnected() const
{
    return m_connection && m_connection->isOpen();
}

db::Connection& PatientSearch::connection() const
{
    if (!m_connection)
        throw platform::AppError(u"The patient search is not connected to the database."_s, 91);
    return *m_connection;
}

QString PatientSearch::noMatchMessage(const QString& text)
{
    if (text.isEmpty())
        return u"No patient is admitted at present."_s;
    return u"No admitted patient matches \"%1\"."_s.arg(text);
}

bool PatientSearch::ValidateAdmission(const QString& text)
{
    const QString typed = text.trimmed();
    // Empty or all-space text lists every admitted patient rather than reporting no match.
    if (typed.isEmpty())
        return chooseAmongAdmitted();
    return isAdmissionNumber(typed) ? selectByNumber(typed) : selectByLastName(typed);
}

bool PatientSearch::selectByNumber(const QString& idNum)
{
    // The lookup is the admission's read: one statement finds it and fills it.
    if (!m_admission.trySelect(idNum))
        return noMatch(idNum);
    return true;
}

bool PatientSearch::selectByLastName(const QString& lastName)
{
    // The expression matches the index on tbmaster, so the lookup stays fast at scale.
    const db::RecordSet rs =
        read(choiceColumns + u"AND UPPER(TRIM(m.LastName)) = UPPER(TRIM(?))"_s + choiceOrder, {lastName});
    if (rs.isEmpty())
        return noMatch(lastName);
    // A single match becomes current without asking the nurse.
    if (rs.recordCount() == 1)
        return select(rs.text(0, u"IDNum"));
    return chooseFrom(rs, u"Admitted patients named \"%1\":"_s.arg(lastName));
}

bool PatientSearch::chooseAmongAdmitted()
{
    const db::RecordSet rs = read(choiceColumns + choiceOrder, {});
    if (rs.isEmpty())
        return noMatch({});
    return chooseFrom(rs, u"Admitted patients:"_s);
}

// The choice is asked between two calls, never inside one.
db::RecordSet PatientSearch::read(const QString& statement, const QVariantList& values) const
{
    return WindowCall::read(connection(), [&](db::Connection& c) { return c.query(statement, values); });
}

bool PatientSearch::chooseFrom(const db::RecordSet& rows, const QString& prompt)
{
    QList<AdmissionChoice> choices;
    choices.reserve(rows.recordCount());
    for (int row = 0; row < rows.recordCount(); ++row)
        choices.append({rows.text(row, u"IDNum"), displayName(rows, row), rows.text(row, u"RoomID"),
                        displayDate(rows.text(row, u"AdmDate"))});
    // Without a chooser the result is -1. Any index outside the list counts as giving up, and the
    // current admission stays unchanged.
    const int chosen = m_asking.choose ? m_asking.choose(choices, prompt) : -1;
    if (chosen < 0 || chosen >= choices.size())
        return false;
    // select throws 3021 if the chosen admission no longer exists when it is read.
    return select(choices.at(chosen).idNum);
}

bool PatientSearch::select(const QString& idNum)
{
    // A missing admission throws rather than returning false, so this always returns true when it
    // returns.
    m_admission.select(idNum);
    return true;
}

bool PatientSearch::noMatch(const QString& text) const
{
    // Without a tell callback the no-match result is silent, and only the false return reports it.
    if (m_asking.tell)
        m_asking.tell(noMatchMessage(text));
    return false;
}

} // namespace components

#pragma once

#include "components/ICurrentUser.h"
#include "components/IPatientSearch.h"
#include "components/Session.h"
#include "db/Connection.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace reporttest {

// A logged-in session that records which of its members the report engine reads.
class RecordingCurrentUser final : public components::ICurrentUser
{
public:
    explicit RecordingCurrentUser(std::unique_ptr<db::Connection> connection)
        : m_connection(std::move(connection))
    {}

    void setPasswordDeptCode(const QString&) override {}
    void ShowMain() override {}
    bool Connected() const override { return true; }
    db::Connection& sqlconnection() override { return *m_connection; }
    QString connectionstr() const override { return m_connection->profile().connectionString(); }
    QString EmployeeCode() const override { return QStringLiteral("N1001"); }
    QString employeename() const override { return employeeName; }
    QString ServerName() const override { return record(QStringLiteral("ServerName"), server); }
    QString Database() const override { return record(QStringLiteral("Database"), database); }
    QString ServerPassword() const override { return record(QStringLiteral("ServerPassword"), password); }

    QString server = QStringLiteral("ward-db.example");
    QString database = QStringLiteral("Station");
    QString password = QStringLiteral("s3cret-for-test");
    QString employeeName = QStringLiteral("Maria Reyes, RN");
    mutable QStringList calls;

private:
    QString record(const QString& member, const QString& value) const
    {
        calls << member;
        return value;
    }
    std::unique_ptr<db::Connection> m_connection;
};

class FakeAdmission final : public components::IAdmission
{
public:
    void Refresh() override {}
    QString IDNumber() const override { return id; }
    QString HospitalNumber() const override { return {}; }
    QString Age() const override { return {}; }
    components::RoomData Room() const override { return {}; }
    components::HistoryData History() const override { return {}; }
    components::PatientData Patient() const override { return patient; }

    QString id;
    components::PatientData patient;
};

// The current admission as the patient search component would hold it.
class FakePatientSearch final : public components::IPatientSearch
{
public:
    bool InitConnection(const QString&, const QString&) override { return true; }
    bool ValidateAdmission(const QString&) override { return true; }
    components::IAdmission& Admission() override { return admission; }

    FakeAdmission admission;
};

// Runs `check` on the next modal window once it is shown, then closes it; the
// caption of every window handled is appended to `seen`. Gives up after a while, so
// a window that never opens leaves no timer behind.
inline void answerModal(QStringList& seen, std::function<void(QWidget*)> check = {}, int attempts = 200)
{
    QTimer::singleShot(attempts == 200 ? 0 : 10, qApp, [&seen, check, attempts] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (attempts > 0)
                answerModal(seen, check, attempts - 1); // not shown yet
            return;
        }
        seen << modal->windowTitle();
        if (check)
            check(modal);
        modal->close();
    });
}

// Logs a recording user into the session over a fresh SQLite demo hospital; returns the
// last name of the patient of admission `id`, which a printed report of it shows.
inline QString logInOverDemoHospital(components::Session& session, const QString& id)
{
    auto user = std::make_unique<RecordingCurrentUser>(testsupport::freshDatabase(db::Engine::SQLite));
    const db::RecordSet patient = user->sqlconnection().query(
        QStringLiteral("SELECT m.LastName FROM Patient_Data..tbpatient p JOIN Patient_Data..tbmaster m "
                       "ON m.HospNum = p.HospNum WHERE p.IDNum = ?"),
        {id});
    session.setCurrentUser(std::move(user));
    return patient.text(0, u"LastName").trimmed();
}

// The text of a PDF, pages separated by form feeds (pdftotext -layout).
inline QString pdfText(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace reporttest

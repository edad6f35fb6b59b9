// hospital-admin: creates and fills the stand-in hospital databases.
#include "db/Connection.h"
#include "hospital/AuditReport.h"
#include "hospital/DemoData.h"
#include "hospital/Employees.h"
#include "hospital/Generator.h"
#include "hospital/Schema.h"
#include "platform/AppError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// On request (--help) the usage goes to stdout and the program succeeds.
int usage(bool asked = false)
{
    QTextStream(asked ? stdout : stderr)
        << "usage: hospital-admin [--help | --version]\n"
           "       hospital-admin [--sqlite DIR | --postgres \"host=... port=... dbname=... user=...\" | "
           "--odbc DSN]\n"
           "                      [--password-file FILE] COMMAND\n"
           "commands:\n"
           "  init [RUNTIME-ROLE]           create the tables and procedures (keeps existing data);\n"
           "                                with a role, grant-runtime to it as well\n"
           "  demo [RUNTIME-ROLE]           init, then fill an empty database with the demo hospital\n"
           "  grant-runtime ROLE            give the program's role what the nursing station needs and\n"
           "                                nothing more (run as the owner of the tables; not on SQLite)\n"
           "  upgrade                       add the program's own tables to an existing hospital database\n"
           "                                (touches none of the hospital's tables or rows; safe to repeat)\n"
           "  add-user CODE USER LAST FIRST DEPT[,DEPT...]   add an employee; asks for the password twice\n"
           "  generate --admissions N       add N synthetic admissions (for benchmarks)\n"
           "  audit --admission N | --employee CODE [--since DATE] [--csv]\n"
           "                                print the audit trail of an admission or an employee\n"
           "Without a connection option the program's own SQLite files are used:\n  "
        << db::Profile::defaultSqliteDir() << "\n";
    return asked ? 0 : 2;
}

QString readSecret(const QString& prompt)
{
    QTextStream err(stderr);
    err << prompt;
    err.flush();
    termios old{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios silent = old;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        err << "\n";
    }
    return line;
}

int addUser(db::Connection& c, const QStringList& a)
{
    if (a.size() != 5)
        return usage();
    const QString password = readSecret(u"Password: "_s);
    if (password.size() < 8)
        throw platform::AppError(u"The password must have at least 8 characters."_s);
    if (readSecret(u"Password again: "_s) != password)
        throw platform::AppError(u"The two passwords differ; nothing was added."_s);
    hospital::Employees::add(c, {a[0], a[1], a[2], a[3], u"Nurse"_s, a[4].split(u',')}, password);
    out() << "Added employee " << a[0] << " (" << a[1] << ").\n";
    return 0;
}

// grant-runtime ROLE; also the last step of init and demo when they name a role, once the
// tables it is granted are there.
int grantRuntime(db::Connection& c, const QStringList& a)
{
    if (a.size() != 1)
        return usage();
    hospital::Schema::grantRuntime(c, a[0]);
    out() << "The role " << a[0] << " may now run the program on " << db::engineName(c.engine()) << ".\n";
    return 0;
}

int init(db::Connection& c, const QStringList& a)
{
    if (a.size() > 1)
        return usage();
    hospital::Schema::create(c);
    out() << "Schema ready on " << db::engineName(c.engine()) << ".\n";
    return a.isEmpty() ? 0 : grantRuntime(c, a);
}

int demo(db::Connection& c, const QStringList& a)
{
    if (a.size() > 1)
        return usage();
    hospital::Schema::create(c);
    hospital::DemoData::seed(c);
    if (!a.isEmpty())
        grantRuntime(c, a);
    out() << "DEMO DATA: an invented hospital, for trying the program only.\n"
             "Demo log-ins (user name / password):\n";
    for (const auto& login : hospital::DemoData::logins())
        out() << "  " << login.userName << " / " << login.password << "   " << login.name << ", department "
              << login.departments << "\n";
    return 0;
}

int generate(db::Connection& c, const QStringList& a)
{
    bool ok = false;
    const qint64 admissions = a.size() == 2 && a[0] == u"--admissions"_s ? a[1].toLongLong(&ok) : 0;
    if (!ok || admissions <= 0 || admissions > 9'000'000)
        return usage();
    hospital::Schema::create(c);
    QElapsedTimer timer;
    timer.start();
    QTextStream err(stderr);
    const auto result = hospital::Generator::generate(c, admissions, [&err](qint64 done, qint64 total) {
        err << "\r" << done * 100 / total << " %";
        err.flush();
    });
    err << "\n";
    out() << "Generated " << result.admissions << " admissions ("
          << hospital::Generator::admissionNumber(result.first) << " to "
          << hospital::Generator::admissionNumber(result.first + result.admissions - 1) << "), "
          << result.patients << " patients, " << result.nurseProfiles << " nurse profiles, "
          << result.vitalSigns << " vital-sign takings on " << db::engineName(c.engine()) << " in "
          << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s.\n";
    return 0;
}

int audit(db::Connection& c, const QStringList& a)
{
    hospital::AuditReport::Query query;
    if (!hospital::AuditReport::parse(a, query))
        return usage();
    hospital::AuditReport::print(out(), hospital::AuditReport::rows(c, query), query.csv);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--help"_s)
        return usage(true);
    if (args.value(0) == u"--version"_s) {
        out() << "hospital-admin " << AR_VERSION << "\n";
        return 0;
    }
    db::Profile profile = db::Profile::defaultProfile();
    // Applied once the connection is known: --postgres and --odbc start a profile afresh.
    QString passwordFile;
    try {
        while (!args.isEmpty() && args.first().startsWith(u"--"_s) && args.first() != u"--admissions"_s) {
            const QString option = args.takeFirst();
            if (args.isEmpty())
                return usage();
            const QString value = args.takeFirst();
            if (option == u"--sqlite"_s)
                profile.sqliteDir = value;
            else if (option == u"--postgres"_s)
                profile = db::Profile::fromConnectionString(u"postgres:"_s + value);
            else if (option == u"--odbc"_s)
                profile = db::Profile::fromConnectionString(u"odbc:"_s + value);
            else if (option == u"--password-file"_s)
                passwordFile = value;
            else
                return usage();
        }
        if (args.isEmpty())
            return usage();
        if (!passwordFile.isEmpty())
            profile.passwordFile = passwordFile;
        profile.loadPassword();
        db::Connection connection(profile);
        connection.open(db::Connection::Missing::Create);
        const QString command = args.takeFirst();
        if (command == u"init"_s)
            return init(connection, args);
        if (command == u"demo"_s)
            return demo(connection, args);
        if (command == u"grant-runtime"_s)
            return grantRuntime(connection, args);
        if (command == u"upgrade"_s) {
            hospital::Schema::upgrade(connection);
            out() << "The program's own tables are ready on " << db::engineName(profile.engine) << ".\n";
            return 0;
        }
        if (command == u"add-user"_s)
            return addUser(connection, args);
        if (command == u"generate"_s)
            return generate(connection, args);
        if (command == u"audit"_s)
            return audit(connection, args);
        return usage();
    } catch (const platform::AppError& e) {
        QTextStream(stderr) << "hospital-admin: " << e.description() << "\n";
        if (!e.details().isEmpty()) // an administrator reads the engine's whole text
            QTextStream(stderr) << e.details() << "\n";
        return 1;
    }
}

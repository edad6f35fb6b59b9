// hospital-admin: creates and fills the stand-in hospital databases.
#include "db/Connection.h"
#include "hospital/AuditReport.h"
#include "hospital/DemoData.h"
#include "hospital/Employees.h"
#include "hospital/Generator.h"
#include "hospital/Schema.h"
#include "platform/AppError.h"
#include "platform/SystemDirs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One stream over stdout serves the whole run, so everything the commands print goes out through a
// single buffer in order.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// On request (--help) the usage goes to stdout and the program succeeds.
int usage(bool asked = false)
{
    // A wrong command line prints this to stderr and gives 2. With --help the same text goes to
    // stdout and the result is 0.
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
           "  audit --admission N | --employee CODE|USER [--since DATE] [--csv]\n"
           "                                print the audit trail of an admission (with the sessions\n"
           "                                that opened it) or of an employee; DATE is 2026-12-13 or\n"
           "                                2026-12-13T08:30 (local time unless it ends in Z or +01:00)\n"
           "Without a connection option the program's own SQLite files are used:\n  "
        << db::Profile::defaultSqliteDir() << "\n";
    return asked ? 0 : 2;
}

// A command line that cannot be run: what is wrong and where the usage is; nothing is touched.
int refuse(const QString& problem)
{
    // Status 2, the same as usage(), marks a command line that cannot run. A failure while running
    // gives 1 instead.
    QTextStream(stderr) << "hospital-admin: " << problem << "\nSee: hospital-admin --help\n";
    return 2;
}

// The connection options before the command, taken from `args` into `profile`; what is
// wrong with them, or an empty text.
QString takeConnectionOptions(QStringList& args, db::Profile& profile)
{
    // Applied once the connection is known: --postgres and --odbc start a profile afresh.
    QString passwordFile;
    // Options are read only up to the first argument without a leading '-', which is then taken as
    // the command. For example, --sqlite /tmp/h init stops at init.
    while (!args.isEmpty() && args.first().startsWith(u'-')) {
        static const QStringList known{u"--sqlite"_s, u"--postgres"_s, u"--odbc"_s, u"--password-file"_s};
        const QString option = args.takeFirst();
        if (!known.contains(option))
            return u"unknown option \"%1\"."_s.arg(option);
        // A value that starts with -- is taken for the next option, so --sqlite --postgres is
        // refused. A value with a single leading '-' is still accepted.
        if (args.isEmpty() || args.first().startsWith(u"--"_s))
            return u"%1 needs a value."_s.arg(option);
        const QString value = args.takeFirst();
        // A later --postgres or --odbc replaces the whole profile, including a --sqlite directory
        // given before it.
        if (option == u"--sqlite"_s)
            profile.sqliteDir = value;
        else if (option == u"--postgres"_s)
            profile = db::Profile::fromConnectionString(u"postgres:"_s + value);
        else if (option == u"--odbc"_s)
            profile = db::Profile::fromConnectionString(u"odbc:"_s + value);
        else
            passwordFile = value;
    }
    // This is set after the loop so that --password-file f --postgres "..." keeps f, even though
    // --postgres built a new profile.
    if (!passwordFile.isEmpty())
        profile.passwordFile = passwordFile;
    return {};
}

QString readSecret(const QString& prompt)
{
    QTextStream err(stderr);
    err << prompt;
    err.flush();
    termios old{};
    // Echo is switched off only when stdin is a terminal whose settings can be read. Piped input
    // is read as a plain line.
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios silent = old;
        // Only ECHO is cleared, so line input still works and the user ends the password with
        // Enter.
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (tty) {
        // The saved settings come back at once. The newline stands for the Enter that the terminal
        // did not echo.
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        err << "\n";
    }
    return line;
}

int addUser(db::Connection& c, const QStringList& a)
{
    const QString password = readSecret(u"Password: "_s);
    // This is checked before the second prompt, so a short password is refused without asking
    // again.
    if (password.size() < 8)
        throw platform::AppError(u"The password must have at least 8 characters."_s);
    if (readSecret(u"Password again: "_s) != password)
        throw platform::AppError(u"The two passwords differ; nothing was added."_s);
    // a holds CODE, USER, LAST, FIRST and DEPT in that order; commandProblem has already checked
    // that there are five. The departments are split on commas, and every employee added here gets
    // Nurse in that place.
    hospital::Employees::add(c, {a[0], a[1], a[2], a[3], u"Nurse"_s, a[4].split(u',')}, password);
    out() << "Added employee " << a[0] << " (" << a[1] << ").\n";
    return 0;
}

// grant-runtime ROLE; also the last step of init and demo when they name a role, once the
// tables it is granted are there.
int grantRuntime(db::Connection& c, const QStringList& a)
{
    // When no role or more than one is given, the usage is printed and the result is 2.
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
    // The grant runs only after create, because it needs the tables. Its result becomes the
    // command's.
    return a.isEmpty() ? 0 : grantRuntime(c, a);
}

int demo(db::Connection& c, const QStringList& a)
{
    if (a.size() > 1)
        return usage();
    hospital::Schema::create(c);
    // seed runs after create, so the demo rows go into tables that exist.
    hospital::DemoData::seed(c);
    // With one entry in a, grantRuntime either returns 0 or throws, so its result is not needed
    // here.
    if (!a.isEmpty())
        grantRuntime(c, a);
    out() << "DEMO DATA: an invented hospital, for trying the program only.\n"
             "Demo log-ins (user name / password):\n";
    for (const auto& login : hospital::DemoData::logins())
        out() << "  " << login.userName << " / " << login.password << "   " << login.name << ", department "
              << login.departments << "\n";
    return 0;
}

// generate --admissions N: N, or 0 when the arguments are not that.
qint64 admissionsToGenerate(const QStringList& a)
{
    bool ok = false;
    // Only exactly --admissions N counts. For example, --admissions 500 gives 500, while
    // --admissions 0, --admissions 10000000, --admissions x or a missing N all give 0.
    const qint64 admissions = a.size() == 2 && a[0] == u"--admissions"_s ? a[1].toLongLong(&ok) : 0;
    // ok stays false when toLongLong fails or when the first test skipped the conversion, and that
    // also gives 0.
    return ok && admissions > 0 && admissions <= 9'000'000 ? admissions : 0;
}

int generate(db::Connection& c, const QStringList& a)
{
    const qint64 admissions = admissionsToGenerate(a);
    // create runs first so the tables exist; on a database that already has them, it keeps what is
    // there.
    hospital::Schema::create(c);
    QElapsedTimer timer;
    timer.start();
    QTextStream err(stderr);
    const auto result = hospital::Generator::generate(c, admissions, [&err](qint64 done, qint64 total) {
        // The carriage return rewrites the same terminal line, so the percentage updates in place.
        // The flush shows each step at once.
        err << "\r" << done * 100 / total << " %";
        err.flush();
    });
    // This ends the progress line before the summary goes to stdout.
    err << "\n";
    // The range shown runs from first to first + admissions - 1. For example, first 0 with 1000
    // admissions prints 5000000000 to 5000000999.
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
    hospital::AuditReport::parse(a, query); // checked before the connection was opened
    // rows reads the trail through the connection, and print writes it as text, or as CSV when
    // query.csv is set.
    hospital::AuditReport::print(out(), hospital::AuditReport::rows(c, query), query.csv);
    return 0;
}

// What is wrong with a command and its arguments, or an empty text; checked before the
// database is opened (or its SQLite files made) for it.
QString commandProblem(const QString& command, const QStringList& a)
{
    if (command == u"upgrade"_s)
        return a.isEmpty() ? QString()
                           : u"%1 takes no arguments; \"%2\" is one too many."_s.arg(command, a[0]);
    if (command == u"init"_s || command == u"demo"_s) {
        // An option after the command would otherwise be taken for the role's name.
        const auto misplaced = std::find_if(a.begin(), a.end(), [&a](const QString& arg) {
            // An argument is misplaced when it starts with '-' or is not the first one. So init
            // admin passes, while init --sqlite x or init a b names the offending word.
            return arg.startsWith(u'-') || &arg != &a.first();
        });
        return misplaced == a.end()
                   ? QString()
                   : u"%1 takes at most a runtime role's name; \"%2\" is not one."_s.arg(command, *misplaced);
    }
    if (command == u"grant-runtime"_s)
        return a.size() == 1 ? QString() : u"grant-runtime takes the runtime role's name."_s;
    if (command == u"add-user"_s)
        return a.size() == 5 ? QString() : u"add-user takes CODE USER LAST FIRST DEPT[,DEPT...]."_s;
    if (command == u"generate"_s)
        return admissionsToGenerate(a) > 0 ? QString()
                                           : u"generate takes --admissions N, with N from 1 to 9000000."_s;
    if (command == u"audit"_s) {
        hospital::AuditReport::Query query;
        // parse fills a query that is thrown away; only its problem text is kept, with audit: put
        // in front of it.
        const QString problem = hospital::AuditReport::parse(a, query);
        return problem.isEmpty() ? problem : u"audit: "_s + problem;
    }
    return u"unknown command \"%1\"."_s.arg(command);
}

} // namespace

int main(int argc, char** argv)
{
    // This runs first, before QCoreApplication is made and before any command can create a file.
    platform::SystemDirs::keepNewFilesPrivate();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // --help and --version are recognised only as the first argument, and neither of them opens a
    // connection.
    if (args.value(0) == u"--help"_s)
        return usage(true);
    if (args.value(0) == u"--version"_s) {
        out() << "hospital-admin " << AR_VERSION << "\n";
        return 0;
    }
    // The default profile uses the program's own SQLite files, and it stays in place unless a
    // connection option replaces it.
    db::Profile profile = db::Profile::defaultProfile();
    try {
        if (const QString problem = takeConnectionOptions(args, profile); !problem.isEmpty())
            return refuse(problem);
        if (args.isEmpty())
            return usage();
        const QString command = args.takeFirst();
        if (const QString problem = commandProblem(command, args); !problem.isEmpty())
            return refuse(problem);
        // The password is loaded only after the whole line has passed its checks. Opening with
        // Missing::Create comes after that, so a refused line touches no database.
        profile.loadPassword();
        db::Connection connection(profile);
        connection.open(db::Connection::Missing::Create);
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
        // Any AppError thrown after this point ends the run with status 1: first its description,
        // then the engine's details when there are any.
        QTextStream(stderr) << "hospital-admin: " << e.description() << "\n";
        if (!e.details().isEmpty()) // an administrator reads the engine's whole text
            QTextStream(stderr) << e.details() << "\n";
        return 1;
    }
}

/*
 * Answers the command line with a short-lived QCoreApplication, before any window system is
 * started. A version or help request is printed on standard output and ends the program with 0; an
 * unknown option or any positional argument is reported on standard error with exit code 2. Qt's
 * own window-system options are registered hidden, so parsing accepts them and leaves them for the
 * QApplication created later. An empty result means start-up goes on.
 */
#include "startup/CommandLine.h"

#include "platform/SystemDirs.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace startup {
namespace {

// The options Qt's own application object reads (window system, style, geometry): they are
// known here only so that they pass on to it; the help does not list them.
struct QtOption
{
    const char16_t* name;
    bool takesValue;
};
// The flag decides whether the next argument is taken as the option's value: "-style fusion"
// consumes "fusion", while "-reverse" consumes nothing; a Qt option missing here is reported as
// unknown.
constexpr QtOption QtOptions[] = {
    {u"platform", true},
    {u"platformpluginpath", true},
    {u"platformtheme", true},
    {u"plugin", true},
    {u"qwindowgeometry", true},
    {u"geometry", true},
    {u"qwindowicon", true},
    {u"icon", true},
    {u"qwindowtitle", true},
    {u"title", true},
    {u"session", true},
    {u"display", true},
    {u"name", true},
    {u"visual", true},
    {u"style", true},
    {u"stylesheet", true},
    {u"qmljsdebugger", true},
    {u"reverse", false},
    {u"widgetcount", false},
    {u"nograb", false},
    {u"dograb", false},
    {u"sync", false},
    {u"testability", false},
};

void addQtOptions(QCommandLineParser& parser)
{
    for (const QtOption& qt : QtOptions) {
        QCommandLineOption option(QString::fromUtf16(qt.name));
        if (qt.takesValue)
            option.setValueName(u"value"_s);
        // Registered only so that parsing accepts them; the help text does not list them.
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// What is wrong with the command line, or an empty text: the program takes no arguments.
QString commandLineProblem(QCommandLineParser& parser)
{
    // A parse failure, such as an unknown option, yields the parser's own message.
    if (!parser.parse(QCoreApplication::arguments()))
        return parser.errorText();
    const QStringList extra = parser.positionalArguments();
    // Only the first extra argument is named, however many were given.
    return extra.isEmpty() ? QString() : u"Unexpected argument '%1'."_s.arg(extra.first());
}

} // namespace

std::optional<int> answerCommandLine(int argc, char** argv)
{
    // Destroyed on return, so main can create its QApplication afterwards.
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf16(platform::PackageName));
    QCoreApplication::setApplicationVersion(QStringLiteral(AR_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"The nursing station's admission record: look up an admitted patient, record the nurse's "
        u"admission record, vital signs and body-diagram injuries, and print them.\n\n"
        u"The connection profile is read from ~/.config/admission-record/connection.conf; "
        u"without it the embedded database in ~/.local/share/admission-record/ is used."_s);
    // Qt's own options are written with one dash (-platform offscreen).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    addQtOptions(parser);
    // The problem is found before help and version are checked, so "--help extra" still prints the
    // help and returns 0.
    const QString problem = commandLineProblem(parser);
    QTextStream out(stdout);
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    if (parser.isSet(help)) {
        out << parser.helpText();
        return 0;
    }
    if (!problem.isEmpty()) {
        QTextStream(stderr) << QCoreApplication::applicationName() << ": " << problem
                            << "\nSee: " << QCoreApplication::applicationName() << " --help\n";
        // Exit code 2 marks a usage error, as against 1 for a failed start.
        return 2;
    }
    return std::nullopt;
}

} // namespace startup

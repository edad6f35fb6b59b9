#include "startup/CommandLine.h"

#include "platform/SystemDirs.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace startup {

std::optional<int> answerCommandLine(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf16(platform::PackageName));
    QCoreApplication::setApplicationVersion(QStringLiteral(AR_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"The nursing station's admission record: look up an admitted patient, record the nurse's "
        u"admission record, vital signs and body-diagram injuries, and print them.\n\n"
        u"The connection profile is read from ~/.config/admission-record/connection.conf; "
        u"without it the embedded database in ~/.local/share/admission-record/ is used."_s);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.parse(QCoreApplication::arguments());
    QTextStream out(stdout);
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    if (parser.isSet(help)) {
        out << parser.helpText();
        return 0;
    }
    return std::nullopt;
}

} // namespace startup

/*
 * Reads the time zone file, answers the command line before any window system is needed, then
 * creates the GUI application, names it, registers the artwork and runs the start in
 * startup::Main, whose result is the exit code.
 */
#include "platform/Clock.h"
#include "resources/ResourcesInit.h"
#include "startup/CommandLine.h"
#include "startup/modPublic.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    platform::Clock::readZoneFileOnce();
    if (const auto exitCode = startup::answerCommandLine(argc, argv))
        return *exitCode;
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"admission-record"_s);
    QApplication::setApplicationVersion(QStringLiteral(AR_VERSION));
    resources::init();
    return startup::Main();
}

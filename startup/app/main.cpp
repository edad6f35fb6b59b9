#include "components/BuiltInComponents.h"
#include "resources/ResourcesInit.h"
#include "startup/modPublic.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"admission-record"_s);
    resources::init();
    components::registerBuiltInComponents();
    return startup::Main();
}

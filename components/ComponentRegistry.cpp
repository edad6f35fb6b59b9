#include "components/ComponentRegistry.h"

#include <QHash>

namespace components {
namespace {
QHash<QString, ComponentRegistry::Factory>& factories()
{
    static QHash<QString, ComponentRegistry::Factory> map;
    return map;
}
} // namespace

void ComponentRegistry::add(const QString& progId, Factory factory) { factories().insert(progId.toLower(), std::move(factory)); }
void ComponentRegistry::remove(const QString& progId) { factories().remove(progId.toLower()); }
void ComponentRegistry::clear() { factories().clear(); }

std::unique_ptr<Component> ComponentRegistry::createComponent(const QString& progId)
{
    const auto it = factories().constFind(progId.toLower());
    if (it == factories().constEnd() || !*it)
        throw platform::AppError(u"ActiveX component can't create object: %1"_s.arg(progId), 429);
    std::unique_ptr<Component> object = (*it)();
    if (!object)
        throw platform::AppError(u"ActiveX component can't create object: %1"_s.arg(progId), 429);
    return object;
}

} // namespace components

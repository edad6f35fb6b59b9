/*
 * Keeps factories under the lower-cased ProgID, so lookups ignore letter case; creation turns a
 * missing entry, an empty factory or a null result into error 429.
 */
#include "components/ComponentRegistry.h"

namespace components {

void ComponentRegistry::add(const QString& progId, Factory factory)
{
    // insert overwrites: "Pelorin.CLSPatientSearch" and "pelorin.clspatientsearch" share one slot,
    // and the later call wins.
    m_factories.insert(progId.toLower(), std::move(factory));
}

void ComponentRegistry::remove(const QString& progId)
{
    m_factories.remove(progId.toLower());
}

void ComponentRegistry::clear()
{
    m_factories.clear();
}

std::unique_ptr<Component> ComponentRegistry::createComponent(const QString& progId) const
{
    const auto it = m_factories.constFind(progId.toLower());
    // An entry holding an empty std::function counts as unregistered rather than being called.
    if (it == m_factories.constEnd() || !*it)
        throw platform::AppError(u"ActiveX component can't create object: %1"_s.arg(progId), 429);
    std::unique_ptr<Component> object = (*it)();
    if (!object)
        throw platform::AppError(u"ActiveX component can't create object: %1"_s.arg(progId), 429);
    return object;
}

} // namespace components

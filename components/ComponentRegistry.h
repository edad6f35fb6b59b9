#pragma once

#include "components/Component.h"
#include "platform/AppError.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace components {

inline constexpr auto CurrentUserProgId = u"Halvex_User.clscurrentuser";
inline constexpr auto PatientSearchProgId = u"Pelorin.clsPatientSearch";

// Creates components by ProgID. The program starts with its own implementations
// (builtInComponents()); tests (and a hospital) may register theirs in their place.
class ComponentRegistry final
{
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    void add(const QString& progId, Factory factory); // replaces an earlier one
    void remove(const QString& progId);
    void clear();

    // Throws AppError (number 429, as an unregistered component reports) when nothing
    // is registered under the ProgID or the object is not of the asked kind.
    template <class Interface> std::unique_ptr<Interface> create(const QString& progId) const
    {
        std::unique_ptr<Component> object = createComponent(progId);
        if (auto* typed = dynamic_cast<Interface*>(object.get())) {
            object.release();
            return std::unique_ptr<Interface>(typed);
        }
        throw platform::AppError(u"Component %1 does not offer the expected interface."_s.arg(progId), 13);
    }

private:
    std::unique_ptr<Component> createComponent(const QString& progId) const;

    QHash<QString, Factory> m_factories; // by the ProgID in lower case
};

} // namespace components

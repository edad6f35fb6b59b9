#pragma once

#include "db/Engine.h"

#include <QString>
#include <QStringView>

namespace db {

// The statements that need engine-specific syntax (procedure calls, concatenation,
// isnull), one text per engine, asked for by name. Every value is a '?' parameter.
class Catalogue final
{
public:
    struct Entry
    {
        QStringView name;
        QStringView sqlite;
        QStringView postgres;
        QStringView sqlServer;
    };

    // Throws AppError for a name the catalogue does not hold.
    static QString text(QStringView name, Engine engine);
    static const Entry* find(QStringView name);
};

} // namespace db

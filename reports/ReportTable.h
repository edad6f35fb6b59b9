#pragma once

#include "reports/ReportFile.h"

#include <QString>
#include <QVariantList>

namespace db {
class Connection;
class RecordSet;
} // namespace db

namespace reports {

// One table of a report: a named query on the hospital database. It reads nothing
// until it has been logged on to the session's connection.
class ReportTable final
{
public:
    explicit ReportTable(ReportDefinition::Table definition);

    const QString& Name() const { return m_definition.name; }

    // Logs the table on to the shared connection of the current user. The server and
    // database must name the place that connection is open on; the password is checked
    // for presence only by the connection itself and is not kept here.
    void SetLogOnInfo(const QString& serverName, const QString& databaseName, const QString& userId,
                      const QString& password);
    bool IsLoggedOn() const { return m_connection != nullptr; }
    const QString& LogOnServerName() const { return m_server; }
    const QString& LogOnDatabaseName() const { return m_database; }
    const QString& LogOnUserId() const { return m_user; }

    // Runs the query with `values` bound in the order of the table's bind list.
    db::RecordSet read(const QVariantList& values) const;
    const QStringList& bindNames() const { return m_definition.bind; }
    const QStringList& dateColumns() const { return m_definition.dates; }

private:
    ReportDefinition::Table m_definition;
    db::Connection* m_connection = nullptr;
    QString m_server;
    QString m_database;
    QString m_user;
};

} // namespace reports

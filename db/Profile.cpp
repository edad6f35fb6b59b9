/*
 * Converts a connection profile to and from its text form and decides how a PostgreSQL connection
 * is secured. connectionString writes "scheme:rest" without the password. fromConnectionString
 * reads the scheme and passes PostgreSQL's key=value pairs to readPgPairs, which keeps pairs it
 * does not recognise word for word in pgOptions so they survive a round trip. pgConnectOptions
 * asks serverIsLocal whether to add sslmode=verify-full. certificateTrouble turns libpq's
 * certificate messages into what the user is told, and loadPassword reads the password from a file
 * only its owner may read.
 */
#include "db/Profile.h"

#include "platform/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace db {

QString engineName(Engine engine)
{
    switch (engine) {
    case Engine::PostgreSQL:
        return u"PostgreSQL"_s;
    case Engine::SqlServer:
        return u"SQL Server"_s;
    case Engine::SQLite:
        break;
    }
    // An Engine value that matches no case leaves the switch and reads as SQLite, just as the
    // SQLite case does.
    return u"SQLite"_s;
}

QString Profile::defaultSqliteDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(u"admission-record"_s);
}

Profile Profile::defaultProfile()
{
    Profile p;
    p.sqliteDir = defaultSqliteDir();
    return p;
}

namespace {

// Parses key=value pairs separated by blanks, as libpq writes them. A list of hosts
// and ports (a primary and its standby) goes to libpq as it is.
void readPgPairs(const QString& text, Profile& p)
{
    const QStringList pairs = text.split(u' ', Qt::SkipEmptyParts);
    QStringList rest;
    for (const QString& pair : pairs) {
        // For a pair without '=' eq is -1, and left(-1) gives the whole pair, so "sslmode" alone
        // becomes a key with a null value and is kept in rest.
        const qsizetype eq = pair.indexOf(u'=');
        const QString key = pair.left(eq).trimmed().toLower();
        const QString value = eq < 0 ? QString() : pair.mid(eq + 1).trimmed();
        if (key == u"host")
            p.host = value;
        else if (key == u"port" && !value.contains(u','))
            p.port = value.toInt();
        else if (key == u"dbname")
            p.database = value;
        else if (key == u"user")
            p.user = value;
        else if (key == u"passfile")
            p.passwordFile = value;
        else if (key != u"password") // a password never travels in the text form
            rest << pair;
    }
    // Replaces pgOptions rather than adding to it: the pairs not read into fields become the
    // profile's only extra options.
    p.pgOptions = rest.join(u' ');
}

} // namespace

QString Profile::connectionString() const
{
    switch (engine) {
    case Engine::PostgreSQL: {
        QStringList parts;
        if (!host.isEmpty())
            parts << u"host="_s + host;
        if (port > 0)
            parts << u"port="_s + QString::number(port);
        if (!database.isEmpty())
            parts << u"dbname="_s + database;
        if (!user.isEmpty())
            parts << u"user="_s + user;
        if (!passwordFile.isEmpty())
            parts << u"passfile="_s + passwordFile;
        if (!pgOptions.isEmpty())
            parts << pgOptions;
        // Example: host "db1", port 5432, user "nurse" gives "postgres:host=db1 port=5432
        // user=nurse". A port of 0 is left out, so libpq uses its default.
        return u"postgres:"_s + parts.join(u' ');
    }
    case Engine::SqlServer:
        return u"odbc:"_s + odbcDsn;
    case Engine::SQLite:
        break;
    }
    return u"sqlite:"_s + sqliteDir;
}

Profile Profile::fromConnectionString(const QString& text)
{
    Profile p;
    // With no colon, colon is -1: the whole text becomes the scheme and rest is empty, so "SQLite"
    // reads as the default SQLite folder.
    const qsizetype colon = text.indexOf(u':');
    const QString scheme = text.left(colon).toLower();
    const QString rest = colon < 0 ? QString() : text.mid(colon + 1);
    if (scheme == u"postgres" || scheme == u"postgresql") {
        p.engine = Engine::PostgreSQL;
        readPgPairs(rest, p);
    } else if (scheme == u"odbc") {
        p.engine = Engine::SqlServer;
        p.odbcDsn = rest;
    } else if (scheme == u"sqlite") {
        p.sqliteDir = rest.isEmpty() ? defaultSqliteDir() : rest;
    } else {
        throw platform::AppError(u"Unknown kind of database connection: \"%1\"."_s.arg(scheme));
    }
    return p;
}

bool Profile::serverIsLocal() const
{
    const QStringList hosts = host.split(u',');
    return std::all_of(hosts.begin(), hosts.end(), [](const QString& name) {
        const QString h = name.trimmed();
        // A name that is not an address gives a null QHostAddress, whose isLoopback is false.
        return h.isEmpty() || h.startsWith(u'/') || h.startsWith(u'@') ||
               h.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 || QHostAddress(h).isLoopback();
    });
}

QString Profile::pgConnectOptions() const
{
    // The match needs "sslmode=" at the start or after whitespace, so a key that merely ends in
    // sslmode does not count.
    static const QRegularExpression namesSslMode(u"(^|\\s)sslmode="_s);
    if (serverIsLocal() || pgOptions.contains(namesSslMode))
        return pgOptions;
    // Example: remote host with pgOptions "sslrootcert=/ca.crt" gives "sslrootcert=/ca.crt
    // sslmode=verify-full"; with no pgOptions, just "sslmode=verify-full".
    return pgOptions.isEmpty() ? u"sslmode=verify-full"_s : pgOptions + u" sslmode=verify-full"_s;
}

QString Profile::certificateTrouble(const QString& engineText)
{
    // libpq's words for a certificate it could not check or that did not check out.
    static const QRegularExpression trouble(
        u"root certificate file|certificate verify failed|does not match host name|"
        u"server does not support SSL|certificate revocation list"_s,
        QRegularExpression::CaseInsensitiveOption);
    // An empty result tells the caller that this failure is not about the certificate.
    if (!engineText.contains(trouble))
        return {};
    return u"The database server's certificate cannot be checked, so the connection was not made: "
           u"patient data would cross the network to a server that may not be the hospital's.\n"
           u"Ask the administrator for the hospital's CA certificate and name it in the connection "
           u"profile (sslrootcert=FILE)."_s;
}

void Profile::loadPassword()
{
    if (passwordFile.isEmpty())
        return;
    const QFileInfo info(passwordFile);
    // Any permission bit for group or others is enough to refuse the file.
    const auto foreign = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!info.exists())
        throw platform::AppError(u"The password file %1 does not exist."_s.arg(passwordFile));
    // The permissions are checked before the file is opened, so a file others could read is never
    // read into memory.
    if (info.permissions() & foreign)
        throw platform::AppError(
            u"The password file %1 may be read by other users; allow only its owner (chmod 600)."_s.arg(
                passwordFile));
    QFile file(passwordFile);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::AppError(u"The password file %1 cannot be read."_s.arg(passwordFile));
    // Only the first line is used, with its newline and surrounding blanks trimmed; an empty file
    // gives an empty password.
    password = QString::fromUtf8(file.readLine()).trimmed();
}

} // namespace db

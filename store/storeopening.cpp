// Opening a record: its folder made, an existing file looked at, then the
// connection configured and the schema migrated (storemigrations.cpp).
#include "storeconnection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace velmora::store {

Result<> Store::open()
{
    if (m_connection)
        return {};
    const QFileInfo info(m_path);
    const bool readOnly = m_options.mode == Mode::ReadOnly;

    if (!info.exists()) {
        if (readOnly)
            return fail(Failure::Missing);
        const QString folder = info.absolutePath();
        if (!QDir().mkpath(folder))
            return fail(Failure::FolderUnusable, QStringLiteral("created"));
        if (!QFileInfo(folder).isWritable())
            return fail(Failure::FolderUnusable, QStringLiteral("written"));
    } else {
        if (auto checked = checkExistingFile(); !checked)
            return checked;
        if (!readOnly && !QFileInfo(info.absolutePath()).isWritable())
            return fail(Failure::FolderUnusable, QStringLiteral("written"));
        if (!readOnly && !info.isWritable())
            return fail(Failure::ReadOnly);
        // Looked at through a connection that cannot write: a refused file,
        // and its journal, stay exactly as they were.
        m_connection = std::make_unique<Connection>();
        if (!m_connection->openReadOnly(m_path, m_options.busyTimeoutMs, journalPending()))
            return failFromSql(m_connection->db.lastError(), QStringLiteral("opening"));
        if (auto checked = checkSchema(); !checked)
            return checked;
        if (m_options.wholeCheck) {
            if (auto checked = checkIntegrity(); !checked)
                return checked;
        }
        if (readOnly)
            return {};
        m_connection.reset();
    }

    m_connection = std::make_unique<Connection>();
    if (!m_connection->open(m_path, m_options.busyTimeoutMs))
        return failFromSql(m_connection->db.lastError(), QStringLiteral("opening"));
    if (auto checked = checkSchema(); !checked)
        return checked;
    if (auto configured = configure(); !configured)
        return configured;
    if (auto migrated = migrate(); !migrated)
        return migrated;
    m_connection->empty = false;
    m_connection->version = kSchemaVersion;
    return {};
}

Result<> Store::configure()
{
    QSqlQuery query(m_connection->db);
    if (!query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_options.busyTimeoutMs)))
        return failFromSql(query.lastError(), QStringLiteral("setting it up"));
    // The journal mode is the file's own: once it is WAL, it is not set
    // again, since setting it takes the whole file for a moment.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode")) || !query.next())
        return failFromSql(query.lastError(), QStringLiteral("setting it up"));
    const bool wal = query.value(0).toString().compare(u"wal", Qt::CaseInsensitive) == 0;
    query.finish();
    QStringList statements;
    if (!wal)
        statements << QStringLiteral("PRAGMA journal_mode = WAL");
    statements << QStringLiteral("PRAGMA synchronous = NORMAL")
               << QStringLiteral("PRAGMA foreign_keys = ON");
    for (const QString &sql : statements) {
        if (!query.exec(sql))
            return failFromSql(query.lastError(), QStringLiteral("setting it up"));
    }
    return {};
}

} // namespace velmora::store

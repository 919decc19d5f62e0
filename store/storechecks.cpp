// Looking at a record before it is used: its file, its header and its
// schema, so that nothing of a file that is refused is ever changed.
#include "storeconnection.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "openrecords.h"

#include <cerrno>

namespace velmora::store {

// Looks at a file that is already there before SQLite may write to it:
// SQLite takes almost any file for a database and would change it.
Result<> Store::checkExistingFile()
{
    const QFileInfo info(m_path);
    if (!info.isFile())
        return fail(Failure::NotADatabase, QStringLiteral("not a file"));
    // Read only while no connection of this process has the file open:
    // closing this descriptor would drop that connection's locks. Such a
    // file was looked at when that connection opened it.
    QByteArray header;
    int openError = 0;
    const bool alone = OpenRecords::readAlone(m_path, [&] {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) {
            openError = errno;
            return;
        }
        header = file.read(100);
    });
    if (!alone)
        return {};
    if (openError != 0)
        return fail(Failure::Unreadable, systemErrorText(openError));
    if (header.isEmpty())
        return {}; // an empty file holds nothing to lose: a new record
    static const QByteArray kMagic("SQLite format 3\0", 16);
    if (header.size() < 100 || !header.startsWith(kMagic))
        return fail(Failure::NotADatabase, QStringLiteral("not an SQLite database"));
    return checkWhole(header);
}

// SQLite writes whole pages, and the header of a file with no journal
// pending counts them: a file cut short (or padded) is damaged, whatever
// SQLite would make of it.
Result<> Store::checkWhole(const QByteArray &header)
{
    const auto *h = reinterpret_cast<const unsigned char *>(header.constData());
    const auto bigEndian = [h](int at) {
        return quint32(h[at]) << 24 | quint32(h[at + 1]) << 16 | quint32(h[at + 2]) << 8
               | quint32(h[at + 3]);
    };
    qint64 pageSize = qint64(h[16]) << 8 | h[17];
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return fail(Failure::NotADatabase, QStringLiteral("not an SQLite database"));
    const qint64 size = QFileInfo(m_path).size();
    if (size % pageSize != 0)
        return fail(Failure::Damaged, QStringLiteral("its %1 bytes are not a whole number of "
                                                     "%2-byte pages")
                                              .arg(size)
                                              .arg(pageSize));
    const quint32 counted = bigEndian(28);
    const bool countValid = counted != 0 && bigEndian(92) == bigEndian(24);
    if (countValid && !journalPending() && qint64(counted) != size / pageSize)
        return fail(Failure::Damaged, QStringLiteral("its header counts %1 pages, the file "
                                                     "holds %2")
                                              .arg(counted)
                                              .arg(size / pageSize));
    return {};
}

bool Store::journalPending() const
{
    return QFileInfo(m_path + QStringLiteral("-wal")).size() > 0;
}

// Every page and index looked at, without the slower checks of whole-table
// constraints.
Result<> Store::checkIntegrity()
{
    QSqlQuery query(m_connection->db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA quick_check(1)")) || !query.next())
        return failFromSql(query.lastError(), QStringLiteral("checking it"));
    const QString result = query.value(0).toString();
    query.finish();
    if (result != QStringLiteral("ok"))
        return fail(Failure::Damaged, result);
    return {};
}

// What the open connection holds: nothing yet, or this program's record of
// a version it knows. Only reads, so a refused file is left as it was.
Result<> Store::checkSchema()
{
    QSqlQuery query(m_connection->db);
    // One statement, so one snapshot: another program creating the same
    // record commits its whole schema between two separate reads.
    if (!query.exec(QStringLiteral("SELECT (SELECT application_id FROM pragma_application_id()),"
                                   " (SELECT user_version FROM pragma_user_version()),"
                                   " (SELECT count(*) FROM sqlite_schema)"))
        || !query.next())
        return failFromSql(query.lastError(), QStringLiteral("reading its schema"));
    const int applicationId = query.value(0).toInt();
    const int version = query.value(1).toInt();
    const int objects = query.value(2).toInt();
    query.finish();
    m_connection->empty = applicationId == 0 && version == 0 && objects == 0;
    m_connection->version = version;
    if (m_connection->empty)
        return {};
    if (applicationId != kApplicationId)
        return fail(Failure::NotADatabase, QStringLiteral("an SQLite database of another program"));
    if (version > kSchemaVersion)
        return fail(Failure::NewerSchema, QString::number(version));
    if (version < 1)
        return fail(Failure::Damaged, QStringLiteral("no schema version"));
    return {};
}

} // namespace velmora::store

// The store made and closed, and its failures told in words naming the
// file. The rest of it: checking a file (storechecks.cpp), opening it
// (storeopening.cpp, storemigrations.cpp), writing (storewriting.cpp),
// reading (storereading.cpp, storeexport.cpp, storeimport.cpp) and the
// shared server's part (uploadbacklog.cpp).
#include "store.h"
#include "storeconnection.h"
#include "storemaker.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace velmora::store {

namespace {

// SQLite's primary result codes that decide the message.
enum SqliteCode {
    kBusy = 5,
    kLocked = 6,
    kReadOnly = 8,
    kIoError = 10,
    kCorrupt = 11,
    kFull = 13,
    kCantOpen = 14,
    kNotADatabase = 26,
};

// The driver gives SQLite's code as text, and it may be an extended code, which carries the
// primary one in its low byte: 266, a failed read, gives 266 & 0xFF = 10, kIoError. Text that is
// no number gives -1, which matches no case of failFromSql() and so falls to its default.
int primaryCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xFF : -1;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

Store::Store(QString path) : Store(std::move(path), Options{}) { }

Store::Store(QString path, Options options) : m_path(std::move(path)), m_options(options) { }

// Defined here and not in the header, where Connection is only declared: the unique_ptr needs the
// whole type to delete it.
Store::~Store() = default;

// The maker leaves the reason unset and never returns null, since constructing a Store touches no
// file. What is wrong with the file comes out of open() instead.
StoreMaker directStores()
{
    return [](const QString &path, const Store::Options &options, QString *) {
        return std::make_unique<Store>(path, options);
    };
}

void Store::limitBusyTimeout(int ms)
{
    // The timeout is only ever lowered. RecordThread passes the time left while it stops, so a
    // larger value must not lengthen a wait that was already short.
    if (ms >= m_options.busyTimeoutMs)
        return;
    m_options.busyTimeoutMs = ms;
    if (m_connection) {
        QSqlQuery query(m_connection->db);
        query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms));
    }
}

bool Store::isOpen() const
{
    return m_connection != nullptr;
}

void Store::close()
{
    m_connection.reset();
}

Error Store::fail(Failure failure, const QString &detail)
{
    // Any failure closes the store, so the methods that write or read call open() first, and
    // whatever the connection remembered, such as the current game's row, is gone.
    m_connection.reset();
    const QString file = nativePath(m_path);
    QString message;
    switch (failure) {
    case Failure::None:
        break;
    case Failure::FolderUnusable:
        // Here the detail is a participle that ends the sentence, as "written" does in
        // failFromSql().
        message = QStringLiteral("The folder %1 cannot be %2")
                          .arg(nativePath(QFileInfo(m_path).absolutePath()), detail);
        break;
    case Failure::NotADatabase:
        message = QStringLiteral("%1 is not a Velmora record of play (%2)").arg(file, detail);
        break;
    case Failure::Damaged:
        message = QStringLiteral("%1 is damaged (%2)").arg(file, detail);
        break;
    case Failure::NewerSchema:
        message = QStringLiteral("%1 was written by a newer version of Velmora (record version "
                                 "%2; this version knows versions up to %3)")
                          .arg(file, detail)
                          .arg(kSchemaVersion);
        break;
    case Failure::Locked:
        message = QStringLiteral("%1 is locked by another program").arg(file);
        break;
    case Failure::DiskFull:
        message = QStringLiteral("The disk holding %1 is full").arg(file);
        break;
    case Failure::ReadOnly:
        message = detail.isEmpty() ? QStringLiteral("%1 cannot be written").arg(file)
                                   : QStringLiteral("%1 cannot be written: %2").arg(file, detail);
        break;
    case Failure::Unreadable:
        message = QStringLiteral("%1 cannot be read: %2").arg(file, detail);
        break;
    case Failure::WriteFailed:
        message = QStringLiteral("%1 could not be used (%2)").arg(file, detail);
        break;
    case Failure::InputOutput:
        message = QStringLiteral("%1 could not be written or read: the disk may be full or "
                                 "failing (%2)")
                          .arg(file, detail);
        break;
    case Failure::Missing:
        message = QStringLiteral("%1 does not exist").arg(file);
        break;
    }
    return {failure, message};
}

// Turns an SQL error into a Failure, which also settles whether mayPass() counts it as passing: a
// lock or a full disk does, WriteFailed does not. The text in `doing` reaches the user only
// through WriteFailed.
Error Store::failFromSql(const QSqlError &error, const QString &doing)
{
    const QString detail = doing + QStringLiteral(": ") + error.text();
    switch (primaryCode(error)) {
    case kBusy:
    case kLocked:
        return fail(Failure::Locked);
    case kFull:
        return fail(Failure::DiskFull);
    case kCorrupt:
        return fail(Failure::Damaged, error.databaseText());
    case kNotADatabase:
        return fail(Failure::NotADatabase, error.databaseText());
    case kReadOnly:
        return fail(Failure::ReadOnly);
    case kCantOpen:
        // SQLite makes its journal files beside the database, so a folder that cannot be written
        // keeps even a writable file from opening. A read-only store does not need that
        // permission, and its failure is told as it came.
        if (m_options.mode == Mode::ReadWrite
            && !QFileInfo(QFileInfo(m_path).absolutePath()).isWritable())
            return fail(Failure::FolderUnusable, QStringLiteral("written"));
        return fail(Failure::WriteFailed, detail);
    case kIoError:
        return fail(Failure::InputOutput, error.databaseText());
    default:
        return fail(Failure::WriteFailed, detail);
    }
}

} // namespace velmora::store

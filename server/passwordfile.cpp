/*
 * Looks up and edits entries in the password file that libpq reads, one line each of
 * host:port:database:user:password. Each call reads the file afresh and nothing is cached between
 * calls. Lookups split a line into unescaped fields, while store and forget compare the raw start
 * of a line with the key lineKey builds, change the list from readLines and hand it to writeLines,
 * which replaces the whole file. Lines that do not start with that key, comments among them, are
 * written back.
 */
#include "passwordfile.h"
#include "serverurl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora::server {

namespace {

QString escaped(const QString &field)
{
    QString text = field;
    // Backslashes go first; the other way round, the one put before a colon would itself be
    // doubled. "a:b\c" becomes "a\:b\\c".
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u':', QStringLiteral("\\:"));
    return text;
}

// The fields of one line, unescaped; fewer than five for a line to skip.
QStringList fields(const QString &line)
{
    QStringList result;
    QString field;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'\\' && i + 1 < line.size()) {
            // The character after a backslash is taken as it is, so "\:" does not end a field. A
            // lone backslash at the end of the line stands for itself.
            field += line.at(++i);
        } else if (c == u':' && result.size() < 4) {
            // Only the first four colons separate: in "db1:5432:school:ann:a:b" the password is
            // "a:b".
            result << field;
            field.clear();
        } else {
            field += c;
        }
    }
    result << field;
    return result;
}

// The host and port as libpq matches them: a socket connection is
// "localhost", a missing port the default.
QString hostOf(const ServerUrl &url)
{
    return url.host().isEmpty() || url.host().startsWith(u'/') ? QStringLiteral("localhost")
                                                               : url.host();
}

QString portOf(const ServerUrl &url)
{
    return url.port() > 0 ? QString::number(url.port()) : QStringLiteral("5432");
}

bool matches(const QString &pattern, const QString &value)
{
    return pattern == QLatin1String("*") || pattern == value;
}

} // namespace

PasswordFile::PasswordFile(QString path) : m_path(std::move(path)) { }

QString PasswordFile::pathFor(const QProcessEnvironment &environment)
{
    const QString given = environment.value(QStringLiteral("PGPASSFILE"));
    // An empty PGPASSFILE counts as not set.
    if (!given.isEmpty())
        return given;
    const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
    return QDir(home).filePath(QStringLiteral(".pgpass"));
}

QString PasswordFile::userFor(const ServerUrl &url) const
{
    QFile file(m_path);
    // The lines are matched by database, so a URL without one cannot select a user.
    if (!file.open(QIODevice::ReadOnly) || url.databaseName().isEmpty())
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringList f = fields(line);
        // Host, port and database must be equal here, with no "*" accepted, and a "*" for the user
        // names nobody. The first line that fits decides.
        if (f.size() == 5 && !line.startsWith(u'#') && f[0] == hostOf(url) && f[1] == portOf(url)
            && f[2] == url.databaseName() && f[3] != QLatin1String("*") && !f[4].isEmpty())
            return f[3];
    }
    return {};
}

bool PasswordFile::hasPasswordFor(const ServerUrl &url, const QString &user) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // libpq connects to the database named like the user when none is given; lineKey makes the
    // same choice, so a line that store() wrote is found again.
    const QString database = url.databaseName().isEmpty() ? user : url.databaseName();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = fields(line);
        if (f.size() == 5 && matches(f[0], hostOf(url)) && matches(f[1], portOf(url))
            && matches(f[2], database) && matches(f[3], user) && !f[4].isEmpty())
            return true;
    }
    return false;
}

// The start of the line store() writes for `user` at the URL's server and
// database, up to the password.
static QString lineKey(const ServerUrl &url, const QString &user)
{
    // The key ends with a colon, so the key for "ann" does not also match a line for "anna".
    const QString database = url.databaseName().isEmpty() ? user : url.databaseName();
    return escaped(hostOf(url)) + u':' + escaped(portOf(url)) + u':' + escaped(database) + u':'
           + escaped(user) + u':';
}

Result<QStringList> PasswordFile::readLines() const
{
    QStringList lines;
    QFile existing(m_path);
    // A file that does not exist yet is an empty list, but one that cannot be read is an error:
    // store() would otherwise replace it with a single line.
    if (!existing.exists())
        return lines;
    if (!existing.open(QIODevice::ReadOnly))
        return Error{Failure::File,
                     QStringLiteral("cannot read %1: %2").arg(m_path, existing.errorString())};
    lines = QString::fromUtf8(existing.readAll()).split(u'\n');
    // The final line feed leaves an empty last element after the split. It is removed so that a
    // new entry follows directly, and writeLines puts the line feed back.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

Result<> PasswordFile::writeLines(const QStringList &lines)
{
    // Written beside and renamed over: a temporary file is made with mode
    // 0600, so the secret is never in a file that others may read.
    QTemporaryFile file(QFileInfo(m_path).absolutePath() + QStringLiteral("/.pgpass-XXXXXX"));
    const auto failed = [&](const QString &why) {
        return Error{Failure::File, QStringLiteral("cannot write %1: %2").arg(m_path, why)};
    };
    if (!file.open())
        return failed(file.errorString());
    const QByteArray local = QFile::encodeName(file.fileName());
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
        return failed(QStringLiteral("its mode cannot be set"));
    const QString text = lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
    // The data must be on the disk before the rename; after a crash the real name could otherwise
    // stand for an incomplete file.
    if (file.write(text.toUtf8()) < 0 || !file.flush() || ::fsync(file.handle()) != 0)
        return failed(file.errorString());
    // Both names are in the same directory, so the rename replaces the old file in one step and a
    // reader sees either the old content or the new.
    if (::rename(local.constData(), QFile::encodeName(m_path).constData()) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    // Turned off only now, so the failures above still delete the temporary file. After the rename
    // its old name no longer exists.
    file.setAutoRemove(false);
    return {};
}

Result<> PasswordFile::store(const ServerUrl &url, const QString &user, const QString &password)
{
    const QString key = lineKey(url, user);
    Result<QStringList> lines = readLines();
    if (!lines)
        return lines.error();
    // All earlier lines with this key go, so a changed password leaves no old one behind.
    lines->removeIf([&](const QString &line) { return line.startsWith(key); });
    *lines << key + escaped(password);
    return writeLines(*lines);
}

Result<bool> PasswordFile::forget(const ServerUrl &url, const QString &user)
{
    const QString key = lineKey(url, user);
    Result<QStringList> lines = readLines();
    if (!lines)
        return lines.error();
    const qsizetype removed
            = lines->removeIf([&](const QString &line) { return line.startsWith(key); });
    // With nothing to remove, the file is not rewritten.
    if (removed == 0)
        return false;
    if (const Result<> written = writeLines(*lines); !written)
        return written.error();
    return true;
}

} // namespace velmora::server

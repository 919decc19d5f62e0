#pragma once

#include "serverresult.h"

#include <QString>

class QProcessEnvironment;

namespace velmora::server {

class ServerUrl;

// libpq's password file (PGPASSFILE, else ~/.pgpass): lines of
// host:port:database:user:password, ':' and '\' escaped with '\', '*' for
// any value. The program reads it only to tell whether a login has a
// password there, and writes a line for a login after the player signs in;
// the file is made and kept with mode 0600, as libpq requires.
class PasswordFile
{
public:
    explicit PasswordFile(QString path);

    // The file libpq reads for this environment.
    static QString pathFor(const QProcessEnvironment &environment);

    // Whether a line of the file gives a password for `user` at the URL's
    // server and database.
    bool hasPasswordFor(const ServerUrl &url, const QString &user) const;

    // The user of the first line with a password for the URL's server and
    // database (any user), or an empty string.
    QString userFor(const ServerUrl &url) const;

    // Adds (or replaces) the line for `user` at the URL's server and
    // database; fails as Failure::File when the file cannot be read or
    // written. Other lines stay as they are.
    Result<> store(const ServerUrl &url, const QString &user, const QString &password);

    // Removes the lines for `user` at the URL's server and database, as
    // store() writes them (no '*' in them); every other line stays as it
    // is. True when a line was removed; fails as Failure::File when the file
    // cannot be read or written. A missing file has nothing to remove.
    Result<bool> forget(const ServerUrl &url, const QString &user);

private:
    // The file's lines, without the last empty ones; none for a missing
    // file.
    Result<QStringList> readLines() const;
    // Replaces the file with `lines`, through a file of mode 0600 renamed
    // over it.
    Result<> writeLines(const QStringList &lines);

    QString m_path;
};

} // namespace velmora::server

#pragma once

#include "serverresult.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlDatabase;

namespace velmora::server {

class ServerConnection;

// One player's login on a class server: `password` is empty when the login
// was there before (its password is not known and was left as it was).
struct RosterEntry
{
    QString player;
    QString login;
    QString password;
};

// The class's logins, managed with the owner's rights (CREATEROLE): every
// player has a login of its own in the players' group of the database
// (--init-server makes the group). Each operation runs in one transaction
// and can run again without changing anything more. Passwords are made
// from the system's cryptographic random source and reach the server only
// as SCRAM verifiers.
class ClassRoster
{
public:
    explicit ClassRoster(QSqlDatabase &database);

    // The players' names of a list: one a line, UTF-8, blank lines and
    // repeated names skipped. On failure, which line is wrong and why.
    static Result<QStringList> readNames(const QByteArray &file);

    // Why `name` cannot be a player's name (control characters, NUL, more
    // than 64 characters, empty), or an empty string when it can.
    static QString nameProblem(const QString &name);

    // The login made for a player's name: Latin letters (Greek ones
    // transliterated, accents dropped), lower case, spaces as "_", nothing
    // but letters, digits, "_", "-" and ".", at most 63 bytes.
    static QString loginFor(const QString &name);
    // A login taken by another name, numbered: "_n" after the base, which
    // is shortened first so that the whole stays within 63 bytes.
    static QString numberedLogin(const QString &base, int number);

    // A new password: 20 characters, letters and digits that cannot be
    // mistaken for one another.
    static QString newPassword();

    // The players' logins, made for those that lack one; the server keeps
    // which name owns which login, and the other commands find a login
    // through that, by the exact name.
    Result<std::vector<RosterEntry>> addPlayers(const QStringList &names);
    // A connection with the same login to another database of the server.
    using DatabaseOpener
            = std::function<Result<std::unique_ptr<ServerConnection>>(const QString &database)>;
    // Opens the other databases with the login and the server of `url`.
    static DatabaseOpener sameLoginElsewhere(const class ServerUrl &url);
    // Removes the player's login: true when it was removed, false when
    // there was none. Games already sent stay. What the login owns or was
    // granted in the server's other databases is dropped first, through
    // `openDatabase`; where that cannot be done, nothing is removed and
    // the failure names the database and what to run there.
    Result<bool> removePlayer(const QString &name, const DatabaseOpener &openDatabase = {});
    // A new password for the player's login.
    Result<RosterEntry> resetPassword(const QString &name);

    // The roster as CSV: player,login,password; names shown with their
    // invisible characters escaped, and no cell that a spreadsheet would
    // take for a formula.
    static QString csv(const std::vector<RosterEntry> &entries);

private:
    enum class Role { Missing, Player, Other };
    Role roleOf(const QString &login);
    Result<std::optional<QString>> recordedLogin(const QString &name);
    bool isClaimed(const QString &login);
    Result<> recordName(const QString &name, const QString &login);
    // The login of a player's name (or a login of that very name that is
    // not a player's); empty when there is none.
    Result<QString> findLogin(const QString &name);
    Result<QString> verifier(const QString &login, const QString &password);
    // The server's other databases where the login owns or was granted
    // something.
    Result<QStringList> otherDatabasesHolding(const QString &login);
    // Drops what the login owns or was granted in `database`, in the
    // transaction under way there.
    Result<> dropWhatIsHeld(QSqlDatabase &database, const QString &login);
    Result<> exec(const QString &statement);
    Error fail(const QString &message);
    QString quoted(const QString &identifier) const;

    QSqlDatabase &m_database;
    // The players' group, or why it could not be read.
    Result<QString> m_group;
};

} // namespace velmora::server

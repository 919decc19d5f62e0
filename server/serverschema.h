#pragma once

#include "serverresult.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QSqlDatabase;

namespace velmora::server {

// The tables on the shared server, in their own PostgreSQL schema. Players
// read them and write only through the function velmora.upload, which takes
// their login as the player; creating or changing the tables and the
// players' logins is the owner's work (--init-server, --add-players).
namespace schema {
inline constexpr int kVersion = 4;
inline const QString kName = QStringLiteral("velmora");
// Set on the players' group and on every player's login (PostgreSQL does not
// pass role settings on to members): nobody holds a lock, a statement or an
// open transaction for long, and a statement whose program has gone (a
// program closed while its upload waited) ends within a second rather than
// run on and take its place among the login's connections.
inline const std::pair<QString, QString> kPlayerSettings[] = {
        {QStringLiteral("lock_timeout"), QStringLiteral("5s")},
        {QStringLiteral("statement_timeout"), QStringLiteral("60s")},
        {QStringLiteral("idle_in_transaction_session_timeout"), QStringLiteral("60s")},
        {QStringLiteral("client_connection_check_interval"), QStringLiteral("1s")},
};
// Connections of one player's login at once: a running program holds at
// most two (the uploader's, which also reads the class for the statistics
// window, and one for a report asked for meanwhile); the sign-in check is
// over before the uploader starts.
inline constexpr int kPlayerConnections = 2;
} // namespace schema

// What a connection finds on the server.
enum class SchemaState {
    Ready, // the tables of this version are there
    Missing, // no tables: the server has not been set up
    Older, // set up by an older program: its owner runs --init-server again
    Newer, // set up by a newer program: this one does not write to it
    Denied, // this login may not read the tables
    Failed, // the question itself failed (connection lost, ...)
};

struct SchemaCheck
{
    SchemaState state = SchemaState::Failed;
    int version = 0;
    QString error; // driver's text when the check failed
};

// Looks at the server's schema version.
SchemaCheck checkServerSchema(QSqlDatabase &database);

// Creates the schema, its tables, the upload function, the players' group
// with its rights and the version if missing, in one transaction; running
// it again changes nothing, and it takes a server of an older version to
// this one. Refuses a server whose schema is newer. A server at this
// version is left untouched (no lock taken); otherwise a table held by a
// session is waited for a few seconds, then the failure names who holds it. Needs the rights of the
// tables' owner, with CREATEROLE.
Result<> initServerSchema(QSqlDatabase &database);

// A note for the owner when the players can make large objects in this
// database (the owner is not a superuser, who alone can stop it); empty
// when they cannot.
QString largeObjectsNote(QSqlDatabase &database);

// The name of the players' group role of the connected database:
// "<database>_players".
Result<QString> playersGroup(QSqlDatabase &database);
// Whether the connection's login is a member of the players' group (the
// teacher's own login is not); false also where there is no such group.
Result<bool> isClassPlayer(QSqlDatabase &database);

// A name as one quoted SQL identifier.
QString quoteIdentifier(const QString &identifier);

// ALTER ROLE statements giving a player's role (already quoted) the
// players' time limits and connection limit.
QStringList playerSettingStatements(const QString &quotedRole);

} // namespace velmora::server

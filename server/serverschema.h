#pragma once

#include <QString>

class QSqlDatabase;

namespace velmora::server {

// The tables on the shared server, in their own PostgreSQL schema. Players
// only insert and read; creating or changing the tables is the owner's
// work (--init-server).
namespace schema {
inline constexpr int kVersion = 1;
inline const QString kName = QStringLiteral("velmora");
} // namespace schema

// What a connection finds on the server.
enum class SchemaState {
    Ready, // the tables of this version are there
    Missing, // no tables: the server has not been set up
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

// Creates the schema, its tables, indexes and version if missing, in one
// transaction; running it again changes nothing. Refuses a server whose
// schema is newer. Returns an empty string or the error.
QString initServerSchema(QSqlDatabase &database);

} // namespace velmora::server

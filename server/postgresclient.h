#pragma once

#include "serverresult.h"

#include <QString>

#include <libpq-fe.h>

namespace velmora::server {

// The few calls of PostgreSQL's client library that go past Qt SQL, taken
// from the library when first asked for. The program does not link libpq:
// the PostgreSQL driver of Qt SQL loads it with the first connection to a
// server, so that a program that never connects never loads it and the
// libraries it brings in turn.
struct PostgresClient
{
    char *(*encryptPasswordConn)(PGconn *connection, const char *password, const char *user,
                                 const char *algorithm)
            = nullptr;
    char *(*errorMessage)(const PGconn *connection) = nullptr;
    void (*freemem)(void *pointer) = nullptr;
    int (*socket)(const PGconn *connection) = nullptr;

    // The calls, or why the library or one of them cannot be found.
    static Result<const PostgresClient *> get();
};

} // namespace velmora::server

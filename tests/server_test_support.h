#pragma once

// What the tests of the shared server share: server addresses that must
// parse, and the players' role made by the README's own script.
#include "postgrescluster.h"
#include "serverurl.h"

#include <QString>
#include <QStringList>

namespace velmora::testing {

// The address in `text`; a test's own address that does not parse ends the run.
inline server::ServerUrl urlOf(const QString &text)
{
    QString error;
    const auto url = server::ServerUrl::parse(text, &error);
    if (!url)
        qFatal("%s", qPrintable(error));
    return *url;
}

// Runs docs/server-players.sql on `database`, as a teacher would, giving
// the players' role `password`.
inline bool createPlayersRole(PostgresCluster &cluster, const QString &database,
                              const QString &password)
{
    return cluster.psql(database, {}, nullptr,
                        {QStringLiteral("-v"), QStringLiteral("player_password=") + password,
                         QStringLiteral("-f"),
                         QStringLiteral(VELMORA_SOURCE_DIR "/docs/server-players.sql")});
}

} // namespace velmora::testing

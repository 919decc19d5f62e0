#pragma once

// What the tests of the shared server share: server addresses that must
// parse, and the players' logins made as the teacher's command makes them.
#include "classroster.h"
#include "postgrescluster.h"
#include "serverconnection.h"
#include "serverurl.h"
#include "velmora/texts.h"

#include <QString>
#include <QStringList>

namespace velmora::testing {

// The address in `text`; a test's own address that does not parse ends the run.
inline server::ServerUrl urlOf(const QString &text)
{
    const auto url = server::ServerUrl::parse(text);
    if (!url)
        qFatal("%s", qPrintable(url.message()));
    return *url;
}

// The letter at `position` of built-in text `textIndex`: what the server
// takes for a guess there.
inline QString textLetter(int textIndex, int position)
{
    const std::u32string text = fullText(textIndex);
    return QString::fromStdU32String(text.substr(std::size_t(position), 1));
}

// Makes a login for each of `logins` in the players' group of `database`
// with the program's own roster code, as the teacher's --add-players does
// (the server must be set up), then gives each the password `password` so
// that a test knows it.
inline bool createPlayers(PostgresCluster &cluster, const QString &database,
                          const QStringList &logins, const QString &password)
{
    server::ServerConnection admin(urlOf(cluster.socketUrl(PostgresCluster::kAdmin, database)));
    if (const server::Result<> loggedIn = admin.openWithoutCheck(); !loggedIn) {
        qWarning("%s", qPrintable(loggedIn.message()));
        return false;
    }
    server::ClassRoster roster(admin.database());
    const auto entries = roster.addPlayers(logins);
    if (!entries) {
        qWarning("%s", qPrintable(entries.message()));
        return false;
    }
    for (const server::RosterEntry &entry : *entries) {
        // The tests log in with the names they gave (a Greek one too): a
        // login made of Latin letters is renamed to it.
        if (entry.login != entry.player
            && !cluster.psql(database,
                             QStringLiteral("ALTER ROLE \"%1\" RENAME TO \"%2\";"
                                            " UPDATE velmora.players SET login = '%2'"
                                            " WHERE name = '%2'")
                                     .arg(entry.login, entry.player)))
            return false;
        if (!cluster.psql(
                    database,
                    QStringLiteral("ALTER ROLE \"%1\" PASSWORD '%2'").arg(entry.player, password)))
            return false;
    }
    return true;
}

} // namespace velmora::testing

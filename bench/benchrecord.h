#pragma once

// The large record the statistics benchmarks read: `games` games of
// `letters` letters each, whose presses follow a fixed generator (mostly
// first tries, a long tail), written in one transaction and then finished
// as in play, which stores each game's counts with its outcome.
#include "store.h"
#include "velmora/statistics.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

namespace velmora::bench {

inline void fillBenchRecord(const char *benchName, const QString &path, int games, int letters)
{
    {
        store::Store record(path);
        if (const auto opened = record.open(); !opened)
            qFatal("%s: %s", benchName, qPrintable(opened.message()));
    }
    {
        QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("BEGIN"));
        QSqlQuery game(db), guess(db);
        // As the program records them: the text's key with every game.
        game.prepare(
                QStringLiteral("INSERT INTO games (id, uuid, player, started, text_index, "
                               "outcome, passage) VALUES (?, ?, 'bench', ?, ?, 'playing', ?)"));
        guess.prepare(QStringLiteral("INSERT INTO guesses VALUES (?, ?, 'Α', ?)"));
        Xoshiro256 random(7);
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        for (int g = 1; g <= games; ++g) {
            game.bindValue(0, g);
            game.bindValue(1, QUuid::createUuid().toString(QUuid::WithoutBraces));
            game.bindValue(2, start.addSecs(g * 600).toString(Qt::ISODateWithMs));
            game.bindValue(3, g % 3);
            game.bindValue(4, store::builtInTextKey(g % 3));
            game.exec();
            for (int p = 0; p < letters; ++p) {
                int presses = 1;
                while (presses < 25 && random.below(100) < 45)
                    ++presses;
                guess.bindValue(0, g);
                guess.bindValue(1, p);
                guess.bindValue(2, presses);
                guess.exec();
            }
        }
        query.exec(QStringLiteral("COMMIT"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    // Each game ends as in play, which stores its counts with its outcome.
    store::Store record(path);
    (void)record.open();
    const auto counts = record.gameCounts();
    for (const store::GameCounts &g : *counts)
        (void)record.setOutcome(g.game, store::Outcome::Finished);
}

} // namespace velmora::bench

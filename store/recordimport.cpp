/*
 * Takes games from another record, or from an exported CSV, into the one record behind m_target,
 * and refuses a game that does not agree with its text. importFile() tells the kinds of file
 * apart; importRecord() and importCsv() gather ordinary games that pass gameProblem(), and write()
 * hands them to the target in one call. Betting games follow by importBets(), with a check of
 * their own. A CSV game on a passage finds its text in m_texts, so readTexts() has to run before
 * importFile() where only a passages file holds that text. Counts, refusals and errors collect in
 * one FileImport per file.
 */
#include "recordimport.h"
#include "csv.h"
#include "displayname.h"

#include "velmora/alphabet.h"
#include "velmora/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <set>
#include <unordered_map>

namespace velmora::store {

namespace {

constexpr qsizetype kShown = 40; // characters of a field quoted in a message

// A field of the file as a message may show it.
QString shown(const QString &field)
{
    // A field of 40 UTF-16 units is quoted whole; one of 41 loses its last unit and gains the
    // three dots. The size test also keeps first() within the string, as it may not be asked for
    // more than there is.
    const QString cut = field.size() > kShown ? field.first(kShown) + QStringLiteral("...") : field;
    return u'"' + displayName(cut) + u'"';
}

bool validOutcome(const QString &outcome)
{
    // "playing" is accepted here because a game without an end carries it as its outcome. The end
    // column of a CSV leaves the field empty instead, so importCsv() turns the word itself away
    // there.
    return outcome == QStringLiteral("playing") || outcome == QStringLiteral("finished")
           || outcome == QStringLiteral("reset") || outcome == QStringLiteral("closed");
}

// The columns of the export, by name.
enum Column { kGame, kPlayer, kStarted, kText, kPassage, kPosition, kLetter, kAttempts, kEnded };

// A game being read from a CSV, with the line of each of its rows.
struct PendingGame
{
    // Filled from the game's first row; later rows only add guesses to it.
    RecordedGame game;
    QString textField; // as the first row gave them, to compare the others with
    QString ended;
    qint64 firstLine = 0;
    // Runs parallel to game.guesses, one line for each guess. While it is empty no row has been
    // accepted yet, and importCsv() takes the next one as the game's first.
    std::vector<qint64> lines;
    // Set by the first bad row. Later rows of the game are then skipped, and the game is counted
    // as refused once the whole file is read.
    bool refused = false;
};

} // namespace

RecordImport::RecordImport(Store &target) : m_target(target) { }

bool RecordImport::looksLikeRecord(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened counts as no record, so importFile() goes on to open it as a
    // CSV and reports the reason there.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The length is given because the sixteenth byte is a NUL: without it QByteArray would stop at
    // 15 bytes and never equal the 16 read. A shorter file yields fewer bytes and compares
    // unequal.
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool RecordImport::loadTargetTexts(FileImport &result)
{
    // The target is asked once per RecordImport. Texts that arrive later with an imported record
    // are put into m_texts by importRecord(), so the map keeps up without another read.
    if (m_targetTextsRead)
        return true;
    // emplace() leaves a key that is present alone, so running this again after a failed read of
    // the target changes nothing.
    for (int index = 0; index < kTextCount; ++index)
        m_texts.emplace(builtInTextKey(index), fullText(index));
    const auto texts = m_target.playedTexts();
    if (!texts) {
        result.error = texts.message();
        result.writeFailure = texts.failure();
        return false;
    }
    m_texts.insert(texts->begin(), texts->end());
    // Set only after the target's texts were read, so that a failure is tried again with the next
    // file.
    m_targetTextsRead = true;
    return true;
}

void RecordImport::readTexts(const QStringList &files)
{
    for (const QString &path : files) {
        // Files that are records, cannot be opened or have another header are passed over in
        // silence; importFile() is where they are reported.
        if (looksLikeRecord(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        CsvReader reader(file.readAll());
        CsvRow row;
        if (!reader.next(row) || row.fields != passageCsvColumns())
            continue;
        while (reader.next(row)) {
            if (row.fields.size() != 3)
                continue;
            const std::u32string text = row.fields[2].toStdU32String();
            // The key is computed again from the text, so a row whose text was altered cannot
            // supply a text under the old key. importCsv() makes the same test and reports such a
            // row.
            if (textKey(text) != row.fields[0])
                continue;
            m_texts.emplace(row.fields[0], text);
            // An empty source is not stored; a game on that text then keeps the passageSet it was
            // created with.
            if (!row.fields[1].isEmpty())
                m_sources.emplace(row.fields[0], row.fields[1]);
        }
    }
}

FileImport RecordImport::importFile(const QString &path,
                                    const std::function<void(qint64)> &progress)
{
    FileImport result;
    result.file = path;
    const QString name = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        result.error = QStringLiteral("%1 does not exist").arg(name);
        return result;
    }
    if (!info.isFile()) {
        result.error = QStringLiteral("%1 is not a file").arg(name);
        return result;
    }
    // Canonical paths resolve links and relative parts, so the target is recognised under another
    // spelling of its path. The file is known to exist by now, so its canonical path is not empty
    // and cannot match that of a missing target.
    if (info.canonicalFilePath() == QFileInfo(m_target.path()).canonicalFilePath()) {
        result.error = QStringLiteral("%1 is the record being imported into").arg(name);
        return result;
    }
    // Comes before the kinds are told apart, since importCsv() looks texts up in m_texts and a
    // target that cannot be read ends the import anyway.
    if (!loadTargetTexts(result))
        return result;
    if (looksLikeRecord(path)) {
        result.kind = FileImport::Kind::Record;
        importRecord(path, result, progress);
        return result;
    }
    QFile file(path);
    // open() does not clear errno, so a value left by an earlier call would otherwise be reported
    // as the reason. If it is still 0 after a failure, Qt's own message is used.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("%1 cannot be read: %2")
                               .arg(name, errno ? systemErrorText(errno) : file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns the bytes it got even when reading fails, so without this test a cut-off
    // file would be imported as if it were whole.
    if (file.error() != QFile::NoError) {
        result.error = QStringLiteral("%1 cannot be read: %2").arg(name, file.errorString());
        return result;
    }
    importCsv(bytes, result, progress);
    return result;
}

void RecordImport::importRecord(const QString &path, FileImport &result,
                                const std::function<void(qint64)> &progress)
{
    std::vector<RecordedGame> games;
    std::vector<qint64> lines;
    {
        Store source(path, {Store::Mode::ReadOnly, 5000});
        if (const auto opened = source.open(); !opened) {
            result.error = opened.message();
            return;
        }
        qint64 seen = 0;
        // Games are only collected here and written after the whole source was read, so a source
        // that fails half-way adds nothing to the target.
        const auto read = source.forEachGame([&](const RecordedGame &game) {
            // The counter moves only when there is a callback. It includes games that are then
            // refused, and calls come at 100, 200 and so on.
            if (progress && ++seen % 100 == 0)
                progress(seen);
            if (const QString problem = gameProblem(game); !problem.isEmpty()) {
                ++result.refused;
                result.refusals.push_back(
                        {0, QStringLiteral("game %1: %2")
                                    .arg(game.start.id.toString(QUuid::WithoutBraces), problem)});
                return;
            }
            games.push_back(game);
            // Keeps lines as long as games, which write() relies on; a game of a record has no
            // line, hence 0.
            lines.push_back(0);
        });
        if (!read) {
            result.error = read.message();
            // The failed read makes the error speak for the whole file, so the refusals found up
            // to then are dropped with their count.
            result.refused = 0;
            result.refusals.clear();
            return;
        }
        // Lets a CSV imported later find the passages this record brought. These games have passed
        // gameProblem(), so each text is known to match its key. Built-in texts are in the map
        // already.
        for (const RecordedGame &game : games) {
            if (game.start.textIndex < 0)
                m_texts.emplace(game.passage, game.start.text);
        }
        write(games, lines, result);
        // The source must still be open here, as the bets are read from it; after a failed write
        // they are not tried.
        if (result.error.isEmpty())
            importBets(source, result);
    }
}

void RecordImport::importBets(Store &source, FileImport &result)
{
    const auto texts = source.playedTexts();
    if (!texts) {
        result.error = texts.message();
        return;
    }
    std::vector<RecordedBetGame> games;
    std::map<QUuid, std::size_t> index;
    std::set<QUuid> refused;
    const auto read = source.forEachBet([&](const BetRow &bet) {
        // games.size() is the place a new game is about to take, so the map holds indices into
        // games. If the id is known, nothing is inserted and at points to the earlier entry.
        auto [at, added] = index.try_emplace(bet.game, games.size());
        if (added) {
            RecordedBetGame &game = games.emplace_back();
            game.start.id = bet.game;
            game.start.player = bet.player;
            game.start.started = bet.started;
            game.start.textIndex = bet.textIndex;
            game.start.passageSet = bet.passageSet;
            game.passage = bet.passage;
            game.outcome = bet.ended;
            // The range test keeps fullText() within the built-in texts. Any other index falls
            // back on the source's texts by key; if that finds nothing the text stays empty, and
            // the check below refuses the game.
            if (bet.textIndex >= 0 && bet.textIndex < kTextCount)
                game.start.text = fullText(bet.textIndex);
            else if (const auto text = texts->find(bet.passage); text != texts->end())
                game.start.text = text->second;
        }
        // Fetched by index for each bet, since growing the vector may move its elements and leave
        // an older reference dangling.
        RecordedBetGame &game = games[at->second];
        // Each bet is on its text's letter at its position.
        const std::u32string &text = game.start.text;
        const auto position = static_cast<std::size_t>(bet.position);
        // The last character of a text takes no bet: with a text of 5 characters, position 3
        // passes (4 < 5) and position 4 is refused (5 >= 5). The tests go from left to right, so
        // text[position] is read only once the position is known to be inside.
        if (bet.position < 0 || position + 1 >= text.size() || bet.letter.size() != 1
            || text[position] != bet.letter.at(0).unicode())
            refused.insert(bet.game);
        game.bets.push_back(bet);
    });
    if (!read) {
        result.error = read.message();
        return;
    }
    // One bad bet refuses its whole betting game, as the set holds game ids; the others still go
    // in.
    std::vector<RecordedBetGame> sound;
    for (RecordedBetGame &game : games) {
        if (refused.contains(game.start.id)) {
            ++result.refused;
            result.refusals.push_back(
                    {0, QStringLiteral("betting game %1: a bet is not on its text's letter")
                                .arg(game.start.id.toString(QUuid::WithoutBraces))});
            continue;
        }
        sound.push_back(std::move(game));
    }
    if (sound.empty())
        return;
    const auto added = m_target.importBetGames(sound);
    if (!added) {
        result.error = added.message();
        result.writeFailure = added.failure();
        return;
    }
    result.betGames = *added;
}

void RecordImport::importCsv(const QByteArray &bytes, FileImport &result,
                             const std::function<void(qint64)> &progress)
{
    const QString name = QDir::toNativeSeparators(result.file);
    CsvReader reader(bytes);
    CsvRow row;
    const bool headed = reader.next(row);
    const QStringList header = row.fields;
    const bool withEnded = headed && header == csvColumns();
    // Only checks and counts the texts. Storing them in m_texts is the work of readTexts(), which
    // skips the same rows.
    if (headed && header == passageCsvColumns()) {
        result.kind = FileImport::Kind::Passages;
        while (reader.next(row)) {
            if (row.fields.size() != 3) {
                result.refusals.push_back(
                        {row.line, QStringLiteral("%1 fields where the header has 3")
                                           .arg(row.fields.size())});
                continue;
            }
            const std::u32string text = row.fields[2].toStdU32String();
            if (textKey(text) != row.fields[0]) {
                result.refusals.push_back(
                        {row.line, QStringLiteral("the text does not match its key %1")
                                           .arg(shown(row.fields[0]))});
                continue;
            }
            ++result.texts;
        }
        // A passages file that breaks off is reported as a refusal and not as an error: the texts
        // before that point stand on their own and stay counted.
        if (!reader.error().isEmpty())
            result.refusals.push_back({reader.errorLine(), reader.error()});
        return;
    }
    if (!headed || (!withEnded && header != csvColumnsWithoutEnded())) {
        result.error = reader.error().isEmpty()
                               ? QStringLiteral("%1 is neither a Velmora record nor a CSV written "
                                                "by --export or --export-passages (its first line "
                                                "is not their header)")
                                         .arg(name)
                               : QStringLiteral("%1 cannot be read as CSV: line %2: %3")
                                         .arg(name)
                                         .arg(reader.errorLine())
                                         .arg(reader.error());
        return;
    }
    result.kind = FileImport::Kind::Games;

    std::vector<PendingGame> pending;
    std::unordered_map<QString, std::size_t> byId;
    qint64 rows = 0;
    while (reader.next(row)) {
        // The number passed on here counts rows, not games, and only every 10000th row calls.
        if (progress && ++rows % 10000 == 0)
            progress(rows);
        const QStringList &f = row.fields;
        // value() gives an empty string for a row without fields, where operator[] would be out of
        // range; the number of fields is tested further down. An empty id then makes a null uuid.
        const QString id = f.value(kGame);
        const QUuid uuid = QUuid::fromString(id);
        // Stays null when the id cannot be read. Such a row is refused by itself, as there is no
        // game to mark.
        PendingGame *game = nullptr;
        if (!uuid.isNull()) {
            auto [at, added] = byId.emplace(id, pending.size());
            if (added) {
                pending.emplace_back();
                pending.back().firstLine = row.line;
            }
            // Taken after a possible emplace_back() and used for this row only, because the vector
            // may move its games when it grows.
            game = &pending[at->second];
        }
        // Refusing a row refuses its whole game, so a game never goes in with some of its rows
        // left out.
        const auto refuse = [&](const QString &reason) {
            result.refusals.push_back({row.line, reason});
            if (game)
                game->refused = true;
        };
        if (game && game->refused)
            continue; // the rest of a game refused is not looked at
        // Has to come before the fields are taken with f[...], which needs every index to exist.
        if (f.size() != header.size()) {
            refuse(QStringLiteral("%1 fields where the header has %2")
                           .arg(f.size())
                           .arg(header.size()));
            continue;
        }
        if (!game) {
            refuse(QStringLiteral("%1 is not a game's id").arg(shown(id)));
            continue;
        }
        bool positionOk = false, attemptsOk = false;
        const int position = f[kPosition].toInt(&positionOk);
        const int attempts = f[kAttempts].toInt(&attemptsOk);
        // A file without the end column reads as if each end were empty, which makes its games
        // "playing".
        const QString ended = withEnded ? f[kEnded] : QString();
        if (!positionOk || position < 0) {
            refuse(QStringLiteral("the position %1 is not a number from 0")
                           .arg(shown(f[kPosition])));
            continue;
        }
        if (!attemptsOk) {
            refuse(QStringLiteral("the attempts %1 are not a number").arg(shown(f[kAttempts])));
            continue;
        }
        if (!ended.isEmpty() && (!validOutcome(ended) || ended == QStringLiteral("playing"))) {
            refuse(QStringLiteral("the end %1 is none of finished, reset, closed or empty")
                           .arg(shown(ended)));
            continue;
        }
        RecordedGame &g = game->game;
        if (game->lines.empty()) {
            g.start.id = uuid;
            g.start.player = f[kPlayer];
            // The first row sets what all rows of the game must share. If one of its fields is bad
            // the game is refused at once, so no later row is compared with half-filled values.
            g.start.started = QDateTime::fromString(f[kStarted], Qt::ISODateWithMs);
            if (f[kStarted].isEmpty() || !g.start.started.isValid()) {
                refuse(QStringLiteral("the start %1 is not a date and time")
                               .arg(shown(f[kStarted])));
                continue;
            }
            game->textField = f[kText];
            g.passage = f[kPassage];
            game->ended = ended;
            g.outcome = ended.isEmpty() ? QStringLiteral("playing") : ended;
            bool textOk = true;
            // An empty field means a passage and becomes -1. A written "-1" also parses to -1, but
            // the next line refuses it, since a field that is not empty must give 0 or more.
            g.start.textIndex = f[kText].isEmpty() ? -1 : f[kText].toInt(&textOk);
            textOk = textOk && (f[kText].isEmpty() || g.start.textIndex >= 0);
            if (!textOk || g.start.textIndex < -1 || g.start.textIndex >= kTextCount) {
                refuse(QStringLiteral("the text %1 is not a built-in text (0 to %2, or empty)")
                               .arg(shown(f[kText]))
                               .arg(kTextCount - 1));
                continue;
            }
            // The key is checked even though the index already names the text, so a row whose
            // index and key disagree is refused.
            if (g.start.textIndex >= 0 && g.passage != builtInTextKey(g.start.textIndex)) {
                refuse(QStringLiteral("the text does not match its key %1").arg(shown(g.passage)));
                continue;
            }
            if (g.start.textIndex >= 0) {
                g.start.text = fullText(g.start.textIndex);
            } else if (const auto text = m_texts.find(g.passage); text != m_texts.end()) {
                g.start.text = text->second;
                if (const auto source = m_sources.find(g.passage); source != m_sources.end())
                    g.start.passageSet = source->second;
            } else {
                refuse(QStringLiteral("the text of passage %1 is neither in the record nor in "
                                      "a passages file given with it (--export-passages "
                                      "writes one)")
                               .arg(shown(g.passage)));
                continue;
            }
        } else {
            QString differs;
            // Only the first difference found is reported, in the order player, start, text, end.
            // The start is compared as a string first and then as a moment, so 12:00+02:00 agrees
            // with 10:00Z on the same day. The text field is compared as written, so "3" and "03"
            // differ.
            if (f[kPlayer] != g.start.player)
                differs = QStringLiteral("player");
            else if (f[kStarted] != g.start.started.toUTC().toString(Qt::ISODateWithMs)
                     && QDateTime::fromString(f[kStarted], Qt::ISODateWithMs) != g.start.started)
                differs = QStringLiteral("start");
            else if (f[kText] != game->textField || f[kPassage] != g.passage)
                differs = QStringLiteral("text");
            else if (ended != game->ended)
                differs = QStringLiteral("end");
            if (!differs.isEmpty()) {
                refuse(QStringLiteral("the %1 differs from the game's first row (line %2)")
                               .arg(differs)
                               .arg(game->firstLine));
                continue;
            }
        }
        // The letter and the range of attempts are left to gameProblem(), which needs the whole
        // game. The two push_back() calls belong together, or guesses and lines fall out of step.
        g.guesses.push_back({position, f[kLetter], attempts});
        game->lines.push_back(row.line);
    }
    if (!reader.error().isEmpty()) {
        // Where a row could not be read, the game it belongs to is unknown:
        // nothing of the file is taken rather than half a game.
        result.error = QStringLiteral("%1 cannot be read past line %2 (%3); nothing of it was "
                                      "taken")
                               .arg(name)
                               .arg(reader.errorLine())
                               .arg(reader.error());
        result.refusals.clear();
        return;
    }

    std::vector<RecordedGame> games;
    std::vector<qint64> lines;
    for (PendingGame &game : pending) {
        if (game.refused) {
            ++result.refused;
            continue;
        }
        // Rows in the order of their positions, each keeping its line.
        std::vector<std::size_t> order(game.lines.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return game.game.guesses[a].position < game.game.guesses[b].position;
        });
        std::vector<RecordedGuess> guesses;
        std::vector<qint64> guessLines;
        for (std::size_t i : order) {
            guesses.push_back(game.game.guesses[i]);
            guessLines.push_back(game.lines[i]);
        }
        game.game.guesses = std::move(guesses);
        qint64 bad = -1;
        if (const QString problem = gameProblem(game.game, &bad); !problem.isEmpty()) {
            ++result.refused;
            result.refusals.push_back(
                    {bad >= 0 ? guessLines[static_cast<std::size_t>(bad)] : game.firstLine,
                     problem});
            continue;
        }
        games.push_back(std::move(game.game));
        lines.push_back(game.firstLine);
    }
    // Problems of whole games were added after those of single rows, so the list is not in line
    // order until now.
    std::sort(result.refusals.begin(), result.refusals.end(),
              [](const FileImport::Refusal &a, const FileImport::Refusal &b) {
                  return a.line < b.line;
              });
    write(games, lines, result);
}

QString RecordImport::gameProblem(const RecordedGame &game, qint64 *badGuess) const
{
    if (game.start.id.isNull())
        return QStringLiteral("no game id");
    if (game.start.player.isEmpty())
        return QStringLiteral("no player");
    if (!game.start.started.isValid())
        return QStringLiteral("no valid start");
    if (!validOutcome(game.outcome))
        return QStringLiteral("the end %1 is not one the program writes").arg(shown(game.outcome));
    const std::u32string &text = game.start.text;
    // Has to precede the key check, which passes the index to builtInTextKey().
    if (game.start.textIndex >= kTextCount)
        return QStringLiteral("text %1 is not a built-in text").arg(game.start.textIndex);
    if (text.empty() || textKey(text) != game.passage
        || (game.start.textIndex >= 0 && game.passage != builtInTextKey(game.start.textIndex)))
        return QStringLiteral("the text does not match its key %1").arg(shown(game.passage));
    for (std::size_t i = 0; i < game.guesses.size(); ++i) {
        const RecordedGuess &guess = game.guesses[i];
        // Set before the tests, so whichever of them returns, the caller knows the guess. The
        // returns above the loop leave the caller's value untouched, which is why importCsv()
        // starts it at -1.
        if (badGuess)
            *badGuess = static_cast<qint64>(i);
        // A full stop is not guessed: on the text "abc." positions 0 to 2 pass, while 3 and 4 are
        // refused alike. This also guards the later reads of text at this position.
        if (guess.position < 0 || static_cast<std::size_t>(guess.position) >= text.size()
            || text[static_cast<std::size_t>(guess.position)] == U'.')
            return QStringLiteral("position %1 is past its text").arg(guess.position);
        // Guesses must run 0, 1, 2 without a gap, already in order. Positions 0, 1, 1 fail at i =
        // 2, where 1 < 2 means a repeat; 0, 2 fail at i = 1, where 2 > 1 means that 1 is missing.
        // A game may stop early or have no guesses at all.
        if (guess.position != static_cast<int>(i))
            return guess.position < static_cast<int>(i)
                           ? QStringLiteral("position %1 comes twice").arg(guess.position)
                           : QStringLiteral("position %1 is missing").arg(i);
        if (guess.attempts < 1 || guess.attempts > static_cast<int>(kAlphabetSize))
            return QStringLiteral("%1 attempts, outside 1..%2")
                    .arg(guess.attempts)
                    .arg(kAlphabetSize);
        // Converted to code points, so that a letter written as two UTF-16 units still counts as
        // one.
        const QList<uint> letter = guess.letter.toUcs4();
        if (letter.size() != 1 || !letterIndex(static_cast<char32_t>(letter[0])))
            return QStringLiteral("the letter %1 is not one of the keyboard's")
                    .arg(shown(guess.letter));
        if (text[static_cast<std::size_t>(guess.position)] != static_cast<char32_t>(letter[0]))
            return QStringLiteral("the letter %1 at position %2 is not the text's")
                    .arg(shown(guess.letter))
                    .arg(guess.position);
    }
    // The loop leaves the last index behind, so a game without a problem needs this reset.
    if (badGuess)
        *badGuess = -1;
    return {};
}

void RecordImport::write(std::vector<RecordedGame> &games, std::vector<qint64> &lines,
                         FileImport &result)
{
    std::vector<QString> why;
    const auto written = m_target.importGames(games, &why);
    // Returns before anything is counted, so a failed write reports no game as added.
    if (!written) {
        result.error = written.message();
        result.writeFailure = written.failure();
        return;
    }
    for (std::size_t i = 0; i < games.size(); ++i) {
        // Verdicts and reasons are matched to the games by index; games and lines must therefore
        // keep the same order and length.
        switch ((*written)[i]) {
        case ImportVerdict::Added:
            ++result.added;
            result.guesses += static_cast<qint64>(games[i].guesses.size());
            break;
        case ImportVerdict::AlreadyThere:
            ++result.alreadyThere;
            break;
        case ImportVerdict::Different:
            ++result.refused;
            result.refusals.push_back(
                    {lines[i],
                     QStringLiteral("game %1: %2")
                             .arg(games[i].start.id.toString(QUuid::WithoutBraces), why[i])});
            break;
        }
    }
    // Refusals of the target come after those sorted earlier, so the list is sorted once more. For
    // a record all lines are 0, and the stable sort keeps the order in which they were found.
    std::stable_sort(result.refusals.begin(), result.refusals.end(),
                     [](const FileImport::Refusal &a, const FileImport::Refusal &b) {
                         return a.line < b.line;
                     });
}

} // namespace velmora::store

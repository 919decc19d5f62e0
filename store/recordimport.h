#pragma once

#include "store.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmora::store {

// What one file gave to an import.
struct FileImport
{
    enum class Kind {
        Unknown, // neither a record nor a CSV of the program's: refused
        Record, // another record of play
        Games, // a CSV written by --export
        Passages, // a CSV written by --export-passages: the texts of passages
    };
    // A game or a line that was not taken, and why; line 0 for a game of a
    // record, which is named in the reason.
    struct Refusal
    {
        qint64 line = 0;
        QString reason;
    };

    QString file;
    Kind kind = Kind::Unknown;
    int added = 0; // games added to the record
    int alreadyThere = 0; // games the record held already, with the same rows
    int refused = 0; // games not taken
    qint64 guesses = 0; // guesses added
    int betGames = 0; // betting games added
    int texts = 0; // texts read from a passages file
    std::vector<Refusal> refusals;
    // Why nothing of the file was taken: it could not be read, or the
    // record could not be written (then the record is as it was before).
    QString error;
    Failure writeFailure = Failure::None; // the record's, when it could not be written

    bool complete() const { return error.isEmpty() && refusals.empty(); }
};

// Adds the games of other records, and of the CSVs the program writes, to
// one record. Each file is read whole and checked, then its games are
// written in one transaction: a failure part-way leaves the record as it
// was before that file. A source is only read: a record through a
// connection that cannot write, as --report reads one.
class RecordImport
{
public:
    // `target` is the record written, opened read-write.
    explicit RecordImport(Store &target);

    // Reads the texts of every passages file among `files`, so that a games
    // file finds the texts of its passages whatever the order the files
    // come in. Files that are not passages files are left for importFile().
    void readTexts(const QStringList &files);

    // Imports one file. `progress` is called now and then with the games
    // read so far.
    FileImport importFile(const QString &path,
                          const std::function<void(qint64 games)> &progress = {});

    // Whether the file starts as an SQLite database does.
    static bool looksLikeRecord(const QString &path);

private:
    // The texts known by key: the built-in texts, the record's, those of
    // passages files and of records imported.
    bool loadTargetTexts(FileImport &result);
    void importRecord(const QString &path, FileImport &result,
                      const std::function<void(qint64)> &progress);
    void importCsv(const QByteArray &bytes, FileImport &result,
                   const std::function<void(qint64)> &progress);
    // Adds the betting games of the record at `path` that the target lacks.
    void importBets(Store &source, FileImport &result);
    void write(std::vector<RecordedGame> &games, std::vector<qint64> &lines, FileImport &result);
    // What is wrong with a game, checked against its text; empty when
    // nothing is.
    QString gameProblem(const RecordedGame &game, qint64 *badGuess = nullptr) const;

    Store &m_target;
    bool m_targetTextsRead = false;
    std::map<QString, std::u32string> m_texts;
    std::map<QString, QString> m_sources; // the passage file of a text, by its key
};

} // namespace velmora::store

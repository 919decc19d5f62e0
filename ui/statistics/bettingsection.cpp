/*
 * Fills a grid of labels with the figures of the recorded bets, in stages on different threads. A
 * refresh asks the recorder, on whose thread the bets are grouped and written out as texts; the
 * closure handed back shows those texts and, when there is a trainer and there are bets, starts a
 * job on the background pool that scores the texts and writes the rows out again with the
 * machine's bits. Only plain texts travel between the stages, and labels are touched in show()
 * alone. Two flags keep one read running at a time and merge the requests that arrive meanwhile
 * into one more read.
 */
#include "bettingsection.h"
#include "backgroundpool.h"
#include "bettingrecord.h"
#include "figuretext.h"
#include "modeltrainer.h"
#include "recorder.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::ui {

namespace {

// The suffix closes an object name: row key "All" and suffix "Estimate" give "bettingAllEstimate",
// the name figure() looks up.
struct Column
{
    const char *suffix;
    const char16_t *heading;
};

// The order here is the order of the values in rowTexts(), as show() pairs the two by index; a
// column added or moved must change in both places and in kColumnCount.
constexpr Column kColumns[BettingSection::kColumnCount] = {
        {"Games", u"Παιχνίδια"},
        {"Letters", u"Γράμματα"},
        {"Estimate", u"Στοιχήματα (bit/γράμμα)"},
        {"Interval", u"Διάστημα 95%"},
        {"PeopleUpper", u"Άνθρωποι U"},
        {"PeopleLower", u"Άνθρωποι L"},
        {"Machine", u"Μηχανή (bit/γράμμα)"},
};

// The rows' names in the figures' object names, and as shown.
QString rowKey(std::size_t index)
{
    // Past the four fixed keys the count starts again from zero: index 4 gives "Set0", index 5
    // "Set1".
    static const char *const kKeys[] = {"All", "Text0", "Text1", "Text2"};
    return index < std::size(kKeys) ? QString::fromLatin1(kKeys[index])
                                    : QStringLiteral("Set%1").arg(index - std::size(kKeys));
}

QString rowName(const store::BettingRow &row, std::size_t index)
{
    // The first four rows are named by position, so this relies on the order in which
    // bettingRows() gives them; from the fifth on, a row brings its own name.
    static const char16_t *const kNames[]
            = {u"Όλα τα κείμενα", u"Κείμενο 0", u"Κείμενο 1", u"Κείμενο 2"};
    return index < std::size(kNames) ? QString::fromUtf16(kNames[index]) : row.name;
}

} // namespace

// A row of the table as shown: its name and a text a column.
struct BettingSection::RowTexts
{
    QString name;
    std::array<QString, kColumnCount> values;
};

namespace {

// The rows written out as the section shows them, off the windows' thread.
std::vector<BettingSection::RowTexts> rowTexts(const std::vector<store::BettingRow> &rows,
                                               char32_t separator)
{
    const QString none = QString::fromUtf16(kNoFigure);
    std::vector<BettingSection::RowTexts> texts;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const store::BettingRow &row = rows[r];
        const Bounds &b = row.people;
        // A dash keeps "nothing to measure" apart from a figure of zero. People's letters are
        // tested on their own, because a row may hold bets and yet no guessing games on the same
        // letters.
        texts.push_back({rowName(row, r),
                         {
                                 QString::number(row.games),
                                 QString::number(row.letters),
                                 row.letters > 0 ? figureText(row.estimate, separator) : none,
                                 intervalText(row.interval, separator),
                                 b.letters > 0 ? figureText(b.upper, separator) : none,
                                 b.letters > 0 ? lowerText(b, separator) : none,
                                 row.machine ? figureText(*row.machine, separator) : none,
                         }});
    }
    return texts;
}

} // namespace

BettingSection::BettingSection(Environment environment, store::Recorder *recorder, QWidget *parent)
    : QWidget(parent), m_environment(std::move(environment)), m_recorder(recorder)
{
    setObjectName(QStringLiteral("bettingSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(
            QStringLiteral("Παιχνίδι με στοιχήματα: −μέσος log₂ του μεριδίου του σωστού "
                           "γράμματος, δίπλα στα U και L των ανθρώπων στα ίδια γράμματα"),
            this);
    title->setObjectName(QStringLiteral("bettingTitle"));
    title->setWordWrap(true);
    layout->addWidget(title);
    m_grid = new QGridLayout;
    layout->addLayout(m_grid);
    // The headings and rows are made by the first show(), which also makes the section visible
    // once there are rows.
    hide();
}

void BettingSection::refresh()
{
    if (!m_recorder)
        return;
    // A request during a read is remembered, not queued: three calls while one read runs lead to a
    // single further read, which sees the record as it is then.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    m_readAgain = false;
    // Taken here and captured by value, so that the recorder's thread reads no member of the
    // widget. If a trainer arrives during the read, the refresh() in setMachine() asks for another
    // one.
    const bool withMachine = m_trainer != nullptr;
    const char32_t separator = m_environment.decimalSeparator();
    m_recorder->read(
            this,
            [this, withMachine, separator](store::Record *record) -> store::Recorder::ReadResult {
                // On the record's thread: the bets are read and grouped here, with
                // the texts the machine scores when there is one.
                auto rows = std::make_shared<std::vector<RowTexts>>();
                // Shared pointers let the closure, and later the pool's job, keep the data alive
                // without copying the maps and games from thread to thread.
                auto betting = std::make_shared<store::BettingRecord>();
                auto played = std::make_shared<std::map<QString, std::u32string>>();
                if (record) {
                    if (auto read = store::readBettingRecord(*record);
                        read && !read->games.empty()) {
                        *rows = rowTexts(store::bettingRows(*read), separator);
                        *betting = std::move(*read);
                        if (withMachine) {
                            if (auto texts = record->playedTexts())
                                *played = std::move(*texts);
                        }
                    }
                }
                // People's figures are shown at once, before the slower scoring starts. Everything
                // in this closure works on widgets and members, which the recorder's part above
                // leaves alone.
                return [this, rows, betting, played, separator] {
                    show(*rows);
                    // Without a job to wait for, the read ends here. Otherwise m_reading stays set
                    // until the watcher reports, so that no second job starts beside the first.
                    if (!m_trainer || betting->games.empty()) {
                        // Cleared before refresh() is called, which would otherwise only set
                        // m_readAgain and return.
                        m_reading = false;
                        if (m_readAgain)
                            refresh();
                        return;
                    }
                    // The machine's bits on the texts bet on, as --report scores
                    // them: a model for those texts, off the windows' thread.
                    auto *watcher = new QFutureWatcher<std::vector<RowTexts>>(this);
                    // Connected before setFuture(), so that a job that ends quickly cannot finish
                    // unnoticed.
                    connect(watcher, &QFutureWatcher<std::vector<RowTexts>>::finished, this,
                            [this, watcher] {
                                watcher->deleteLater();
                                m_reading = false;
                                show(watcher->result());
                                if (m_readAgain)
                                    refresh();
                            });
                    // The job holds its own references to the trainer and the texts and does not
                    // capture the widget, so a later setMachine() can replace both members while
                    // it runs.
                    watcher->setFuture(QtConcurrent::run(
                            backgroundPool(), [trainer = m_trainer, builtIn = m_builtInTexts,
                                               betting, played, separator] {
                                std::map<QString, std::u32string> whole = *builtIn;
                                // insert() leaves existing keys alone: where a built-in text and a
                                // played one share a key, the built-in text is scored.
                                whole.insert(played->begin(), played->end());
                                std::map<QString, std::u32string> toScore;
                                // Several games on one passage add its text once, and a passage
                                // whose text is in neither map is left out of the scoring.
                                for (const store::BetGame &game : betting->games)
                                    if (const auto text = whole.find(game.passage);
                                        text != whole.end())
                                        toScore.emplace(game.passage, text->second);
                                std::map<QString, std::vector<ScoredSymbol>> scored;
                                // One model is made for all the texts together, and each text is
                                // then scored with it.
                                const auto model = trainer->modelFor(toScore);
                                for (const auto &[key, text] : toScore)
                                    scored.emplace(key, model->score(text));
                                return rowTexts(store::bettingRows(*betting, &scored), separator);
                            }));
                };
            });
}

void BettingSection::show(const std::vector<RowTexts> &rows)
{
    // An empty list hides the whole section, as when the record cannot be read or holds no bets.
    setVisible(!rows.empty());
    // Made once, at the first call. Grid column 0 belongs to the rows' names and grid row 0 to the
    // headings, hence the + 1 on both indices below.
    if (m_headings.empty()) {
        for (std::size_t c = 0; c < std::size(kColumns); ++c) {
            auto *heading = new QLabel(QString::fromUtf16(kColumns[c].heading), this);
            heading->setObjectName(QStringLiteral("bettingHeading")
                                   + QString::fromLatin1(kColumns[c].suffix));
            m_grid->addWidget(heading, 0, static_cast<int>(c) + 1);
            m_headings.push_back(heading);
        }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // A row's labels are made as it first comes, and kept.
        if (r == m_rows.size()) {
            const QString key = QStringLiteral("betting") + rowKey(r);
            RowLabels &labels = m_rows.emplace_back();
            labels.name = new QLabel(rows[r].name, this);
            labels.name->setObjectName(key);
            m_grid->addWidget(labels.name, static_cast<int>(r) + 1, 0);
            for (std::size_t c = 0; c < std::size(kColumns); ++c) {
                auto *label = new QLabel(this);
                label->setObjectName(key + QString::fromLatin1(kColumns[c].suffix));
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                m_grid->addWidget(label, static_cast<int>(r) + 1, static_cast<int>(c) + 1);
                labels.values[c] = label;
            }
        }
        // The labels stay the same from one refresh to the next and only their texts change.
        for (std::size_t c = 0; c < std::size(kColumns); ++c)
            m_rows[r].values[c]->setText(rows[r].values[c]);
    }
    // Comes once for each show(), so a refresh with a machine job emits it twice: after people's
    // figures and again after the machine's.
    emit figuresChanged();
}

// Replaces the trainer and the texts and reads the record again. The map is held as shared and
// const because jobs on the pool read it while the section may already hold a newer one.
void BettingSection::setMachine(std::shared_ptr<machine::ModelTrainer> trainer,
                                std::map<QString, std::u32string> builtInTexts)
{
    m_trainer = std::move(trainer);
    m_builtInTexts
            = std::make_shared<const std::map<QString, std::u32string>>(std::move(builtInTexts));
    refresh();
}

// Searches the child labels by object name; an unknown name, or a row not made yet, gives an empty
// string.
QString BettingSection::figure(const QString &name) const
{
    const auto *label = findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

} // namespace velmora::ui

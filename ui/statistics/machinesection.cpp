/*
 * Trains the character model on worker threads and shows how it fares on the current game, on the
 * record's games and on a class's games. refresh() drives it: without a model it calls train(),
 * whose end calls refresh() again; with one it scores the game and, when the record is stale,
 * reads it on the recorder's thread and scores it in two stages. Results come back to the windows'
 * thread through future watchers and are shown in small timed steps by showStep(). Each reading of
 * the record takes a new generation number, and figures that carry an older one are dropped. The
 * progress bar follows pending(), which sums up the flags and counters of that work.
 */
#include "machinesection.h"

#include "backgroundpool.h"
#include "contexttables.h"
#include "displayname.h"
#include "figuregrid.h"
#include "figuretext.h"
#include "gamegroups.h"
#include "machinerows.h"
#include "modeltrainer.h"
#include "playedgames.h"
#include "poolparallel.h"
#include "recorder.h"
#include "scoredgames.h"
#include "trainingcorpus.h"
#include "velmora/game.h"
#include "velmora/groupinterval.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QValueAxis>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace velmora::ui {

namespace {

// A fixed row of the first grid. The prefix is the front part of the object names of the row's
// figures: "machineAll" with the column's "Upper" gives "machineAllUpper", the name that figure()
// looks up.
struct Row
{
    const char16_t *caption;
    const char *prefix;
};
// The order matters: showStep() puts row i of the first stage at grid row i + 1, so the four
// groups here must stand in the order in which MachineRows::ofRecord() gives them, after this
// game's row. The passage sets' rows come after these five.
constexpr std::array<Row, 5> kRows{{
        {u"Μηχανή: αυτό το παιχνίδι", "machineGame"},
        {u"Μηχανή: όλα τα παιχνίδια", "machineAll"},
        {u"Μηχανή: κείμενο 0", "machineText0"},
        {u"Μηχανή: κείμενο 1", "machineText1"},
        {u"Μηχανή: κείμενο 2", "machineText2"},
}};
constexpr std::array<FigureColumn, 6> kColumns{{
        {u"Γράμματα", "Letters", kWidestCount},
        {u"Άνω όριο U", "Upper", kWidestFigure},
        {u"Κάτω όριο L", "Lower", kWidestFigure},
        {u"Διάστημα 95% του U", "Interval", kWidestInterval},
        {u"bit ανά γράμμα", "Bits", kWidestFigure},
        {u"Διάστημα 95% των bit", "BitsInterval", kWidestInterval},
}};
// The columns follow the order of the figures in each row of the second stage, since a row is
// handed to the grid as a whole. The names after the captions end the object names, as in
// "context0PeopleUpper".
constexpr std::array<FigureColumn, 7> kContextColumns{{
        {u"Γράμματα", "Letters", kWidestCount},
        {u"Άνθρωποι U", "PeopleUpper", kWidestFigure},
        {u"Άνθρωποι L", "PeopleLower", kWidestFigure},
        {u"Διάστημα 95% του U", "PeopleInterval", kWidestInterval},
        {u"Μηχανή U", "MachineUpper", kWidestFigure},
        {u"Μηχανή L", "MachineLower", kWidestFigure},
        {u"Διάστημα 95% του U της μηχανής", "MachineInterval", kWidestInterval},
}};
constexpr std::size_t kGameRow = 0;

// The record's figures are shown a row at a time, a few milliseconds
// apart, so that each turn of the event loop sets and paints only a few.
constexpr int kStepGapMs = 4;

QString contextPrefix(std::size_t range)
{
    return QStringLiteral("context%1").arg(range);
}

// The row of the n-th passage set of the record (the built-in texts first).
QString setPrefix(std::size_t n)
{
    return QStringLiteral("machineSet%1").arg(n);
}

} // namespace

// The trainer gives the model for the texts to score: the first, trained
// before any, and one trained anew when the record or the class brings a
// text that holding out of the training changes.
struct MachineSection::Trained
{
    // Shared, not owned alone: worker tasks and the callers of trainer() may hold it too. The
    // pointer is to a trainer that can change even though the section keeps Trained itself const,
    // as modelFor() may have to train again.
    std::shared_ptr<machine::ModelTrainer> trainer;
    std::shared_ptr<const CharacterModel> model; // the first
    // The built-in texts by key. They are the starting point of the whole texts that readRecord()
    // gathers, and stand in for those in scoreClassNow() until a record has been read.
    std::map<QString, std::u32string> texts;
    QString corpus; // the corpus file; empty for none
    QString corpusSha256;
    QString error;
};

// The game is kept by reference and the recorder as a plain pointer, so both must outlive the
// section. The recorder may be null, and then no record is read. Nothing is trained here: that
// waits for the first refresh() or scoreClass().
MachineSection::MachineSection(Environment environment, const Game &game, store::Recorder *recorder,
                               QWidget *parent)
    : QWidget(parent), m_environment(std::move(environment)), m_game(game), m_recorder(recorder)
{
    setObjectName(QStringLiteral("machineSection"));
    buildControls();
}

// Defined here, where Trained and FigureGrid are complete types: the header only declares them,
// and the unique_ptr members need the full FigureGrid to delete it.
MachineSection::~MachineSection() = default;

void MachineSection::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *rows = new QGridLayout;
    m_rows = std::make_unique<FigureGrid>(rows, kColumns, this);
    for (const Row &row : kRows)
        m_rows->addRow(QString::fromUtf16(row.caption), QString::fromLatin1(row.prefix));
    layout->addLayout(rows);
    // A row per passage set of the record joins this grid when the record
    // is read (showSetRows()).

    auto *training = new QHBoxLayout;
    m_trainingSize = new QLabel(QStringLiteral("εκπαίδευση: …"), this);
    m_trainingSize->setObjectName(QStringLiteral("trainingSize"));
    training->addWidget(m_trainingSize);
    m_trainingSource = new QLabel(this);
    m_trainingSource->setObjectName(QStringLiteral("trainingSource"));
    m_trainingSource->setTextInteractionFlags(Qt::TextSelectableByMouse);
    training->addWidget(m_trainingSource);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("trainingProgress"));
    m_progress->setRange(0, 100);
    m_progress->setAccessibleName(QStringLiteral("Η μηχανή εκπαιδεύεται και παίζει"));
    // Shown and hidden as the work comes and goes, in a place of its own
    // kept for it: only that place is laid out again, not the section and
    // the window, whose charts would be resized and drawn anew each time.
    QSizePolicy policy = m_progress->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(policy);
    m_progress->hide();
    auto *progressPlace = new QWidget(this);
    progressPlace->setObjectName(QStringLiteral("trainingProgressPlace"));
    auto *place = new QHBoxLayout(progressPlace);
    place->setContentsMargins(0, 0, 0, 0);
    place->addWidget(m_progress);
    training->addWidget(progressPlace);
    training->addStretch();
    layout->addLayout(training);
    m_littleRead = new QLabel(this);
    m_littleRead->setObjectName(QStringLiteral("trainingLittleRead"));
    m_littleRead->setWordWrap(true);
    m_littleRead->hide();
    layout->addWidget(m_littleRead);
    // The workers must not touch widgets, so they only store a number, and this timer reads it ten
    // times a second on the windows' thread while work is pending.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &MachineSection::updateProgress);

    m_versus = new QLabel(this);
    m_versus->setObjectName(QStringLiteral("versusMachine"));
    m_versus->setWordWrap(true);
    m_versus->hide();
    layout->addWidget(m_versus);

    auto *contextTitle = new QLabel(QStringLiteral("Όρια ανά πλήθος γνωστών γραμμάτων πριν από "
                                                   "την πρόβλεψη"),
                                    this);
    QFont bold = contextTitle->font();
    bold.setBold(true);
    contextTitle->setFont(bold);
    layout->addWidget(contextTitle);
    auto *context = new QGridLayout;
    context->setObjectName(QStringLiteral("contextTable"));
    m_context = std::make_unique<FigureGrid>(context, kContextColumns, this);
    for (std::size_t r = 0; r < kContextRanges.size(); ++r)
        m_context->addRow(
                QStringLiteral("Γνωστά %1").arg(QString::fromStdString(contextRangeName(r))),
                contextPrefix(r));
    layout->addLayout(context);

    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("U και L ανά πλήθος γνωστών γραμμάτων"));
    const std::array<const char16_t *, 4> names{u"Άνθρωποι U", u"Άνθρωποι L", u"Μηχανή U",
                                                u"Μηχανή L"};
    auto *x = new QCategoryAxis;
    // A category is added by its upper end: range 0 ends at 0.5 and range 1 at 1.5. With the start
    // at -0.5, the point of range r at x = r falls in the middle of its category.
    for (std::size_t r = 0; r < kContextRanges.size(); ++r)
        x->append(QString::fromStdString(contextRangeName(r)), static_cast<double>(r) + 0.5);
    // Each group spans half a step either side of its point, its name in
    // the middle, under the point.
    x->setStartValue(-0.5);
    x->setRange(-0.5, static_cast<double>(kContextRanges.size()) - 0.5);
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    x->setTitleText(QStringLiteral("Γνωστά γράμματα"));
    auto *y = new QValueAxis;
    // About 4.64 bits, the top until the first scored record brings its own contextTop in
    // showStep().
    y->setRange(0, std::log2(25.0));
    // Ticks at whole bits, as on the bounds chart, whatever the top.
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(1);
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTitleText(QStringLiteral("bit ανά γράμμα"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // The names, m_contextSeries and MachineRows::contextPoints share one order: people's U and L,
    // then the machine's U and L. Each series is added to the chart before its axes are attached,
    // since Qt attaches only axes and series that belong to the same chart. The chart then owns
    // the series, and the view below owns the chart.
    for (std::size_t i = 0; i < names.size(); ++i) {
        m_contextSeries[i] = new QLineSeries;
        m_contextSeries[i]->setName(QString::fromUtf16(names[i]));
        m_contextSeries[i]->setPointsVisible(true);
        chart->addSeries(m_contextSeries[i]);
        m_contextSeries[i]->attachAxis(x);
        m_contextSeries[i]->attachAxis(y);
    }
    m_contextView = new QChartView(chart, this);
    m_contextView->setObjectName(QStringLiteral("contextChart"));
    m_contextView->setAccessibleName(chart->title());
    m_contextView->setRenderHint(QPainter::Antialiasing);
    m_contextView->setMinimumSize(420, 260);
    layout->addWidget(m_contextView);
}

// Searches all descendants, so it finds figures of both grids as well as the single labels. An
// unknown name gives an empty string, the same as a label without text.
QString MachineSection::figure(const QString &name) const
{
    const auto *label = findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

void MachineSection::showTrainingSize(std::int64_t letters)
{
    // Kept so that scoreClassNow() can tell from the letter count that the class was scored by
    // another model than the one shown here.
    m_trainingLetters = letters;
    m_trainingSize->setText(QStringLiteral("εκπαίδευση: %1 γράμματα").arg(letters));
    if (m_trained && !m_trained->corpus.isEmpty()) {
        const QString file = QFileInfo(m_trained->corpus).fileName().toHtmlEscaped();
        m_trainingSource->setText(QStringLiteral("· σώμα κειμένων: %1").arg(file));
        m_trainingSource->setToolTip(
                QStringLiteral("%1\nSHA-256 %2")
                        .arg(QDir::toNativeSeparators(m_trained->corpus), m_trained->corpusSha256));
    } else {
        m_trainingSource->setText(QStringLiteral("· χωρίς σώμα κειμένων"));
        m_trainingSource->setToolTip(QString());
    }
    // The limit itself counts as enough: the note shows only for fewer letters than
    // kFewTrainingLetters.
    const bool little = letters < kFewTrainingLetters;
    m_littleRead->setText(
            little ? QStringLiteral("Η μηχανή έχει διαβάσει λίγα, κάτω από %1 γράμματα: τα "
                                    "νούμερά της λένε περισσότερα για το μοντέλο παρά για τα "
                                    "ελληνικά. Δώστε της ένα σώμα ελληνικών κειμένων με "
                                    "velmora --corpus ΑΡΧΕΙΟ ή με τη ρύθμιση model/corpus.")
                             .arg(QLocale(QLocale::Greek)
                                          .toString(static_cast<qlonglong>(kFewTrainingLetters)))
                   : QString());
    m_littleRead->setVisible(little);
}

void MachineSection::showSetRows(const std::vector<QString> &names)
{
    // The grid's rows: this game, the four groups, then the sets.
    const std::size_t first = kRows.size();
    // Starts at the number of set rows already made, so a later reading adds only what is lacking.
    // With 7 rows in the grid, 2 of them sets, and 3 names, n runs from 2 to 2 and one row is
    // added. The subtraction cannot wrap below zero, as buildControls() has made the first five
    // rows.
    for (std::size_t n = m_rows->rowCount() - first; n < names.size(); ++n) {
        const QString caption
                = names[n].isEmpty()
                          ? QStringLiteral("Μηχανή: ενσωματωμένα κείμενα")
                          : QStringLiteral("Μηχανή: %1").arg(store::displayName(names[n]));
        QLabel *label = m_rows->addRow(caption, setPrefix(n));
        label->setObjectName(setPrefix(n) + QStringLiteral("Caption"));
        // The name comes from the record's data, and a label left to detect the format itself
        // could take characters in it for markup.
        label->setTextFormat(Qt::PlainText);
    }
    // A set no longer in the record (a record read anew) keeps no figures.
    for (std::size_t row = first + names.size(); row < m_rows->rowCount(); ++row)
        m_rows->clearRow(row);
}

void MachineSection::refresh()
{
    // train() calls refresh() again once m_trained is set, so the game and the record are shown
    // then, without the caller asking twice.
    if (!m_trained) {
        train();
        return;
    }
    showGame();
    // Sizes 0 and 1 both count as a beginning, so a new game is noticed whether this is called
    // before or after its first solved letter. From the second letter until the end, the flag is
    // raised only by markRecordStale().
    if (m_game.solvedPresses().size() <= 1 || m_game.finished())
        m_recordStale = true;
    if (m_recorder && m_recordStale) {
        // Cleared before the reading starts, so that a mark set while it runs is kept for the next
        // refresh().
        m_recordStale = false;
        readRecord();
    }
}

void MachineSection::train()
{
    // refresh() and scoreClass() may both ask before the first training ends. One run serves both,
    // since its end calls refresh() and scoreClassNow().
    if (m_training)
        return;
    m_training = true;
    startProgress();
    QString corpusFile;
    if (m_environment.machineTrainingFiles)
        corpusFile = m_environment.machineTrainingFiles().second;
    auto *watcher = new QFutureWatcher<std::shared_ptr<const Trained>>(this);
    connect(watcher, &QFutureWatcher<std::shared_ptr<const Trained>>::finished, this,
            [this, watcher] {
                watcher->deleteLater();
                m_training = false;
                // Must be set before the calls below: showTrainingSize() reads the corpus name
                // from it, and refresh() without it would start another training. An error is
                // reported, but the model is still used.
                m_trained = watcher->result();
                if (!m_trained->error.isEmpty())
                    m_environment.reportError(m_trained->error);
                showTrainingSize(m_trained->model->trainingLetters());
                refresh();
                scoreClassNow();
                emit machineTrained();
            });
    // The task holds only its own copies, the file name and the progress function, and not the
    // section, so it can run on if the section is destroyed meanwhile. The model is trained inside
    // the task, which keeps that long step off the windows' thread.
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [corpusFile,
                                                            progress = progressReporter()] {
        // A passage file in use changes nothing: the texts played train the
        // model as they are scored.
        passages::MachineTraining training = passages::machineTraining(corpusFile);
        auto trained = std::make_shared<Trained>();
        trained->error = training.error;
        trained->texts = std::move(training.texts);
        trained->corpus = training.corpus;
        trained->corpusSha256 = training.corpusSha256;
        trained->trainer = std::make_shared<machine::ModelTrainer>(std::move(training.text));
        trained->model = trained->trainer->model(progress);
        return std::shared_ptr<const Trained>(std::move(trained));
    }));
}

std::shared_ptr<machine::ModelTrainer> MachineSection::trainer() const
{
    return m_trained ? m_trained->trainer : nullptr;
}

std::map<QString, std::u32string> MachineSection::builtInTexts() const
{
    return m_trained ? m_trained->texts : std::map<QString, std::u32string>{};
}

std::function<void(double)> MachineSection::progressReporter() const
{
    // Holds the shared counter and not the section, so a worker that outlives the window still
    // writes to a live atomic. The share is cut to a whole percent: 0.456 is stored as 45.
    return [share = m_progressShare](double done) {
        share->store(static_cast<int>(done * 100));
    };
}

void MachineSection::startProgress()
{
    m_progressShare->store(0);
    // A range of 0 to 0 makes Qt draw a busy bar without a percentage, until updateProgress()
    // finds a share to show.
    m_progress->setRange(0, 0);
    m_progress->show();
    m_progressTimer->start();
}

void MachineSection::updateProgress()
{
    // The bar is hidden here alone, once no work is left, so a task that ends need not know
    // whether others are still running.
    if (!pending()) {
        m_progressTimer->stop();
        m_progress->hide();
        return;
    }
    // A training reports its share; reading and playing the record does not.
    const int share = m_progressShare->load();
    // Both ends count as no share: 0 means that no training has reported yet, and 100 that it is
    // over while other work may go on. In both cases the bar turns to busy.
    if (share > 0 && share < 100) {
        m_progress->setRange(0, 100);
        m_progress->setValue(share);
    } else {
        m_progress->setRange(0, 0);
    }
    m_progress->show();
}

void MachineSection::showGame()
{
    // Scoring a text of a few thousand symbols and resampling its letters
    // would hold the windows' thread up: done on a worker, one at a time;
    // a letter played meanwhile is shown when it ends.
    if (m_gameScoring) {
        // A flag and not a count: three letters solved during one scoring lead to a single new
        // scoring, which takes the game as it stands then.
        m_gameAgain = true;
        return;
    }
    m_gameScoring = true;
    m_gameAgain = false;
    std::shared_ptr<const Trained> trained = m_trained;
    auto *watcher = new QFutureWatcher<std::shared_ptr<const MachineGameRow>>(this);
    connect(watcher, &QFutureWatcher<std::shared_ptr<const MachineGameRow>>::finished, this,
            [this, watcher] {
                m_gameScoring = false;
                watcher->deleteLater();
                // The finished row is already out of date, so it is skipped and not shown for a
                // moment. m_gameScoring has been cleared above, otherwise this call would return
                // at once.
                if (m_gameAgain) {
                    showGame();
                    return;
                }
                showGameRow(*watcher->result());
            });
    // The presses, the text and the finished state are captured as values here, on the windows'
    // thread, because the game may change while the worker scores it.
    watcher->setFuture(QtConcurrent::run(
            backgroundPool(),
            [trained, presses = m_game.solvedPresses(), text = m_game.text().whole(),
             finished = m_game.finished(), separator = m_environment.decimalSeparator()] {
                return std::make_shared<const MachineGameRow>(
                        MachineGameRow::of(*trained->trainer, presses, text, finished, separator));
            }));
}

void MachineSection::showGameRow(const MachineGameRow &scored)
{
    m_gameSeries = scored.series;
    m_rows->showRow(kGameRow, scored.row);
    m_versus->setText(scored.versus);
    m_versus->setVisible(!scored.versus.isEmpty());
    emit figuresChanged();
}

void MachineSection::readRecord()
{
    // A second request does not start a parallel reading. It only raises m_readAgain, and the end
    // of the current reading then starts over without scoring what it read.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    m_readAgain = false;
    startProgress();
    // The number travels with this reading through both scoring stages and the showing. If the
    // scoring of generation 3 ends after reading 4 has begun, 3 no longer equals m_generation and
    // its rows are dropped.
    const int generation = ++m_generation;
    std::shared_ptr<const Trained> trained = m_trained;
    m_recorder->read(
            this,
            [this, generation, trained](store::Record *record) -> store::Recorder::ReadResult {
                // On the record's thread: only the games are read here.
                auto games = std::make_shared<std::vector<store::PlayedGame>>();
                // Starts with the built-in texts. The insert below keeps entries already present,
                // so where the record holds a text under the same key, the built-in one stays.
                auto texts = std::make_shared<std::map<QString, std::u32string>>(trained->texts);
                // Without a record, or when its games cannot be read, the list stays empty and is
                // scored all the same, so the later steps and their signals still follow.
                if (record) {
                    if (auto played = store::playedGames(*record))
                        *games = std::move(*played);
                    if (auto played = record->playedTexts())
                        texts->insert(played->begin(), played->end());
                }
                // The returned function finishes the reading on the windows' thread, where the
                // section's members may be changed. The games and texts reach it through shared
                // pointers.
                return [this, generation, trained, games, texts] {
                    m_reading = false;
                    m_wholeTexts = texts;
                    if (m_readAgain) {
                        readRecord();
                        return;
                    }
                    if (generation != m_generation)
                        return;
                    // A counter and not a flag, since the scoring of an older generation may still
                    // be running when that of a newer one starts.
                    ++m_scoring;
                    auto *watcher = new QFutureWatcher<std::shared_ptr<const MachineRows>>(this);
                    connect(watcher, &QFutureWatcher<std::shared_ptr<const MachineRows>>::finished,
                            this, [this, watcher, generation] {
                                --m_scoring;
                                watcher->deleteLater();
                                if (generation == m_generation)
                                    showScored(watcher->result(), generation);
                            });
                    const char32_t separator = m_environment.decimalSeparator();
                    const auto progressOf = progressReporter();
                    watcher->setFuture(QtConcurrent::run(
                            backgroundPool(), [trained, games, texts, separator, progressOf] {
                                return std::make_shared<const MachineRows>(MachineRows::ofRecord(
                                        *trained->trainer, games, *texts, separator, progressOf));
                            }));
                };
            });
}

void MachineSection::scoreByContext(std::shared_ptr<const std::vector<store::PlayedGame>> games,
                                    std::shared_ptr<const std::vector<machine::ScoredGame>> machine,
                                    int generation)
{
    // Raised before showStep() calls updateProgress(), so pending() stays true between the two
    // stages and the bar does not vanish in between.
    ++m_scoring;
    auto *watcher = new QFutureWatcher<std::shared_ptr<const MachineRows>>(this);
    connect(watcher, &QFutureWatcher<std::shared_ptr<const MachineRows>>::finished, this,
            [this, watcher, generation] {
                --m_scoring;
                watcher->deleteLater();
                if (generation == m_generation)
                    showScored(watcher->result(), generation);
                else
                    updateProgress();
            });
    const char32_t separator = m_environment.decimalSeparator();
    // The shared pointers captured here keep the games and their scores alive, although showStep()
    // has by then let go of the first stage's rows.
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [games, machine, separator] {
        return std::make_shared<const MachineRows>(
                MachineRows::byLettersKnown(*games, *machine, separator));
    }));
}

void MachineSection::scoreClass(std::shared_ptr<const std::vector<store::PlayedGame>> games)
{
    // Games still waiting are replaced, so only the latest list is scored. While the model is
    // being trained they wait here, and the end of train() takes them up.
    m_classGames = std::move(games);
    if (!m_trained)
        train();
    else
        scoreClassNow();
}

void MachineSection::scoreClassNow()
{
    // One scoring at a time; games read meanwhile wait for its end.
    if (!m_trained || !m_classGames || m_classScoring)
        return;
    m_classScoring = true;
    using ClassScored = std::pair<MachineFigures, std::int64_t>; // and the training's letters
    auto *watcher = new QFutureWatcher<ClassScored>(this);
    connect(watcher, &QFutureWatcher<ClassScored>::finished, this, [this, watcher] {
        m_classScoring = false;
        watcher->deleteLater();
        const auto [figures, letters] = watcher->result();
        // A model trained anew for the class's texts scores the record too.
        if (letters != m_trainingLetters) {
            // Shown first, so that m_trainingLetters holds the new count. Then the record is
            // marked stale before refresh(), which would otherwise show only this game anew and
            // leave the record's rows with the former model's figures.
            showTrainingSize(letters);
            markRecordStale();
            refresh();
        }
        emit classScored(figures);
        // Takes up games that arrived during the scoring. With none waiting it returns at its
        // first check.
        scoreClassNow();
    });
    std::shared_ptr<const Trained> trained = m_trained;
    // Emptying the member marks these games as taken. Were they left there, the call at the end of
    // the scoring would score the same list again without end.
    std::shared_ptr<const std::vector<store::PlayedGame>> games = std::move(m_classGames);
    m_classGames.reset();
    // The class's texts whole where the record holds them too.
    std::shared_ptr<const std::map<QString, std::u32string>> whole = m_wholeTexts;
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [trained, games, whole] {
        const auto texts = machine::scoredTexts(*games, whole ? *whole : trained->texts);
        // The model is asked for with the texts about to be scored, before the scoring, because a
        // text that holding out changes may need one trained anew. Its letter count goes back with
        // the figures for the comparison above.
        const auto model = trained->trainer->modelFor(texts);
        const auto machine = machine::scoreGames(*model, *games, texts);
        const auto groups = machine::gameGroups(*games, machine);
        return ClassScored{machineFigures(groups[0].machine, groups[0].machineBits),
                           model->trainingLetters()};
    }));
}

void MachineSection::showScored(std::shared_ptr<const MachineRows> scored, int generation)
{
    // Replaces a showing still under way. A timer left from that one carries its older generation
    // and stops at the first check of showStep(). The two stages of one generation do not overlap,
    // as the second is started by the last step of the first.
    m_showing = std::move(scored);
    m_showingGeneration = generation;
    m_shownRows = 0;
    showStep(generation);
}

// Each call does one step and m_shownRows tells which. In the second stage, with 6 rows, steps 0
// to 5 show the rows, 6 sets the axis, 7 to 10 replace the four lines, and 11 ends the showing.
// The first stage ends after its rows by starting the second.
void MachineSection::showStep(int generation)
{
    // The steps of a showing since replaced stop; a later reading of the
    // record ends this one.
    if (!m_showing || generation != m_showingGeneration)
        return;
    if (generation != m_generation) {
        m_showing.reset();
        return;
    }
    const MachineRows &scored = *m_showing;
    const auto next = [this, generation] {
        // The section is the timer's context, so a step still due when the section is destroyed is
        // not run.
        QTimer::singleShot(kStepGapMs, this, [this, generation] { showStep(generation); });
    };
    if (m_shownRows < scored.rows.size()) {
        // The set rows must exist before any row is filled: index 3, text 2, goes to grid row 4,
        // while index 4, the first set, goes to grid row 5, which buildControls() does not make.
        if (m_shownRows == 0 && !scored.byContext)
            showSetRows(scored.setNames);
        // The groups' rows follow this game's; the ranges' have a grid of
        // their own.
        if (scored.byContext)
            m_context->showRow(m_shownRows, scored.rows[m_shownRows]);
        else
            m_rows->showRow(m_shownRows + 1, scored.rows[m_shownRows]);
        ++m_shownRows;
        next();
        return;
    }
    if (!scored.byContext) {
        // The groups' rows are shown: the shares of all games go to the
        // window's chart, and the table by letters known is computed.
        m_allCounts = scored.allCounts;
        showTrainingSize(scored.trainingLetters);
        // Copied out before the reset below, because scored refers into m_showing and may be gone
        // after it.
        const auto games = scored.games;
        const auto machine = scored.machine;
        m_showing.reset();
        scoreByContext(games, machine, generation);
        updateProgress();
        emit figuresChanged();
        emit rowsScored();
        return;
    }
    // Then the chart: its axis, then its lines, one a turn, since each
    // makes the chart's scene lay out and draw again.
    const std::size_t chartStep = m_shownRows - scored.rows.size();
    if (chartStep == 0) {
        // A new range lays the chart out anew: only when it changes.
        if (auto *y
            = qobject_cast<QValueAxis *>(m_contextView->chart()->axes(Qt::Vertical).value(0));
            y && y->max() != scored.contextTop)
            y->setRange(0, scored.contextTop);
        ++m_shownRows;
        next();
        return;
    }
    if (chartStep <= scored.contextPoints.size()) {
        // Steps 1 to 4 stand for series 0 to 3. replace() exchanges all points of a line in one
        // go, so the chart is not updated point by point.
        m_contextSeries[chartStep - 1]->replace(scored.contextPoints[chartStep - 1]);
        ++m_shownRows;
        next();
        return;
    }
    // Let go before the rest: pending() counts a showing as work, so the bar could not be hidden
    // here, and the receivers of the signals would still find the section busy.
    m_showing.reset();
    updateProgress();
    emit figuresChanged();
    emit recordScored();
}

} // namespace velmora::ui

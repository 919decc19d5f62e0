#include "machinesection.h"

#include "backgroundpool.h"
#include "contexttables.h"
#include "displayname.h"
#include "figurelabel.h"
#include "figuretext.h"
#include "gamegroups.h"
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

struct Row
{
    const char16_t *caption;
    const char *prefix;
};
constexpr std::array<Row, 5> kRows{{
        {u"Μηχανή: αυτό το παιχνίδι", "machineGame"},
        {u"Μηχανή: όλα τα παιχνίδια", "machineAll"},
        {u"Μηχανή: κείμενο 0", "machineText0"},
        {u"Μηχανή: κείμενο 1", "machineText1"},
        {u"Μηχανή: κείμενο 2", "machineText2"},
}};
struct Column
{
    const char16_t *caption;
    const char *suffix;
    const char16_t *widest;
};
constexpr std::array<Column, 6> kColumns{{
        {u"Γράμματα", "Letters", kWidestCount},
        {u"Άνω όριο U", "Upper", kWidestFigure},
        {u"Κάτω όριο L", "Lower", kWidestFigure},
        {u"Διάστημα 95% του U", "Interval", kWidestInterval},
        {u"bit ανά γράμμα", "Bits", kWidestFigure},
        {u"Διάστημα 95% των bit", "BitsInterval", kWidestInterval},
}};
constexpr std::array<Column, 7> kContextColumns{{
        {u"Γράμματα", "Letters", kWidestCount},
        {u"Άνθρωποι U", "PeopleUpper", kWidestFigure},
        {u"Άνθρωποι L", "PeopleLower", kWidestFigure},
        {u"Διάστημα 95% του U", "PeopleInterval", kWidestInterval},
        {u"Μηχανή U", "MachineUpper", kWidestFigure},
        {u"Μηχανή L", "MachineLower", kWidestFigure},
        {u"Διάστημα 95% του U της μηχανής", "MachineInterval", kWidestInterval},
}};

// One figure of the section, its text and its tooltip (why a dash).
struct Figure
{
    QString name;
    QString text;
    QString tip;
};

// A row's figures by its prefix, the machine's figures of its group and,
// where it has no interval, why.
struct GroupFigures
{
    QString prefix;
    MachineFigures figures;
    QString why;
};

void rowFigures(const QString &prefix, const MachineFigures &f, const QString &why,
                char32_t separator, std::vector<Figure> &figures)
{
    const QString none = QString::fromUtf16(kNoFigure);
    const bool any = f.bounds.letters > 0;
    const auto number = [separator](long double value) {
        return figureText(value, separator);
    };
    const QString intervalWhy = f.intervals ? QString() : why;
    figures.push_back({prefix + QStringLiteral("Letters"), QString::number(f.bounds.letters), {}});
    figures.push_back({prefix + QStringLiteral("Upper"), any ? number(f.bounds.upper) : none, {}});
    figures.push_back({prefix + QStringLiteral("Lower"),
                       any ? lowerText(f.bounds, separator) : none, lowerNote(f.bounds)});
    figures.push_back({prefix + QStringLiteral("Interval"),
                       intervalText(f.intervals ? std::optional(f.intervals->upper) : std::nullopt,
                                    separator),
                       intervalWhy});
    figures.push_back({prefix + QStringLiteral("Bits"), any ? number(f.crossEntropy) : none, {}});
    figures.push_back({prefix + QStringLiteral("BitsInterval"),
                       intervalText(f.crossEntropyInterval, separator),
                       f.crossEntropyInterval ? QString() : intervalWhy});
}

// Why a group of the machine's games has no interval: as people's.
QString shortfallOf(const std::vector<MachineGame> &games)
{
    std::vector<PressCounts> counts;
    counts.reserve(games.size());
    for (const MachineGame &game : games)
        counts.push_back(game.counts);
    return intervalShortfallText(counts);
}

// The record's figures are shown this many at a time, a few milliseconds
// apart, so that each turn of the event loop sets and paints only a few.
constexpr std::size_t kFiguresPerStep = 6;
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
    std::shared_ptr<machine::ModelTrainer> trainer;
    std::shared_ptr<const CharacterModel> model; // the first
    std::map<QString, std::u32string> texts;
    QString corpus; // the corpus file; empty for none
    QString corpusSha256;
    QString error;
};

// What the record's games gave, computed and written out off the windows'
// thread, in two stages: first the rows of the groups (with the games
// scored, for the second), then the table and the chart by letters known,
// whose many bootstraps take longer. Each figure's text by its label's
// name, the points of the chart and the top of its axis.
struct MachineSection::Scored
{
    std::vector<Figure> figures;
    std::vector<QString> setNames; // the passage sets' rows, in order
    bool byContext = false; // the second stage
    std::array<QList<QPointF>, 4> contextPoints;
    double contextTop = 0;
    PressCounts allCounts{};
    std::int64_t trainingLetters = 0; // of the model that scored them
    // What the second stage reads.
    std::shared_ptr<const std::vector<store::PlayedGame>> games;
    std::shared_ptr<const std::vector<machine::ScoredGame>> machine;
};

namespace {

// The figures of every range of letters known, as the section shows them,
// and the chart's points.
void writeOut(const std::array<ContextRow, kContextRanges.size()> &people,
              const std::array<ContextRow, kContextRanges.size()> &machine, char32_t separator,
              std::vector<Figure> &figures, std::array<QList<QPointF>, 4> &points, double &top)
{
    const QString none = QString::fromUtf16(kNoFigure);
    const auto number = [separator](long double value) {
        return figureText(value, separator);
    };
    const auto add = [&figures](const QString &name, QString text, QString tip = {}) {
        figures.push_back({name, std::move(text), std::move(tip)});
    };
    for (std::size_t r = 0; r < kContextRanges.size(); ++r) {
        const QString prefix = contextPrefix(r);
        const ContextRow &p = people[r];
        const ContextRow &m = machine[r];
        add(prefix + QStringLiteral("Letters"), QString::number(p.bounds.letters));
        add(prefix + QStringLiteral("PeopleUpper"), p.shown ? number(p.bounds.upper) : none);
        add(prefix + QStringLiteral("PeopleLower"),
            p.shown ? lowerText(p.bounds, separator) : none);
        add(prefix + QStringLiteral("PeopleInterval"), intervalText(p.upperInterval, separator));
        add(prefix + QStringLiteral("MachineUpper"), m.shown ? number(m.bounds.upper) : none);
        add(prefix + QStringLiteral("MachineLower"),
            m.shown ? lowerText(m.bounds, separator) : none);
        add(prefix + QStringLiteral("MachineInterval"), intervalText(m.upperInterval, separator));
        const double x = static_cast<double>(r);
        if (p.shown) {
            points[0].append(QPointF(x, static_cast<double>(p.bounds.upper)));
            points[1].append(QPointF(x, static_cast<double>(p.bounds.lower)));
        }
        if (m.shown) {
            points[2].append(QPointF(x, static_cast<double>(m.bounds.upper)));
            points[3].append(QPointF(x, static_cast<double>(m.bounds.lower)));
        }
    }
    // The axis keeps log2 25 at its top unless a point lies above it.
    top = std::log2(25.0);
    for (const QList<QPointF> &series : points)
        for (const QPointF &point : series)
            if (point.y() > top)
                top = std::ceil(point.y());
}

} // namespace

MachineSection::MachineSection(Environment environment, const Game &game, store::Recorder *recorder,
                               QWidget *parent)
    : QWidget(parent), m_environment(std::move(environment)), m_game(game), m_recorder(recorder)
{
    setObjectName(QStringLiteral("machineSection"));
    buildControls();
}

MachineSection::~MachineSection() = default;

void MachineSection::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto addTable = [this](QGridLayout *table, const auto &rows, const auto &columns,
                                 const auto &prefixOf, const auto &captionOf) {
        table->setHorizontalSpacing(18);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            auto *header = new QLabel(QString::fromUtf16(columns[c].caption), this);
            header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            QFont bold = header->font();
            bold.setBold(true);
            header->setFont(bold);
            table->addWidget(header, 0, static_cast<int>(c) + 1);
        }
        for (std::size_t r = 0; r < rows; ++r) {
            auto *caption = new QLabel(captionOf(r), this);
            table->addWidget(caption, static_cast<int>(r) + 1, 0);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                auto *value = new FigureLabel(QString::fromUtf16(kNoFigure), columns[c].widest,
                                              caption->text() + QStringLiteral(", ")
                                                      + QString::fromUtf16(columns[c].caption),
                                              this);
                const QString name = prefixOf(r) + QString::fromLatin1(columns[c].suffix);
                value->setObjectName(name);
                m_figures[name] = value;
                table->addWidget(value, static_cast<int>(r) + 1, static_cast<int>(c) + 1);
            }
        }
    };

    auto *rows = new QGridLayout;
    addTable(
            rows, kRows.size(), kColumns,
            [](std::size_t r) { return QString::fromLatin1(kRows[r].prefix); },
            [](std::size_t r) { return QString::fromUtf16(kRows[r].caption); });
    layout->addLayout(rows);
    // A row per passage set of the record joins this grid when the record
    // is read (showSetRows()).
    m_rows = rows;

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
    m_progress->hide();
    training->addWidget(m_progress);
    training->addStretch();
    layout->addLayout(training);
    m_littleRead = new QLabel(this);
    m_littleRead->setObjectName(QStringLiteral("trainingLittleRead"));
    m_littleRead->setWordWrap(true);
    m_littleRead->hide();
    layout->addWidget(m_littleRead);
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
    addTable(
            context, kContextRanges.size(), kContextColumns,
            [](std::size_t r) { return contextPrefix(r); },
            [](std::size_t r) {
                return QStringLiteral("Γνωστά %1").arg(QString::fromStdString(contextRangeName(r)));
            });
    layout->addLayout(context);

    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("U και L ανά πλήθος γνωστών γραμμάτων"));
    const std::array<const char16_t *, 4> names{u"Άνθρωποι U", u"Άνθρωποι L", u"Μηχανή U",
                                                u"Μηχανή L"};
    auto *x = new QCategoryAxis;
    for (std::size_t r = 0; r < kContextRanges.size(); ++r)
        x->append(QString::fromStdString(contextRangeName(r)), static_cast<double>(r) + 0.5);
    // Each group spans half a step either side of its point, its name in
    // the middle, under the point.
    x->setStartValue(-0.5);
    x->setRange(-0.5, static_cast<double>(kContextRanges.size()) - 0.5);
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    x->setTitleText(QStringLiteral("Γνωστά γράμματα"));
    auto *y = new QValueAxis;
    y->setRange(0, std::log2(25.0));
    // Ticks at whole bits, as on the bounds chart, whatever the top.
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(1);
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTitleText(QStringLiteral("bit ανά γράμμα"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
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

QString MachineSection::figure(const QString &name) const
{
    const auto it = m_figures.find(name);
    return it == m_figures.end() ? QString() : it->second->text();
}

void MachineSection::showTrainingSize(std::int64_t letters)
{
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
    for (std::size_t n = m_setRows; n < names.size(); ++n) {
        const QString caption
                = names[n].isEmpty()
                          ? QStringLiteral("Μηχανή: ενσωματωμένα κείμενα")
                          : QStringLiteral("Μηχανή: %1").arg(store::displayName(names[n]));
        const int row = m_rows->rowCount();
        auto *label = new QLabel(caption, this);
        label->setObjectName(setPrefix(n) + QStringLiteral("Caption"));
        label->setTextFormat(Qt::PlainText);
        m_rows->addWidget(label, row, 0);
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            auto *value = new FigureLabel(
                    QString::fromUtf16(kNoFigure), kColumns[c].widest,
                    caption + QStringLiteral(", ") + QString::fromUtf16(kColumns[c].caption), this);
            const QString name = setPrefix(n) + QString::fromLatin1(kColumns[c].suffix);
            value->setObjectName(name);
            m_figures[name] = value;
            m_rows->addWidget(value, row, static_cast<int>(c) + 1);
        }
    }
    m_setRows = std::max(m_setRows, names.size());
    // A set no longer in the record (a record read anew) keeps no figures.
    for (std::size_t n = names.size(); n < m_setRows; ++n)
        for (const Column &column : kColumns)
            setFigure(setPrefix(n) + QString::fromLatin1(column.suffix),
                      QString::fromUtf16(kNoFigure));
}

void MachineSection::setFigure(const QString &name, const QString &text, const QString &tip)
{
    const auto it = m_figures.find(name);
    if (it == m_figures.end())
        return;
    it->second->showFigure(text);
    // A marked L (figuretext.h) explains its mark.
    it->second->setToolTip(tip.isEmpty() && text.endsWith(QString::fromUtf16(kLowerAboveUpperMark))
                                   ? lowerAboveUpperNote()
                                   : tip);
}

QString MachineSection::number(long double value) const
{
    return figureText(value, m_environment.decimalSeparator());
}

void MachineSection::refresh()
{
    if (!m_trained) {
        train();
        return;
    }
    showGame();
    if (m_game.solvedPresses().size() <= 1 || m_game.finished())
        m_recordStale = true;
    if (m_recorder && m_recordStale) {
        m_recordStale = false;
        readRecord();
    }
}

void MachineSection::train()
{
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
                m_trained = watcher->result();
                if (!m_trained->error.isEmpty())
                    m_environment.reportError(m_trained->error);
                showTrainingSize(m_trained->model->trainingLetters());
                refresh();
                scoreClassNow();
                emit machineTrained();
            });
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
    return [share = m_progressShare](double done) {
        share->store(static_cast<int>(done * 100));
    };
}

void MachineSection::startProgress()
{
    m_progressShare->store(0);
    m_progress->setRange(0, 0);
    m_progress->show();
    m_progressTimer->start();
}

void MachineSection::updateProgress()
{
    if (!pending()) {
        m_progressTimer->stop();
        m_progress->hide();
        return;
    }
    // A training reports its share; reading and playing the record does not.
    const int share = m_progressShare->load();
    if (share > 0 && share < 100) {
        m_progress->setRange(0, 100);
        m_progress->setValue(share);
    } else {
        m_progress->setRange(0, 0);
    }
    m_progress->show();
}

// This game's figures, computed off the windows' thread.
struct MachineSection::GameScored
{
    MachineFigures figures;
    QString why; // no interval: why
    std::vector<Bounds> series;
};

void MachineSection::showGame()
{
    // Scoring a text of a few thousand symbols and resampling its letters
    // would hold the windows' thread up: done on a worker, one at a time;
    // a letter played meanwhile is shown when it ends.
    if (m_gameScoring) {
        m_gameAgain = true;
        return;
    }
    m_gameScoring = true;
    m_gameAgain = false;
    std::shared_ptr<const Trained> trained = m_trained;
    auto *watcher = new QFutureWatcher<std::shared_ptr<const GameScored>>(this);
    connect(watcher, &QFutureWatcher<std::shared_ptr<const GameScored>>::finished, this,
            [this, watcher] {
                m_gameScoring = false;
                watcher->deleteLater();
                if (m_gameAgain) {
                    showGame();
                    return;
                }
                showGameScored(*watcher->result());
            });
    watcher->setFuture(
            QtConcurrent::run(backgroundPool(), [trained, presses = m_game.solvedPresses(),
                                                 text = m_game.text().whole()] {
                // The model for this text: trained on it too, and scoring it
                // without any run of it, as the record's rows do.
                const std::map<QString, std::u32string> own{{QStringLiteral("this game"), text}};
                const auto scored = trained->trainer->modelFor(own)->score(text);
                const MachineGame game = machineGame(scored, presses.size());
                std::vector<int> ranks;
                std::vector<double> bits;
                for (std::size_t i = 0; i < std::min(presses.size(), scored.size()); ++i) {
                    ranks.push_back(scored[i].rank);
                    bits.push_back(scored[i].bits);
                }
                auto result = std::make_shared<GameScored>();
                result->series = boundsAfterEachLetter(ranks);
                const std::vector<MachineGame> games{game};
                const std::vector<std::vector<double>> gameBits{bits};
                result->figures = machineFigures(games, gameBits);
                result->why = intervalShortfallText(std::vector<PressCounts>{game.counts});
                return std::shared_ptr<const GameScored>(std::move(result));
            }));
}

void MachineSection::showGameScored(const GameScored &scored)
{
    const std::vector<int> &presses = m_game.solvedPresses();
    m_gameSeries = scored.series;
    const MachineFigures &f = scored.figures;
    const bool any = f.bounds.letters > 0;
    std::vector<Figure> figures;
    rowFigures(QStringLiteral("machineGame"), f, scored.why, m_environment.decimalSeparator(),
               figures);
    for (const Figure &figure : figures)
        setFigure(figure.name, figure.text, figure.tip);

    // After a finished game: the player against the machine on its letters.
    if (m_game.finished() && any) {
        const char32_t separator = m_environment.decimalSeparator();
        const Bounds people = bounds(countsOf(presses));
        m_versus->setText(QStringLiteral("Εσείς εναντίον της μηχανής στα ίδια %1 γράμματα: "
                                         "εσείς U %2, L %3· η μηχανή U %4, L %5 (%6 bit ανά "
                                         "γράμμα).")
                                  .arg(people.letters)
                                  .arg(number(people.upper), lowerText(people, separator),
                                       number(f.bounds.upper), lowerText(f.bounds, separator),
                                       number(f.crossEntropy)));
        m_versus->show();
    } else {
        m_versus->hide();
    }
    emit figuresChanged();
}

void MachineSection::readRecord()
{
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    m_readAgain = false;
    startProgress();
    const int generation = ++m_generation;
    std::shared_ptr<const Trained> trained = m_trained;
    m_recorder->read(
            this, [this, generation, trained](store::Record *record) -> store::Recorder::ReadResult {
                // On the record's thread: only the games are read here.
                auto games = std::make_shared<std::vector<store::PlayedGame>>();
                auto texts = std::make_shared<std::map<QString, std::u32string>>(trained->texts);
                if (record) {
                    if (auto played = store::playedGames(*record))
                        *games = std::move(*played);
                    if (auto played = record->playedTexts())
                        texts->insert(played->begin(), played->end());
                }
                return [this, generation, trained, games, texts] {
                    m_reading = false;
                    m_wholeTexts = texts;
                    if (m_readAgain) {
                        readRecord();
                        return;
                    }
                    if (generation != m_generation)
                        return;
                    ++m_scoring;
                    auto *watcher = new QFutureWatcher<std::shared_ptr<const Scored>>(this);
                    connect(watcher, &QFutureWatcher<std::shared_ptr<const Scored>>::finished, this,
                            [this, watcher, generation] {
                                --m_scoring;
                                watcher->deleteLater();
                                if (generation == m_generation)
                                    showScored(watcher->result(), generation);
                            });
                    const char32_t separator = m_environment.decimalSeparator();
                    const auto progressOf = progressReporter();
                    watcher->setFuture(QtConcurrent::run(backgroundPool(), [trained, games, texts,
                                                                            separator, progressOf] {
                        const auto scoredTexts = machine::scoredTexts(*games, *texts);
                        const auto model = trained->trainer->modelFor(scoredTexts, progressOf);
                        auto machine = std::make_shared<std::vector<machine::ScoredGame>>(
                                machine::scoreGames(*model, *games, scoredTexts));
                        const auto groups = machine::gameGroups(*games, *machine);
                        const auto figures
                                = machine::groupFigures(groups, parallelOn(backgroundPool()));
                        auto scored = std::make_shared<Scored>();
                        // All games, texts 0 to 2, then each passage set.
                        for (std::size_t g = 0; g < groups.size(); ++g) {
                            QString prefix;
                            if (g < 4) {
                                prefix = QString::fromLatin1(kRows[g + 1].prefix);
                            } else {
                                prefix = setPrefix(g - 4);
                                scored->setNames.push_back(groups[g].name);
                            }
                            rowFigures(prefix, figures[g], shortfallOf(groups[g].machine),
                                       separator, scored->figures);
                        }
                        scored->trainingLetters = model->trainingLetters();
                        for (const MachineGame &game : groups[0].machine)
                            for (std::size_t k = 0; k < game.counts.size(); ++k)
                                scored->allCounts[k] += game.counts[k];
                        scored->games = games;
                        scored->machine = std::move(machine);
                        return std::shared_ptr<const Scored>(std::move(scored));
                    }));
                };
            });
}

void MachineSection::scoreByContext(std::shared_ptr<const std::vector<store::PlayedGame>> games,
                                    std::shared_ptr<const std::vector<machine::ScoredGame>> machine,
                                    int generation)
{
    ++m_scoring;
    auto *watcher = new QFutureWatcher<std::shared_ptr<const Scored>>(this);
    connect(watcher, &QFutureWatcher<std::shared_ptr<const Scored>>::finished, this,
            [this, watcher, generation] {
                --m_scoring;
                watcher->deleteLater();
                if (generation == m_generation)
                    showScored(watcher->result(), generation);
                else
                    updateProgress();
            });
    const char32_t separator = m_environment.decimalSeparator();
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [games, machine, separator] {
        auto scored = std::make_shared<Scored>();
        scored->byContext = true;
        const machine::ContextTables tables = machine::contextTables(*games, *machine);
        const ParallelFor parallel = parallelOn(backgroundPool());
        writeOut(tables.people.rows(parallel), tables.machine.rows(parallel), separator,
                 scored->figures, scored->contextPoints, scored->contextTop);
        return std::shared_ptr<const Scored>(std::move(scored));
    }));
}

void MachineSection::scoreClass(std::shared_ptr<const std::vector<store::PlayedGame>> games)
{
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
            showTrainingSize(letters);
            markRecordStale();
            refresh();
        }
        emit classScored(figures);
        scoreClassNow();
    });
    std::shared_ptr<const Trained> trained = m_trained;
    std::shared_ptr<const std::vector<store::PlayedGame>> games = std::move(m_classGames);
    m_classGames.reset();
    // The class's texts whole where the record holds them too.
    std::shared_ptr<const std::map<QString, std::u32string>> whole = m_wholeTexts;
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [trained, games, whole] {
        const auto texts = machine::scoredTexts(*games, whole ? *whole : trained->texts);
        const auto model = trained->trainer->modelFor(texts);
        const auto machine = machine::scoreGames(*model, *games, texts);
        const auto groups = machine::gameGroups(*games, machine);
        return ClassScored{machineFigures(groups[0].machine, groups[0].machineBits),
                           model->trainingLetters()};
    }));
}

void MachineSection::showScored(std::shared_ptr<const Scored> scored, int generation)
{
    m_showing = std::move(scored);
    m_showingGeneration = generation;
    m_shownFigures = 0;
    showStep(generation);
}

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
    const Scored &scored = *m_showing;
    const auto next = [this, generation] {
        QTimer::singleShot(kStepGapMs, this, [this, generation] { showStep(generation); });
    };
    if (m_shownFigures < scored.figures.size()) {
        const std::size_t end = std::min(scored.figures.size(), m_shownFigures + kFiguresPerStep);
        if (m_shownFigures == 0 && !scored.byContext)
            showSetRows(scored.setNames);
        for (; m_shownFigures < end; ++m_shownFigures) {
            const Figure &figure = scored.figures[m_shownFigures];
            setFigure(figure.name, figure.text, figure.tip);
        }
        next();
        return;
    }
    if (!scored.byContext) {
        // The groups' rows are shown: the shares of all games go to the
        // window's chart, and the table by letters known is computed.
        m_allCounts = scored.allCounts;
        showTrainingSize(scored.trainingLetters);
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
    const std::size_t chartStep = m_shownFigures - scored.figures.size();
    if (chartStep == 0) {
        // A new range lays the chart out anew: only when it changes.
        if (auto *y
            = qobject_cast<QValueAxis *>(m_contextView->chart()->axes(Qt::Vertical).value(0));
            y && y->max() != scored.contextTop)
            y->setRange(0, scored.contextTop);
        ++m_shownFigures;
        next();
        return;
    }
    if (chartStep <= scored.contextPoints.size()) {
        m_contextSeries[chartStep - 1]->replace(scored.contextPoints[chartStep - 1]);
        ++m_shownFigures;
        next();
        return;
    }
    m_showing.reset();
    updateProgress();
    emit figuresChanged();
    emit recordScored();
}

} // namespace velmora::ui

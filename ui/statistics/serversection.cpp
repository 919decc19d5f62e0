/*
 * Shows the figures of a class kept on a server: a status line, a grid with the class and the
 * machine, and a table by player. While the section is active, a timer asks the link for counts,
 * and the answers come back as signals. `showCounts` hands a copy of the counts to a background
 * pool, where `compute` works them out, and a future watcher brings the result back to
 * `showFigures` on the widgets' thread. A flag keeps two computations from overlapping. The
 * machine's row is filled separately, by `showMachine`.
 */
#include "serversection.h"
#include "backgroundpool.h"
#include "detailstoggle.h"
#include "displayname.h"
#include "figuretext.h"
#include "serverlink.h"

#include <QFutureWatcher>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora::ui {

namespace {

// `caption` is what the user reads; `name` is the label's object name, by which `figure` finds it.
struct Column
{
    const char16_t *caption;
    const char *name;
};
// The order is binding: `showFigures` writes the labels by index, so a column moved or added here
// has to be changed there as well.
constexpr std::array<Column, ServerSection::kClassColumns> kColumns{{
        {u"Παίκτες", "classPlayers"},
        {u"Παιχνίδια", "classGames"},
        {u"Γράμματα", "classLetters"},
        {u"Άνω όριο U", "classUpper"},
        {u"Κάτω όριο L", "classLower"},
        {u"Διάστημα 95% του U", "classInterval"},
}};

// Under this property a machine label keeps its caption without the figure, so that its accessible
// name can be put together again whenever the figure changes.
constexpr char kCaptionProperty[] = "velmoraFigureCaption";

// The sentences begin with a space because they are appended to the status text. A negative count
// adds nothing, 0 says that everything has been sent, and 12 says that 12 letters are waiting.
QString waiting(qint64 pending)
{
    if (pending < 0)
        return QString();
    if (pending == 0)
        return QStringLiteral(" Όλα τα γράμματα αυτού του υπολογιστή έχουν σταλεί.");
    return QStringLiteral(" %1 γράμματα περιμένουν να σταλούν.").arg(pending);
}

} // namespace

// The link is not owned. It must not be null, as its status is read before the constructor ends,
// and it must outlive the section, which goes on asking it.
ServerSection::ServerSection(Environment environment, server::ServerLink *link, QWidget *parent)
    : QGroupBox(QStringLiteral("Η τάξη στον διακομιστή"), parent),
      m_environment(std::move(environment)),
      m_link(link),
      m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("serverSection"));
    auto *layout = new QVBoxLayout(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("serverStatus"));
    m_status->setWordWrap(true);
    // The text contains the host and database names; as plain text, characters such as < in them
    // are shown and not read as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);
    // The server's own words, in its language, only on request.
    m_details = new DetailsToggle(QStringLiteral("server"), this);
    layout->addWidget(m_details);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    // Each column gets its caption in row 0 and its value in row 1. The values begin as the dash
    // and keep it until the first counts have been worked out.
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        auto *header = new QLabel(QString::fromUtf16(kColumns[c].caption), this);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(header, 0, int(c));
        auto *value = new QLabel(QString::fromUtf16(kNoFigure), this);
        value->setObjectName(QString::fromLatin1(kColumns[c].name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setAccessibleName(QStringLiteral("Τάξη, ") + header->text());
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_classFigures[c] = value;
        grid->addWidget(value, 1, int(c));
    }
    // The machine on the class's letters, under the class's figures: its
    // letters, U, L and interval, and its bits per letter.
    auto *machine = new QLabel(QStringLiteral("Μηχανή"), this);
    // The word stands under the games column, so the machine's figures can start one further on,
    // under the letters.
    grid->addWidget(machine, 2, 1);
    auto *bitsHeader = new QLabel(QStringLiteral("bit ανά γράμμα"), this);
    QFont bold = bitsHeader->font();
    bold.setBold(true);
    bitsHeader->setFont(bold);
    bitsHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The class has no figure of this kind, so the header takes the first column after the class's
    // own, index 6.
    grid->addWidget(bitsHeader, 0, int(kColumns.size()));
    const std::array<std::pair<const char16_t *, const char *>, kMachineColumns> machineColumns{{
            {u"Γράμματα", "classMachineLetters"},
            {u"Άνω όριο U", "classMachineUpper"},
            {u"Κάτω όριο L", "classMachineLower"},
            {u"Διάστημα 95% του U", "classMachineInterval"},
            {u"bit ανά γράμμα", "classMachineBits"},
    }};
    for (std::size_t c = 0; c < machineColumns.size(); ++c) {
        auto *value = new QLabel(QString::fromUtf16(kNoFigure), this);
        value->setObjectName(QString::fromLatin1(machineColumns[c].second));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setProperty(kCaptionProperty, QStringLiteral("Τάξη, μηχανή, ")
                                                     + QString::fromUtf16(machineColumns[c].first));
        // The accessible name carries the figure too. For the class's labels above it is the
        // caption alone, which never changes.
        value->setAccessibleName(value->property(kCaptionProperty).toString() + QStringLiteral(": ")
                                 + value->text());
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_machineFigures[c] = value;
        // Shifted by 2 to line up with the captions of row 0: letters fall in column 2, and bits
        // per letter, at index 4, in column 6.
        grid->addWidget(value, 2, int(c) + 2);
    }
    layout->addLayout(grid);

    // The six columns match the six cells that `showFigures` makes for a player, in the same
    // order.
    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("playersTable"));
    m_table->setAccessibleName(QStringLiteral("Ανά παίκτη"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Παίκτης"), QStringLiteral("Παιχνίδια"),
                                        QStringLiteral("Γράμματα"), QStringLiteral("U"),
                                        QStringLiteral("L"), QStringLiteral("Διάστημα 95%")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setMinimumHeight(110);
    layout->addWidget(m_table);
    m_unreadable = new QLabel(this);
    m_unreadable->setObjectName(QStringLiteral("serverUnreadableRows"));
    m_unreadable->setTextFormat(Qt::PlainText);
    m_unreadable->setWordWrap(true);
    // Shown only when a result reports rows that could not be read.
    m_unreadable->hide();
    layout->addWidget(m_unreadable);

    // Sets the pace only; the timer does not run until `setActive` starts it.
    m_timer->setInterval(3000);
    // The timer merely asks. Counts arrive later through countsReady, so a slow server does not
    // hold up the window.
    connect(m_timer, &QTimer::timeout, m_link, &server::ServerLink::refreshCounts);
    connect(m_link, &server::ServerLink::statusChanged, this, &ServerSection::showStatus);
    connect(m_link, &server::ServerLink::countsReady, this, &ServerSection::showCounts);
    // The signal tells of changes from now on, so the state the link is already in has to be shown
    // once by hand.
    showStatus(m_link->status());
}

void ServerSection::setRefreshInterval(int milliseconds)
{
    // Works on a running timer too, which then begins its wait anew with the new interval.
    m_timer->setInterval(milliseconds);
}

void ServerSection::setActive(bool active)
{
    // The timer itself holds the state. A repeated call with the same value does nothing, so it
    // neither sends another request nor restarts the wait.
    if (active == m_timer->isActive())
        return;
    if (active) {
        // Asked at once, since the first tick comes only after a full interval.
        m_link->refreshCounts();
        m_timer->start();
    } else {
        m_timer->stop();
    }
}

QString ServerSection::figure(const QString &name) const
{
    const auto *label = findChild<QLabel *>(name);
    // An unknown name gives an empty string, which differs from the dash of a figure that has no
    // value.
    return label ? label->text() : QString();
}

QString ServerSection::number(long double value) const
{
    return figureText(value, m_environment.decimalSeparator());
}

QString ServerSection::interval(const std::optional<Interval> &interval) const
{
    return intervalText(interval, m_environment.decimalSeparator());
}

void ServerSection::showStatus(const server::ServerStatus &status)
{
    // The server as host and database.
    const server::ServerUrl &url = m_link->url();
    // An empty host, or one that begins with a slash and so is a path and not a name, is shown as
    // localhost. Both names go in with one call of arg, so a % in the host is not taken for a
    // place to fill.
    const QString server = QStringLiteral("%1 (βάση %2)")
                                   .arg(url.host().isEmpty() || url.host().startsWith(u'/')
                                                ? QStringLiteral("localhost")
                                                : url.host(),
                                        url.databaseName());
    QString text;
    switch (status.state) {
    case server::ServerState::NotConfigured:
        text = QStringLiteral("Δεν έχει οριστεί διακομιστής.");
        break;
    case server::ServerState::Connecting:
        text = QStringLiteral("Σύνδεση με τον διακομιστή %1…").arg(server);
        break;
    case server::ServerState::Reachable:
        text = QStringLiteral("Διακομιστής %1: συνδεδεμένος.").arg(server);
        break;
    case server::ServerState::Unreachable:
        text = QStringLiteral("Ο διακομιστής %1 δεν είναι προσβάσιμος. Τα γράμματα "
                              "φυλάσσονται εδώ και θα σταλούν μόλις γίνει προσβάσιμος.")
                       .arg(server);
        break;
    case server::ServerState::LoginRefused:
        text = QStringLiteral("Ο διακομιστής %1 δεν δέχτηκε το όνομα χρήστη ή τον κωδικό. Τα "
                              "γράμματα φυλάσσονται εδώ· στην επόμενη εκκίνηση το πρόγραμμα "
                              "ζητά ξανά σύνδεση.")
                       .arg(server);
        break;
    case server::ServerState::SchemaMissing:
        text = QStringLiteral("Ο διακομιστής %1 δεν έχει ετοιμαστεί: ο διαχειριστής του τρέχει "
                              "velmora --init-server. Τα γράμματα φυλάσσονται εδώ.")
                       .arg(server);
        break;
    case server::ServerState::SchemaNewer:
        text = QStringLiteral("Ο διακομιστής %1 ετοιμάστηκε από νεότερη έκδοση του Velmora. Τα "
                              "γράμματα φυλάσσονται εδώ.")
                       .arg(server);
        break;
    case server::ServerState::NotAPlayer:
        text = QStringLiteral("Συνδεδεμένος στον διακομιστή %1 με όνομα χρήστη που δεν είναι "
                              "παίκτης της τάξης: τα γράμματα αυτού του υπολογιστή δεν "
                              "στέλνονται εκεί· φαίνονται τα στοιχεία της τάξης.")
                       .arg(server);
        break;
    case server::ServerState::Rejected:
        text = QStringLiteral("Ο διακομιστής %1 δεν δέχτηκε τα γράμματα. Φυλάσσονται εδώ.")
                       .arg(server);
        break;
    }
    // The games the server did not take, each named, as on standard error.
    if (!status.refused.empty()) {
        // Added whatever the state is, so even a connected server's line can go on with a list of
        // refused games.
        QStringList games;
        for (const server::RefusedGame &game : status.refused) {
            // Two problem codes have their own wording; the last wording serves for every other
            // code.
            const QString why = game.problem == QLatin1String("conflict")
                                        ? QStringLiteral("ο διακομιστής έχει άλλα δεδομένα του")
                                : game.problem == QLatin1String("malformed")
                                        ? QStringLiteral("χαλασμένη εγγραφή")
                                        : QStringLiteral("παιχνίδι άλλου χρήστη");
            games << QStringLiteral("%1 (%2)").arg(game.game.toString(QUuid::WithoutBraces), why);
        }
        text += QStringLiteral(" Παιχνίδια που δεν δέχτηκε ο διακομιστής και φυλάσσονται εδώ: %1.")
                        .arg(games.join(QStringLiteral(", ")));
    }
    // The sentence on waiting letters comes last, after any refused games.
    m_status->setText(text + waiting(status.pendingGuesses));
    m_details->setDetails(status.message);
}

// Runs on a pool thread, so it works from its argument alone and touches neither members nor
// widgets. Texts that need the decimal separator are left to `showFigures`.
ServerSection::Figures ServerSection::compute(const server::ServerCounts &counts)
{
    Figures figures;
    // The games are kept apart as well as summed: the bounds need the pooled counts, but the
    // interval is worked out from the separate games.
    std::vector<PressCounts> all;
    for (const server::GameCounts &game : counts.games)
        all.push_back(game.counts);
    // The map is ordered by player name, which gives the table a stable order of rows from one
    // refresh to the next.
    const std::map<QString, std::vector<PressCounts>> byPlayer = counts.gamesByPlayer();
    figures.players = byPlayer.size();
    figures.games = all.size();
    figures.total = pooled(all);
    figures.bounds = bounds(figures.total);
    figures.interval = upperInterval(all);
    figures.shortfall = intervalShortfallText(all);
    figures.unreadable = counts.unreadable;
    // Each player goes through the same steps as the class, over that player's games alone. The
    // reason for a missing interval is put into words here too, while the games are at hand.
    for (const auto &[name, games] : byPlayer)
        figures.perPlayer.push_back({name, games.size(), bounds(pooled(games)),
                                     upperInterval(games), intervalShortfallText(games)});
    return figures;
}

void ServerSection::showMachine(const MachineFigures &figures)
{
    // Without letters the count is shown as 0, while U, L and the bits become dashes, so that no 0
    // passes for a measured value.
    const bool any = figures.bounds.letters > 0;
    const QString dash = QString::fromUtf16(kNoFigure);
    // Letters, U, L, U's interval, bits per letter.
    const std::array<QString, kMachineColumns> cells{
            QString::number(figures.bounds.letters),
            any ? number(figures.bounds.upper) : dash,
            any ? lowerText(figures.bounds, m_environment.decimalSeparator()) : dash,
            interval(figures.intervals ? std::optional(figures.intervals->upper) : std::nullopt),
            any ? number(figures.crossEntropy) : dash,
    };
    // Text and accessible name change together; otherwise a screen reader would go on reading the
    // former figure.
    for (std::size_t c = 0; c < cells.size(); ++c) {
        QLabel *label = m_machineFigures[c];
        label->setText(cells[c]);
        label->setAccessibleName(label->property(kCaptionProperty).toString() + QStringLiteral(": ")
                                 + cells[c]);
    }
}

void ServerSection::showCounts(const server::ServerCounts &counts)
{
    // Sent before the check for a running computation, so the played games are passed on even when
    // the figures of these counts are skipped. The receivers share one constant copy.
    if (counts.playedRead)
        emit classGamesRead(std::make_shared<const std::vector<store::PlayedGame>>(counts.played));
    // One computation at a time; counts that come meanwhile wait for the
    // next tick.
    if (m_computing)
        return;
    // The flag is set here and cleared in the handler below, which runs on this object's thread,
    // so it needs no lock.
    m_computing = true;
    // As a child of the section the watcher goes with it: if the section is closed first, the
    // handler does not run, and the computation goes on with its own copy of the counts.
    auto *watcher = new QFutureWatcher<Figures>(this);
    // Connected before the future is set, so a computation that ends quickly is not missed.
    connect(watcher, &QFutureWatcher<Figures>::finished, this, [this, watcher] {
        // Cleared before the figures are shown, so that counts arriving in answer to the signals
        // sent there are not turned away.
        m_computing = false;
        // Deletion is put off to the event loop because the watcher is still sending this signal,
        // and its result is read on the next line.
        watcher->deleteLater();
        showFigures(watcher->result());
    });
    // At idle priority, like the rest of the statistics' work.
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [counts] { return compute(counts); }));
}

void ServerSection::showFigures(const Figures &figures)
{
    // Decides between figure and dash for U and L only. The counts stay numbers, so a class
    // without games shows 0 players, 0 games and 0 letters.
    const bool any = figures.bounds.letters > 0;
    const QString dash = QString::fromUtf16(kNoFigure);
    // In the order of kColumns.
    m_classFigures[0]->setText(QString::number(figures.players));
    m_classFigures[1]->setText(QString::number(figures.games));
    m_classFigures[2]->setText(QString::number(figures.bounds.letters));
    m_classFigures[3]->setText(any ? number(figures.bounds.upper) : dash);
    m_classFigures[4]->setText(any ? lowerText(figures.bounds, m_environment.decimalSeparator())
                                   : dash);
    // Set on every refresh, even to an empty text, so that a note from earlier counts does not
    // linger.
    m_classFigures[4]->setToolTip(lowerNote(figures.bounds));
    m_classFigures[5]->setText(interval(figures.interval));
    m_classFigures[5]->setToolTip(figures.shortfall);

    // Fits the table to the players of this result: rows of players no longer there go, and the
    // remaining cells are replaced below.
    m_table->setRowCount(int(figures.perPlayer.size()));
    for (std::size_t r = 0; r < figures.perPlayer.size(); ++r) {
        const PlayerFigures &player = figures.perPlayer[r];
        // In the order of the table's headers. The name is passed through displayName because it
        // comes from the server.
        const QStringList cells{store::displayName(player.name),
                                QString::number(player.games),
                                QString::number(player.bounds.letters),
                                number(player.bounds.upper),
                                lowerText(player.bounds, m_environment.decimalSeparator()),
                                interval(player.interval)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Counted from the end: the last cell, the interval, gets the reason why it is
            // missing, and the one before it, L, gets its own note.
            if (c == cells.size() - 1)
                item->setToolTip(player.shortfall);
            else if (c == cells.size() - 2)
                item->setToolTip(lowerNote(player.bounds));
            // The table takes over the item and deletes the one that was in the cell, so repeated
            // refreshes do not pile up items.
            m_table->setItem(int(r), c, item);
        }
    }
    // The same line as the class's report prints, shown escaped.
    const QString unreadable = server::unreadableRowsLine(figures.unreadable);
    m_unreadable->setText(store::displayName(unreadable));
    // The line before escaping decides; when it is empty the label is hidden and takes up no
    // space.
    m_unreadable->setVisible(!unreadable.isEmpty());
    // Both signals come after the widgets are filled, so a receiver that reads a label through
    // `figure` finds the new values.
    emit classCountsChanged(figures.total);
    emit figuresShown();
}

} // namespace velmora::ui

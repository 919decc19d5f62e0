#pragma once

#include "environment.h"
#include "servercounts.h"
#include "serverstatus.h"
#include "velmora/machinegame.h"
#include "velmora/statistics.h"

#include <QGroupBox>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTableWidget;
class QTimer;

namespace velmora::server {
class ServerLink;
}

namespace velmora::ui {

class DetailsToggle;

// The class on the shared server, in the statistics window: how things
// stand with the server and how many guesses wait, then players, games,
// letters, U, L and the interval over all players' games, and a table per
// player. While active it asks for fresh counts every few seconds; the
// counts are read on the uploader's thread and the figures computed on a
// worker thread, so the window never waits for the server.
class ServerSection : public QGroupBox
{
    Q_OBJECT
public:
    ServerSection(Environment environment, server::ServerLink *link, QWidget *parent = nullptr);

    // Refreshing runs while the window is shown.
    void setActive(bool active);
    void setRefreshInterval(int milliseconds);

    static constexpr std::size_t kClassColumns = 6;
    static constexpr std::size_t kMachineColumns = 5;

    // The text of a figure by its object name, e.g. "classUpper", for tests.
    QString figure(const QString &name) const;
    // The machine's row on the class's letters.
    void showMachine(const velmora::MachineFigures &figures);
    QTableWidget *playersTable() const { return m_table; }

signals:
    // The class's counts, pooled over every game on the server.
    void classCountsChanged(const velmora::PressCounts &counts);
    // The class's games with their letters, read again when they changed:
    // for the machine to play them.
    void classGamesRead(std::shared_ptr<const std::vector<velmora::store::PlayedGame>> games);
    // Fresh figures are shown.
    void figuresShown();

private:
    struct PlayerFigures
    {
        QString name;
        std::size_t games = 0;
        Bounds bounds;
        std::optional<Interval> interval;
        QString shortfall; // why there is no interval
    };
    struct Figures
    {
        std::size_t players = 0;
        std::size_t games = 0;
        PressCounts total{};
        Bounds bounds;
        std::optional<Interval> interval;
        QString shortfall; // why there is no interval
        std::vector<PlayerFigures> perPlayer;
        qint64 unreadable = 0; // rows of the server left out
    };
    static Figures compute(const server::ServerCounts &counts);

    void showStatus(const server::ServerStatus &status);
    void showCounts(const server::ServerCounts &counts);
    void showFigures(const Figures &figures);
    QString number(long double value) const;
    QString interval(const std::optional<Interval> &interval) const;

    Environment m_environment;
    DetailsToggle *m_details = nullptr; // the server's words
    server::ServerLink *m_link;
    QTimer *m_timer;
    QLabel *m_status;
    // The class's figures: players, games, letters, U, L, U's interval;
    // the machine's on its letters: letters, U, L, U's interval, bits.
    std::array<QLabel *, kClassColumns> m_classFigures{};
    std::array<QLabel *, kMachineColumns> m_machineFigures{};
    QTableWidget *m_table;
    // How many rows of the server could not be read; hidden when none.
    QLabel *m_unreadable;
    bool m_computing = false;
};

} // namespace velmora::ui

/*
 * Makes the main window at once and the result, About and statistics windows on first use, and
 * carries signals between them. New games and solved letters pass through gameStarted and
 * letterSolved to the recorder and to an existing statistics panel. The latest estimate is kept
 * here, since it can arrive before there is a result window to show it. The server link is handed
 * over only when the statistics panel is created.
 */
#include "program.h"
#include "aboutwindow.h"
#include "mainwindow.h"
#include "recorder.h"
#include "resultwindow.h"
#include "statisticspanel.h"

#include <QCoreApplication>

namespace velmora::ui {

// The main window gets its copy of the environment before the original is moved into
// m_environment. That order comes from the members' declaration in the class, not from this list,
// so m_mainWindow must stay declared ahead of m_environment.
Program::Program(Environment environment, store::Recorder *recorder)
    : m_mainWindow(std::make_unique<MainWindow>(environment)),
      m_environment(std::move(environment)),
      m_recorder(recorder)
{
    MainWindow *window = m_mainWindow.get();
    // The first game began with the window, before this connection.
    if (m_recorder)
        m_recorder->gameStarted(window->game().newGame());
    QObject::connect(window, &MainWindow::gameStarted, window,
                     [this](const NewGame &game) { gameStarted(game); });
    QObject::connect(window, &MainWindow::letterSolved, window,
                     [this](const SolvedLetter &letter) { letterSolved(letter); });
    // Connected ahead of the result window below, because Qt calls slots in the order of their
    // connection.
    if (m_recorder) {
        QObject::connect(window, &MainWindow::textFinished, m_recorder,
                         &store::Recorder::gameFinished);
        QObject::connect(window, &MainWindow::closed, m_recorder, &store::Recorder::gameClosed);
    }
    // A window that cannot be made is reported, and play goes on.
    const auto openStatistics = [this] {
        if (StatisticsPanel *panel = statistics())
            panel->showStatistics();
    };
    QObject::connect(window, &MainWindow::statisticsRequested, window, openStatistics);

    QObject::connect(window, &MainWindow::resultValueChanged, window, [this](const QString &value) {
        m_resultValue = value;
        if (m_resultWindow)
            m_resultWindow->setValue(value);
    });
    QObject::connect(window, &MainWindow::textFinished, window,
                     [this] { resultWindow()->showResult(); });
    QObject::connect(window, &MainWindow::creditClicked, window,
                     [this] { aboutWindow()->showAbout(); });
    // Closing the main window ends the program, whatever else is open.
    QObject::connect(window, &MainWindow::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
}

Program::~Program() = default;

ResultWindow *Program::resultWindow()
{
    if (!m_resultWindow) {
        MainWindow *window = m_mainWindow.get();
        m_resultWindow = new ResultWindow(window);
        // With no estimate yet, the window keeps the value it was constructed with.
        if (m_resultValue)
            m_resultWindow->setValue(*m_resultValue);
        // This goes through statistics() at each click, so a panel that could not be made earlier
        // is tried again.
        QObject::connect(m_resultWindow, &ResultWindow::valueClicked, window, [this] {
            if (StatisticsPanel *panel = statistics())
                panel->showStatistics();
        });
        QObject::connect(m_resultWindow, &ResultWindow::playAgainRequested, window,
                         &MainWindow::newGame);
        QObject::connect(m_resultWindow, &ResultWindow::closeRequested, window, &QWidget::close);
    }
    return m_resultWindow;
}

bool Program::resultShown() const
{
    return m_resultWindow && m_resultWindow->isVisible();
}

AboutWindow *Program::aboutWindow()
{
    if (!m_aboutWindow)
        m_aboutWindow = new AboutWindow(m_mainWindow.get());
    return m_aboutWindow;
}

void Program::gameStarted(const NewGame &game)
{
    if (m_recorder)
        m_recorder->gameStarted(game);
    // Tests the pointer instead of calling statistics(), which would create the panel, or report
    // an error, at the start of each game.
    if (m_statistics)
        m_statistics->refreshIfVisible();
}

void Program::letterSolved(const SolvedLetter &letter)
{
    if (m_recorder)
        m_recorder->letterSolved(letter);
    // As for a new game, the recorder has been told by now, so a refresh can include this letter.
    if (m_statistics)
        m_statistics->refreshIfVisible();
}

StatisticsPanel *Program::statistics()
{
    if (!m_statistics) {
        if (!m_environment.createStatistics) {
            m_environment.reportError(
                    QStringLiteral("The statistics are not available in this build"));
            return nullptr;
        }
        // A null result is stored as it is, so the next request tries again instead of remembering
        // the failure.
        m_statistics = m_environment.createStatistics(m_environment, m_mainWindow->game(),
                                                      m_recorder, m_serverLink, m_mainWindow.get());
    }
    return m_statistics;
}

void Program::show()
{
    m_mainWindow->show();
}

} // namespace velmora::ui

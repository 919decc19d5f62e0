/*
 * Joins the betting window to an optional recorder and to a result window made on first use. The
 * recorder is connected to the end of a text before the result window is. Requests to play again
 * or close go from the result window back to the betting window, whose closing ends the program.
 */
#include "bettingprogram.h"
#include "bettingwindow.h"
#include "recorder.h"
#include "resultwindow.h"

#include <QCoreApplication>

namespace velmora::ui {

BettingProgram::BettingProgram(Environment environment, store::Recorder *recorder)
    : m_window(std::make_unique<BettingWindow>(std::move(environment))), m_recorder(recorder)
{
    BettingWindow *window = m_window.get();
    if (m_recorder) {
        // The first game began with the window, before this connection.
        m_recorder->gameStarted(NewGame{window->game().text()});
        QObject::connect(window, &BettingWindow::gameStarted, m_recorder,
                         &store::Recorder::gameStarted);
        QObject::connect(window, &BettingWindow::betPlaced, m_recorder,
                         &store::Recorder::betPlaced);
        QObject::connect(window, &BettingWindow::textFinished, m_recorder,
                         &store::Recorder::gameFinished);
        QObject::connect(window, &BettingWindow::closed, m_recorder, &store::Recorder::gameClosed);
    }
    QObject::connect(window, &BettingWindow::textFinished, window, [this] {
        ResultWindow *result = resultWindow();
        // The estimate is read when the text ends and set before the window is shown.
        result->setValue(m_window->estimateText());
        result->showResult();
    });
    // Queued, so that quitting waits until the closing window's handlers have returned to the
    // event loop.
    QObject::connect(window, &BettingWindow::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
}

BettingProgram::~BettingProgram() = default;

ResultWindow *BettingProgram::resultWindow()
{
    // The connections are made together with the window, once; repeating them at each call would
    // start several games for one request.
    if (!m_resultWindow) {
        BettingWindow *window = m_window.get();
        m_resultWindow = new ResultWindow(window);
        QObject::connect(m_resultWindow, &ResultWindow::playAgainRequested, window,
                         &BettingWindow::newGame);
        QObject::connect(m_resultWindow, &ResultWindow::closeRequested, window, &QWidget::close);
    }
    return m_resultWindow;
}

void BettingProgram::show()
{
    m_window->show();
}

} // namespace velmora::ui

#include "serverlink.h"

#include <QThread>

#include <cstdio>

namespace velmora::server {

namespace {

constexpr unsigned long kStopWaitMs = 10000;

void printToStandardError(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

QString noticeFor(const ServerUrl &url, const ServerStatus &status)
{
    const QString server = url.redacted();
    switch (status.state) {
    case ServerState::LoginRefused:
        return QStringLiteral("velmora: the server %1 refused the login: %2. Guesses are kept "
                              "on this machine and sent once the login is accepted.")
                .arg(server, status.message);
    case ServerState::SchemaMissing:
    case ServerState::SchemaNewer:
        return QStringLiteral("velmora: %1 Guesses are kept on this machine.").arg(status.message);
    case ServerState::Unreachable:
        return QStringLiteral("velmora: the server %1 cannot be reached: %2. Guesses are kept "
                              "on this machine and sent when it can.")
                .arg(server, status.message);
    case ServerState::Rejected:
        return QStringLiteral("velmora: the server %1 refused the guesses sent: %2. They are "
                              "kept on this machine.")
                .arg(server, status.message);
    case ServerState::NotConfigured:
    case ServerState::Connecting:
    case ServerState::Reachable:
        break;
    }
    return {};
}

ServerLink::ServerLink(ServerUrl url, PendingRecordsFactory pending, UploaderTiming timing,
                       QObject *parent)
    : QObject(parent), m_url(url), m_report(printToStandardError)
{
    qRegisterMetaType<ServerStatus>();
    qRegisterMetaType<ServerCounts>();
    m_status.state = ServerState::Connecting;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("velmora-uploader"));
    m_uploader = std::make_unique<Uploader>(std::move(url), std::move(pending), timing);
    m_uploader->moveToThread(m_thread.get());
    connect(m_thread.get(), &QThread::started, m_uploader.get(), &Uploader::start);
    // Runs in the worker thread once its event loop has ended, so that the
    // connection is closed in the thread that opened it.
    connect(m_thread.get(), &QThread::finished, m_uploader.get(), &Uploader::stop,
            Qt::DirectConnection);
    connect(m_uploader.get(), &Uploader::statusChanged, this, &ServerLink::onStatus);
    connect(m_uploader.get(), &Uploader::countsReady, this, &ServerLink::countsReady);
    connect(m_uploader.get(), &Uploader::countsFailed, this, &ServerLink::countsFailed);
}

ServerLink::~ServerLink()
{
    stop();
}

void ServerLink::setNoticeReporter(std::function<void(const QString &)> reporter)
{
    m_report = std::move(reporter);
}

void ServerLink::start()
{
    if (m_thread && !m_thread->isRunning())
        m_thread->start();
}

bool ServerLink::stop()
{
    if (!m_thread)
        return true;
    if (m_thread->isRunning()) {
        m_thread->quit();
        if (!m_thread->wait(kStopWaitMs)) {
            // A login or a statement that the network holds up: leave the
            // thread to end with the process rather than block it. What
            // it was sending stays recorded here and goes next time.
            m_report(QStringLiteral("velmora: the server %1 did not answer in time; unsent "
                                    "guesses stay on this machine.")
                             .arg(m_url.redacted()));
            // Neither may be destroyed while the thread runs: the thread
            // takes the uploader with it once it ends, after the
            // uploader's stop, and the thread object itself is left to the
            // end of the process, which is what stops it.
            connect(
                    m_thread.get(), &QThread::finished, m_thread.get(),
                    [uploader = m_uploader.release()] { delete uploader; }, Qt::DirectConnection);
            (void)m_thread.release();
            return false;
        }
    }
    m_uploader.reset();
    m_thread.reset();
    return true;
}

void ServerLink::recordsAdded()
{
    if (m_uploader)
        QMetaObject::invokeMethod(m_uploader.get(), &Uploader::wake, Qt::QueuedConnection);
}

void ServerLink::refreshCounts()
{
    if (m_uploader)
        QMetaObject::invokeMethod(m_uploader.get(), &Uploader::fetchCounts, Qt::QueuedConnection);
}

void ServerLink::onStatus(const ServerStatus &status)
{
    m_status = status;
    const QString notice = noticeFor(m_url, status);
    if (!notice.isEmpty() && !m_noticed.contains(int(status.state))) {
        m_noticed.insert(int(status.state));
        m_report(notice);
    }
    for (const RefusedGame &game : status.refused) {
        if (m_noticedGames.contains(game.game))
            continue;
        m_noticedGames.insert(game.game);
        m_report(QStringLiteral("velmora: the server %1 did not take the game %2 (%3); it is "
                                "kept on this machine, not marked as sent.")
                         .arg(m_url.redacted(), game.game.toString(QUuid::WithoutBraces),
                              game.problem));
    }
    emit statusChanged(status);
}

} // namespace velmora::server

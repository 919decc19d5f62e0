#include "serverlink.h"

#include <QEventLoop>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>

#ifdef __linux__
#    include <pthread.h>
#endif

namespace velmora::server {

namespace {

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
    case ServerState::NotAPlayer:
        return QStringLiteral("velmora: the login %1 is not one of the class's players on the "
                              "server %2, so nothing is sent there; the games are recorded on "
                              "this machine only.")
                .arg(status.message, server);
    case ServerState::NotConfigured:
    case ServerState::Connecting:
    case ServerState::Reachable:
        break;
    }
    return {};
}

struct ServerLink::Worker
{
    std::mutex mutex;
    std::condition_variable changed;
    // While the thread runs its event loop: the uploader, which lives in the
    // thread, and the loop. Cleared before either goes.
    Uploader *uploader = nullptr;
    QEventLoop *loop = nullptr;
    bool connected = false; // the link has connected to the uploader's signals
    bool ended = false; // the uploader has closed its connection and is gone

    // The worker thread: makes the uploader in this thread, waits until the
    // link listens to it, runs it until the link asks the loop to quit, and
    // closes its connection in the thread that opened it. The uploader is
    // cleared under the lock before it goes, so that the link may break it
    // off while it is set.
    static void run(const std::shared_ptr<Worker> &worker, ServerUrl url,
                    PendingRecordsFactory pending, UploaderTiming timing)
    {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "velmora-upload");
#endif
        {
            QEventLoop loop;
            Uploader uploader(std::move(url), std::move(pending), timing);
            {
                std::unique_lock lock(worker->mutex);
                worker->uploader = &uploader;
                worker->loop = &loop;
                worker->changed.notify_all();
                worker->changed.wait(lock, [&] { return worker->connected; });
            }
            uploader.start();
            loop.exec();
            {
                const std::lock_guard lock(worker->mutex);
                worker->uploader = nullptr;
                worker->loop = nullptr;
            }
            uploader.stop();
        }
        const std::lock_guard lock(worker->mutex);
        worker->ended = true;
        worker->changed.notify_all();
    }
};

ServerLink::ServerLink(ServerUrl url, PendingRecordsFactory pending, UploaderTiming timing,
                       QObject *parent)
    : QObject(parent),
      m_url(std::move(url)),
      m_pending(std::move(pending)),
      m_timing(timing),
      m_report(printToStandardError)
{
    qRegisterMetaType<ServerStatus>();
    qRegisterMetaType<ServerCounts>();
    m_status.state = ServerState::Connecting;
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
    if (m_started)
        return;
    m_started = true;
    auto worker = std::make_shared<Worker>();
    m_thread = std::thread(&Worker::run, worker, m_url, std::move(m_pending), m_timing);
    std::unique_lock lock(worker->mutex);
    worker->changed.wait(lock, [&] { return worker->uploader != nullptr; });
    // Made in the worker thread, so its signals come here queued.
    Uploader *uploader = worker->uploader;
    connect(uploader, &Uploader::statusChanged, this, &ServerLink::onStatus);
    connect(uploader, &Uploader::countsReady, this, &ServerLink::countsReady);
    connect(uploader, &Uploader::countsFailed, this, &ServerLink::countsFailed);
    worker->connected = true;
    worker->changed.notify_all();
    m_worker = std::move(worker);
    lock.unlock();
    for (const auto slot : std::exchange(m_beforeStart, {}))
        post(slot);
}

bool ServerLink::stop()
{
    if (!m_worker)
        return true;
    const std::shared_ptr<Worker> worker = std::move(m_worker);
    std::unique_lock lock(worker->mutex);
    // Run when the loop is back from a try under way, or at once.
    if (worker->loop)
        QMetaObject::invokeMethod(worker->loop, &QEventLoop::quit, Qt::QueuedConnection);
    const bool inTime
            = worker->changed.wait_for(lock, m_timing.stopWait, [&] { return worker->ended; });
    if (!inTime) {
        // A statement that the server or the network holds up is broken
        // off: it fails at once, and what it was sending stays recorded
        // here and goes next time. A login under way ends within its
        // connect_timeout. The thread is joined either way, so that it
        // never outlives the program's Qt SQL and libpq.
        if (worker->uploader)
            worker->uploader->breakOff();
        worker->changed.wait(lock, [&] { return worker->ended; });
    }
    lock.unlock();
    m_thread.join();
    if (!inTime)
        m_report(QStringLiteral("velmora: the server %1 did not answer in time; unsent "
                                "guesses stay on this machine.")
                         .arg(m_url.redacted()));
    return inTime;
}

void ServerLink::post(void (Uploader::*slot)())
{
    if (!m_started) {
        m_beforeStart.push_back(slot);
        return;
    }
    if (!m_worker)
        return;
    // The uploader is cleared under the lock before it goes, and an event
    // posted to it before then goes with it.
    const std::lock_guard lock(m_worker->mutex);
    if (m_worker->uploader)
        QMetaObject::invokeMethod(m_worker->uploader, slot, Qt::QueuedConnection);
}

void ServerLink::recordsAdded()
{
    post(&Uploader::wake);
}

void ServerLink::refreshCounts()
{
    post(&Uploader::fetchCounts);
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

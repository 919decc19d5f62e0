#include "uploader.h"
#include "batchsender.h"
#include "serverconnection.h"
#include "serverplayed.h"
#include "serverschema.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace velmora::server {

Uploader::Uploader(ServerUrl url, PendingRecordsFactory pending, UploaderTiming timing)
    : m_url(std::move(url)), m_pendingFactory(std::move(pending)), m_timing(timing)
{
    m_status.state = ServerState::Connecting;
}

Uploader::~Uploader()
{
    forgetSocket();
}

void Uploader::start()
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Uploader::tryNow);
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &Uploader::closeIdleConnection);
    m_pending = m_pendingFactory();
    tryNow();
}

void Uploader::wake()
{
    // New records: the count taken before them is too low, so the next
    // status counts again rather than report that nothing waits.
    m_counted = -1;
    // While waiting out a failure, new records do not shorten the wait.
    if (m_stopped || !m_timer || m_retry.count() > 0)
        return;
    schedule(std::chrono::milliseconds(0));
}

void Uploader::stop()
{
    m_stopped = true;
    if (m_timer)
        m_timer->stop();
    if (m_idleTimer)
        m_idleTimer->stop();
    m_sender.reset();
    forgetSocket();
    m_connection.reset();
    m_pending.reset();
}

void Uploader::breakOff()
{
    m_breakingOff = true;
    const std::lock_guard lock(m_socketMutex);
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

void Uploader::watchSocket()
{
    const int socket = m_connection ? m_connection->duplicateSocket() : -1;
    const std::lock_guard lock(m_socketMutex);
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = socket;
    // Broken off while logging in: the first statement fails at once.
    if (m_breakingOff && m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

void Uploader::forgetSocket()
{
    const std::lock_guard lock(m_socketMutex);
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

void Uploader::closeConnection()
{
    m_sender.reset();
    forgetSocket();
    if (m_connection)
        m_connection->close();
    m_status.connected = false;
}

void Uploader::used()
{
    if (m_idleTimer && !m_stopped)
        m_idleTimer->start(m_timing.idleClose);
}

void Uploader::closeIdleConnection()
{
    if (m_stopped || !m_connection || !m_connection->isOpen())
        return;
    closeConnection();
    publish(false);
}

void Uploader::schedule(std::chrono::milliseconds delay)
{
    if (!m_stopped)
        m_timer->start(delay);
}

void Uploader::publish(bool recount)
{
    constexpr qint64 kCountEveryMs = 2000;
    if (m_pending) {
        // What was sent since the count is taken off it; when that reaches
        // nothing, the record is counted again, so that "nothing waits" is
        // only said after a count that shows it.
        const bool sentAllCounted = m_counted >= 0 && m_status.sentGuesses != m_sentAtCount
                                    && m_counted - (m_status.sentGuesses - m_sentAtCount) <= 0;
        if (recount || m_counted < 0 || sentAllCounted || !m_sinceCount.isValid()
            || m_sinceCount.elapsed() >= kCountEveryMs) {
            m_counted = m_pending->pendingGuesses();
            m_sentAtCount = m_status.sentGuesses;
            m_sinceCount.start();
        }
        m_status.pendingGuesses
                = m_counted < 0
                          ? -1
                          : std::max<qint64>(0, m_counted - (m_status.sentGuesses - m_sentAtCount));
    }
    emit statusChanged(m_status);
}

void Uploader::failed(ServerState state, const QString &message)
{
    m_status.state = state;
    m_status.message = message;
    m_retry = m_retry.count() == 0 ? m_timing.firstRetry
                                   : std::min(m_retry * 2, m_timing.longestRetry);
    publish();
    schedule(m_retry);
}

bool Uploader::ensureConnected()
{
    if (m_connection && m_connection->isOpen() && (m_sender || m_notAPlayer))
        return true;
    m_sender.reset();
    m_notAPlayer = false;
    if (!m_connection) {
        m_connection = std::make_unique<ServerConnection>(m_url);
        m_connection->setLoggedInHook([this] { watchSocket(); });
    }
    const ServerState state = m_connection->open();
    if (state != ServerState::Reachable) {
        forgetSocket();
        m_status.connected = false;
        failed(state, m_connection->message());
        return false;
    }
    m_status.connected = true;
    used();
    // A login outside the class (the teacher's) reads the class and sends
    // nothing of this machine's, so that its own letters never join it.
    if (const Result<bool> player = isClassPlayer(m_connection->database()); player && !*player) {
        m_notAPlayer = true;
        return true;
    }
    m_sender = std::make_unique<BatchSender>(*m_connection);
    return true;
}

void Uploader::tryNow()
{
    if (m_stopped || m_breakingOff)
        return;
    if (!m_pending) {
        failed(ServerState::Rejected, QStringLiteral("The local record cannot be read."));
        return;
    }
    // A login outside the class sends nothing, ever: known once, it is not
    // asked again.
    if (m_status.state == ServerState::NotAPlayer)
        return;

    const auto next = m_pending->next(m_timing.batchGuesses);
    // Nothing to send and the server fine at the last try: looking again
    // later needs no connection.
    const bool connected = m_connection && m_connection->isOpen();
    if (next && next->isEmpty() && !connected && m_status.state == ServerState::Reachable) {
        m_retry = std::chrono::milliseconds(0);
        publish();
        schedule(m_timing.poll);
        return;
    }
    if (!ensureConnected())
        return;
    if (m_notAPlayer) {
        m_status.state = ServerState::NotAPlayer;
        m_status.message = m_connection->login();
        publish();
        return;
    }

    if (!next) {
        // The local file is busy or unreadable: the server is fine, the
        // records wait.
        m_status.state = ServerState::Reachable;
        m_status.message = next.message();
        publish();
        schedule(m_timing.longestRetry);
        return;
    }
    const UploadBatch &batch = *next;
    if (batch.isEmpty()) {
        m_retry = std::chrono::milliseconds(0);
        m_status.state = ServerState::Reachable;
        m_status.message.clear();
        publish();
        schedule(m_timing.poll);
        return;
    }
    const Result<std::vector<RefusedGame>> sent = m_sender->send(batch);
    used();
    if (!sent) {
        const QString message = m_connection->url().scrub(sent.message());
        if (sent.failure() == Failure::Lost) {
            closeConnection();
            failed(ServerState::Unreachable, message);
        } else {
            // The server's sentence only: its LINE and context parts may
            // quote the statement, which is no player's business.
            failed(ServerState::Rejected, message.section(u'\n', 0, 0).trimmed());
        }
        return;
    }
    const std::vector<RefusedGame> &refused = *sent;
    for (const RefusedGame &game : refused) {
        const bool known = std::any_of(m_status.refused.begin(), m_status.refused.end(),
                                       [&](const RefusedGame &r) { return r.game == game.game; });
        if (!known)
            m_status.refused.push_back(game);
    }
    if (const auto marked = m_pending->markUploaded(batch, refused, m_connection->login());
        !marked) {
        // Sent but not marked: the next try sends it again, which the
        // server ignores.
        m_status.message = marked.message();
        publish();
        schedule(m_timing.longestRetry);
        return;
    }
    qint64 held = 0;
    for (const GuessRecord &guess : batch.guesses) {
        held += std::none_of(refused.begin(), refused.end(),
                             [&](const RefusedGame &r) { return r.game == guess.game; });
    }
    for (const BetRecord &bet : batch.bets) {
        held += std::none_of(refused.begin(), refused.end(),
                             [&](const RefusedGame &r) { return r.game == bet.game; });
    }
    m_status.sentGuesses += held;
    if (!refused.empty()) {
        QStringList games;
        for (const RefusedGame &game : refused)
            games << QStringLiteral("%1 (%2)").arg(game.game.toString(QUuid::WithoutBraces),
                                                   game.problem);
        const QString message = QStringLiteral("the server did not take %1 of the games sent, "
                                               "kept on this machine: %2")
                                        .arg(refused.size())
                                        .arg(games.join(QStringLiteral(", ")));
        for (const RefusedGame &game : refused)
            m_pending->setAside(game);
        m_retry = std::chrono::milliseconds(0);
        m_status.state = ServerState::Reachable;
        m_status.message = message;
        publish(true);
        schedule(std::chrono::milliseconds(0));
        return;
    }
    m_retry = std::chrono::milliseconds(0);
    m_status.state = ServerState::Reachable;
    m_status.message.clear();
    publish(false);
    schedule(std::chrono::milliseconds(0));
}

void Uploader::fetchCounts()
{
    if (m_stopped || m_breakingOff)
        return;
    // The connection given back when idle is opened again for the counts,
    // while the server was fine at the last try; else the retries decide.
    const bool usable
            = m_status.state == ServerState::Reachable || m_status.state == ServerState::NotAPlayer;
    if (!usable || !ensureConnected()) {
        emit countsFailed(m_status.message.isEmpty() ? describe(m_status.state) : m_status.message);
        return;
    }
    used();
    Result<ServerCounts> counts = fetchServerCounts(m_connection->database());
    if (counts) {
        const std::pair<std::size_t, qint64> size{counts->games.size(), counts->letters()};
        if (size != m_playedSize) {
            Result<std::vector<store::PlayedGame>> played
                    = fetchServerPlayed(m_connection->database());
            if (played) {
                counts->played = std::move(*played);
                counts->playedRead = true;
                m_playedSize = size;
            } else {
                counts = played.error();
            }
        }
    }
    if (counts) {
        emit countsReady(*counts);
        return;
    }
    const QString message = m_connection->url().scrub(counts.message());
    emit countsFailed(message);
    if (counts.failure() == Failure::Lost) {
        closeConnection();
        failed(ServerState::Unreachable, message);
    }
}

} // namespace velmora::server

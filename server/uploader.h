#pragma once

#include "pendingrecords.h"
#include "servercounts.h"
#include "serverstatus.h"
#include "serverurl.h"

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

class QTimer;

namespace velmora::server {

class BatchSender;

// How long the uploader keeps its connection with nothing to do: a class's
// server has room for few connections, and a program that sits idle (a
// player thinking, a window left open) should hold none.
inline constexpr std::chrono::milliseconds kIdleConnectionTime{5000};

struct UploaderTiming
{
    // First wait after a failure; doubled after each further failure up to
    // the longest.
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds longestRetry{30000};
    // How often to look for records when nothing has said there are new
    // ones (another program may share the local file).
    std::chrono::milliseconds poll{5000};
    int batchGuesses = 10000;
    // How long the connection stays open after its last use.
    std::chrono::milliseconds idleClose = kIdleConnectionTime;
    // How long stopping lets a try under way end by itself before breaking
    // it off (a statement that the server or the network holds up). A login
    // under way cannot be broken off: it ends within the address's
    // connect_timeout.
    std::chrono::milliseconds stopWait{1000};
};

// Sends the records that wait on this machine to the server. Lives in a
// worker thread of its own (see ServerLink): logs in, sends batches until
// nothing waits, and when the server cannot be used, tries again later with
// growing waits. Every try ends in a status.
class Uploader : public QObject
{
    Q_OBJECT
public:
    Uploader(ServerUrl url, PendingRecordsFactory pending, UploaderTiming timing);
    ~Uploader() override;

public slots:
    // In the worker thread: opens the records and makes the first try.
    void start();
    // New records were written: send them soon.
    void wake();
    // Reads the class's counts from the server; answers with
    // countsReady or countsFailed.
    void fetchCounts();
    // Closes the connection and the records; nothing more is tried.
    void stop();

    // From any thread: nothing more is tried, and a statement under way
    // fails at once (its connection is broken off); a login under way ends
    // as soon as the server has let it in.
    void breakOff();

signals:
    void statusChanged(const velmora::server::ServerStatus &status);
    void countsReady(const velmora::server::ServerCounts &counts);
    void countsFailed(const QString &message);

private:
    void tryNow();
    bool ensureConnected();
    // The connection was used: it closes after the idle time from now.
    void used();
    void closeIdleConnection();
    // Closes the connection (and forgets its socket).
    void closeConnection();
    // Keeps a copy of the open connection's socket for breakOff(), or
    // closes the copy kept.
    void watchSocket();
    void forgetSocket();
    void failed(ServerState state, const QString &message);
    void schedule(std::chrono::milliseconds delay);
    // Sends the status; `recount` counts what waits anew.
    void publish(bool recount = true);

    ServerUrl m_url;
    PendingRecordsFactory m_pendingFactory;
    UploaderTiming m_timing;
    std::unique_ptr<PendingRecords> m_pending;
    std::unique_ptr<class ServerConnection> m_connection;
    std::unique_ptr<BatchSender> m_sender;
    // Logged in with a login that is not a player's (the teacher's own):
    // the class is read, nothing is sent.
    bool m_notAPlayer = false;
    QTimer *m_timer = nullptr;
    QTimer *m_idleTimer = nullptr;
    // Set by breakOff(), from another thread.
    std::atomic<bool> m_breakingOff = false;
    std::mutex m_socketMutex;
    int m_socket = -1; // a copy of the connection's socket, under the mutex
    std::chrono::milliseconds m_retry{0};
    ServerStatus m_status;
    bool m_stopped = false;
    // The games and letters of the class when its letters were last read.
    std::pair<std::size_t, qint64> m_playedSize{0, -1};
    // Counting what waits reads every waiting guess: done at most every
    // few seconds, and between counts the guesses sent are taken off.
    QElapsedTimer m_sinceCount;
    qint64 m_counted = -1;
    qint64 m_sentAtCount = 0;
};

} // namespace velmora::server

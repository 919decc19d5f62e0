#pragma once

#include "pendingrecords.h"
#include "servercounts.h"
#include "serverstatus.h"
#include "serverurl.h"
#include "uploader.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace velmora::server {

// The program's side of the uploader: runs it in a worker thread of its
// own, passes on what it says, and says once on standard error (or through
// the given reporter) when the server refuses the login, is not set up or
// cannot be reached. Stopping lets a try under way end for a moment, then
// breaks off its statement; it always joins the thread, within the
// address's connect_timeout when a login is under way.
//
// The thread owns the uploader and its connection, and frees them when it
// ends. The link owns the thread and joins it when it stops.
class ServerLink : public QObject
{
    Q_OBJECT
public:
    ServerLink(ServerUrl url, PendingRecordsFactory pending, UploaderTiming timing = {},
               QObject *parent = nullptr);
    ~ServerLink() override;

    // Where the once-per-run notices go (standard error by default).
    void setNoticeReporter(std::function<void(const QString &)> reporter);

    // Starts the uploader's thread; once only.
    void start();
    // Stops the uploader and joins its thread; false when a try under way
    // had to be broken off (its guesses stay here and go next time).
    bool stop();

    const ServerUrl &url() const { return m_url; }
    const ServerStatus &status() const { return m_status; }

public slots:
    // Records were written: send them soon.
    void recordsAdded();
    // Ask for the class's counts (answered by countsReady/countsFailed).
    void refreshCounts();

signals:
    void statusChanged(const velmora::server::ServerStatus &status);
    void countsReady(const velmora::server::ServerCounts &counts);
    void countsFailed(const QString &message);

private:
    // What the link and its thread share, kept by both.
    struct Worker;

    void onStatus(const ServerStatus &status);
    // Asks the uploader, once it runs, to call `slot` in its thread.
    void post(void (Uploader::*slot)());

    ServerUrl m_url;
    PendingRecordsFactory m_pending; // handed to the uploader at the start
    UploaderTiming m_timing;
    std::shared_ptr<Worker> m_worker; // from start() to stop()
    std::thread m_thread;
    bool m_started = false;
    // Asked of the uploader before the start: passed on once it runs.
    std::vector<void (Uploader::*)()> m_beforeStart;
    ServerStatus m_status;
    QSet<int> m_noticed;
    QSet<QUuid> m_noticedGames;
    std::function<void(const QString &)> m_report;
};

// The line printed once when the server cannot be used; empty for states
// that need none.
QString noticeFor(const ServerUrl &url, const ServerStatus &status);

} // namespace velmora::server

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

#include <QThread>

namespace velmora::server {

// The program's side of the uploader: starts it in a worker thread of its
// own, passes on what it says, and says once on standard error (or through
// the given reporter) when the server refuses the login, is not set up or
// cannot be reached. Stopping waits a bounded time for a try under way.
class ServerLink : public QObject
{
    Q_OBJECT
public:
    ServerLink(ServerUrl url, PendingRecordsFactory pending, UploaderTiming timing = {},
               QObject *parent = nullptr);
    ~ServerLink() override;

    // Where the once-per-run notices go (standard error by default).
    void setNoticeReporter(std::function<void(const QString &)> reporter);

    void start();
    // Stops the uploader; true when its thread ended in time.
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
    void onStatus(const ServerStatus &status);

    ServerUrl m_url;
    // The uploader lives in the worker thread; both go when it has ended.
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<Uploader> m_uploader;
    ServerStatus m_status;
    QSet<int> m_noticed;
    QSet<QUuid> m_noticedGames;
    std::function<void(const QString &)> m_report;
};

// The line printed once when the server cannot be used; empty for states
// that need none.
QString noticeFor(const ServerUrl &url, const ServerStatus &status);

} // namespace velmora::server

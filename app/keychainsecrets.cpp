/*
 * Reads, writes and removes a password in the desktop's secret store by running one QtKeychain job
 * per request and waiting for it. Each request first checks for a session bus, then hands its job
 * to finish(), which turns the job's signal into a plain result.
 */
#include "keychainsecrets.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace velmora::app {

namespace {

const QString kService = QStringLiteral("Velmora class server");
constexpr int kWaitMs = 10000;

bool secretServiceMayRun()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

// Runs the job to its end, or gives up after a while (a secret service
// that does not answer must not hold the program).
bool finish(QKeychain::Job &job)
{
    QEventLoop loop;
    bool done = false;
    // Connected before the start, so that a job which ends at once is still noticed.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    job.start();
    // A quit before exec() is lost: without this test, a job already finished would wait out the
    // timer.
    if (!done)
        loop.exec();
    return done && job.error() == QKeychain::NoError;
}

} // namespace

std::optional<QString> KeychainSecrets::read(const QString &key)
{
    if (!secretServiceMayRun())
        return std::nullopt;
    QKeychain::ReadPasswordJob job(kService);
    // The job lives on the stack, so it must not delete itself.
    job.setAutoDelete(false);
    job.setKey(key);
    if (!finish(job) || job.textData().isEmpty())
        return std::nullopt;
    return job.textData();
}

bool KeychainSecrets::write(const QString &key, const QString &secret)
{
    if (!secretServiceMayRun())
        return false;
    QKeychain::WritePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(secret);
    return finish(job);
}

bool KeychainSecrets::remove(const QString &key)
{
    // An empty secret reads as none, so it is not removed.
    if (!secretServiceMayRun() || !read(key))
        return false;
    QKeychain::DeletePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(key);
    return finish(job);
}

} // namespace velmora::app

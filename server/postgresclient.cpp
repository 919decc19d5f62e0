/*
 * Loads libpq at run time and resolves four of its functions into one table shared by the whole
 * process, or keeps the reason why that failed.
 */
#include "postgresclient.h"

#include <QLibrary>

#include <mutex>

namespace velmora::server {

Result<const PostgresClient *> PostgresClient::get()
{
    static std::once_flag once;
    static PostgresClient calls;
    static QString failure;
    // The first caller does the loading while other threads wait here. A failure is kept too, so
    // later calls return the same error without another try.
    std::call_once(once, [] {
        // Never unloaded: the driver holds it as long as a connection lives.
        QLibrary library(QStringLiteral("pq"), 5);
        if (!library.load()) {
            failure = library.errorString();
            return;
        }
        calls.encryptPasswordConn = reinterpret_cast<decltype(calls.encryptPasswordConn)>(
                library.resolve("PQencryptPasswordConn"));
        calls.errorMessage
                = reinterpret_cast<decltype(calls.errorMessage)>(library.resolve("PQerrorMessage"));
        calls.freemem = reinterpret_cast<decltype(calls.freemem)>(library.resolve("PQfreemem"));
        calls.socket = reinterpret_cast<decltype(calls.socket)>(library.resolve("PQsocket"));
        // One missing function fails the whole table, so a caller that gets it can use each
        // pointer unchecked.
        if (!calls.encryptPasswordConn || !calls.errorMessage || !calls.freemem || !calls.socket)
            failure = QStringLiteral("%1 lacks the calls needed here").arg(library.fileName());
    });
    if (!failure.isEmpty())
        return Error{Failure::Server, failure};
    return &calls;
}

} // namespace velmora::server

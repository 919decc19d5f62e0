#pragma once

#include <QString>

#include <functional>

namespace velmora::store {

// The files of the record this process has open through SQLite.
//
// SQLite's locks are POSIX record locks, and those belong to the process:
// closing any descriptor of the file, even one opened only to read its
// header, drops every lock the process holds on it. Another program may
// then take the file for its own, checkpoint it and delete the journal that
// a connection here still writes to, and what that connection writes
// afterwards is lost. So each connection is registered before SQLite opens
// the file, and the file is read by other means only while none is.
class OpenRecords
{
public:
    // Held by one connection for as long as it may have the file open.
    class Registration
    {
    public:
        // `writes` when the connection may change the file.
        Registration(const QString &path, bool writes);
        ~Registration();
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;
        // Whether another connection of this process that may change the
        // file had it open when this one was registered.
        bool writtenHere() const { return m_writtenHere; }

    private:
        QString m_key;
        bool m_writes = false;
        bool m_writtenHere = false;
    };

    // Runs `read` while no connection of this process has the file open,
    // and none can open it meanwhile; false, without running it, when one
    // has.
    static bool readAlone(const QString &path, const std::function<void()> &read);
};

} // namespace velmora::store

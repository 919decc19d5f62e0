/*
 * Counts, per file, the connections registered in this process, so that a direct read runs only
 * while there are none. A Registration adds itself when made and takes itself off when destroyed;
 * the last one erases the entry, so a key in the map means the file may be open. One mutex guards
 * the shared map.
 */
#include "openrecords.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <mutex>

namespace velmora::store {

namespace {

struct Registry
{
    struct Count
    {
        int connections = 0;
        int writers = 0;
    };
    std::mutex mutex;
    std::map<QString, Count> open;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// One key for every name of the file: links resolved, and a file not made
// yet named through its folder's resolved path.
QString keyOf(const QString &path)
{
    const QFileInfo info(path);
    const QString file = info.canonicalFilePath();
    if (!file.isEmpty())
        return file;
    // canonicalFilePath() is empty for a file that does not exist, hence the way through the
    // folder.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}

} // namespace

OpenRecords::Registration::Registration(const QString &path, bool writes)
    : m_key(keyOf(path)), m_writes(writes)
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    Registry::Count &count = r.open[m_key];
    // Read before this connection is counted, or a writer would see itself.
    m_writtenHere = count.writers > 0;
    ++count.connections;
    count.writers += writes ? 1 : 0;
}

OpenRecords::Registration::~Registration()
{
    if (m_key.isEmpty())
        return;
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.open.find(m_key);
    if (it == r.open.end())
        return;
    it->second.writers -= m_writes ? 1 : 0;
    if (--it->second.connections == 0)
        r.open.erase(it);
}

bool OpenRecords::readAlone(const QString &path, const std::function<void()> &read)
{
    Registry &r = registry();
    // Held during read() too, so a new Registration waits. read() must not make one itself, as the
    // mutex is not recursive.
    const std::lock_guard lock(r.mutex);
    if (r.open.contains(keyOf(path)))
        return false;
    read();
    return true;
}

} // namespace velmora::store

#pragma once

#include <QProcess>
#include <QString>

// Another program that holds an exclusive lock on a record: python3's own
// SQLite, in a process of its own, until release() or for `seconds`.
class OtherProgramLock
{
public:
    explicit OtherProgramLock(const QString &path, int seconds = 120)
    {
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import sqlite3, sys, select\n"
                                        "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                        "c.execute('BEGIN EXCLUSIVE')\n"
                                        "print('locked', flush=True)\n"
                                        "select.select([sys.stdin], [], [], float(sys.argv[2]))\n"
                                        "c.execute('ROLLBACK')\n"),
                         path, QString::number(seconds)});
    }
    ~OtherProgramLock() { release(); }
    OtherProgramLock(const OtherProgramLock &) = delete;
    OtherProgramLock &operator=(const OtherProgramLock &) = delete;

    // Whether the lock is held, once the other program says so.
    bool held()
    {
        while (m_process.state() != QProcess::NotRunning && !m_process.canReadLine())
            m_process.waitForReadyRead(10000);
        return m_process.readLine() == "locked\n";
    }
    QString error() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }
    // Ends the lock: the other program rolls back and ends.
    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real disk of a few KiB for the full-disk cases: a tmpfs mounted on a
// temporary folder (the tests run as root in CI) and unmounted again when
// it goes. Where the mount is refused, error() says why.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &size)
    {
        QProcess mount;
        mount.setProcessChannelMode(QProcess::MergedChannels);
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_folder.path()});
        m_mounted = mount.waitForFinished(30000) && mount.exitStatus() == QProcess::NormalExit
                    && mount.exitCode() == 0;
        if (!m_mounted)
            m_error = QStringLiteral("a full disk needs a small tmpfs, and mounting one was "
                                     "refused (run as root): %1")
                              .arg(QString::fromLocal8Bit(mount.readAll()));
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder.path()});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_error;
};

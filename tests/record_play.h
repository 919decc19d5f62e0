#pragma once

// How the record driver and the record test play a text: for each letter
// some wrong keys, then the right one, through the window driver's solve().
#include "ui_test_support.h"

#include <QProcess>

namespace velmora::test {

// How many presses the letter at `position` takes.
inline int pressesFor(int position)
{
    return 1 + (position * 7) % 4;
}

} // namespace velmora::test

namespace velmora::test {

// How the betting driver and its tests bet on the letter at `position`:
// this many chips on the true letter, and one on Omega at odd positions.
inline int chipsFor(int position)
{
    return position % 4;
}

} // namespace velmora::test

namespace velmora::test {

// Starts a driver program (`binary`) on the offscreen platform with
// `arguments`, then "close" when it is to close its window at the end.
inline QProcess *startDriverProgram(const QString &binary, QStringList arguments, bool close,
                                    QObject *parent)
{
    auto *process = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(env);
    if (close)
        arguments << QStringLiteral("close");
    process->start(binary, arguments);
    return process;
}

// Reads a driver's standard output into `out` until it holds `wanted`;
// false when the driver says nothing more for `milliseconds`. What it
// writes to its standard error meanwhile is kept in `err`, for the test to
// check with what comes later.
inline bool readUntil(QProcess *driver, QByteArray &out, QByteArray &err, const QByteArray &wanted,
                      int milliseconds)
{
    while (!out.contains(wanted)) {
        const bool more = driver->waitForReadyRead(milliseconds);
        out += driver->readAllStandardOutput();
        err += driver->readAllStandardError();
        if (!more)
            return false;
    }
    return true;
}

} // namespace velmora::test

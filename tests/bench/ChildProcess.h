#pragma once
// Figures measured in a child process of their own, so peak memory is that of one window and
// not of everything the benchmark did before. The benchmark re-runs its own executable with
// arguments; the child prints "name value" lines, which the parent reads back.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStringList>

namespace hestal::bench {

// The highest resident memory of this process so far, in KiB (-1 when unknown).
inline long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Runs this executable with `arguments` and returns the "name value" lines it printed.
inline QHash<QByteArray, QByteArray> runChild(const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess p;
    // The child's warnings go to our stderr: an unread pipe would stall it once full.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), arguments);
    p.waitForFinished(timeoutMs);
    QHash<QByteArray, QByteArray> figures;
    for (const QByteArray &raw : p.readAllStandardOutput().split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            figures.insert(line.left(space), line.mid(space + 1));
    }
    return figures;
}

} // namespace hestal::bench

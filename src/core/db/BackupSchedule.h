#pragma once
#include "core/db/Backup.h"

#include <QObject>
#include <QThread>
#include <QTimer>
#include <memory>

namespace hestal {

class Clock;

// The window's automatic backups: one when the newest copy is older than 24 hours (checked at
// start() and then every check interval, so once a day while the app runs), each written on a
// thread of its own and followed by the rotation. A failure is written to the log once and kept
// in lastFailure() until a copy succeeds; a failing copy is tried again at the next check.
class BackupSchedule : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxAgeMs = 24LL * 3600 * 1000;

    BackupSchedule(BackupSources sources, QString folder, const Clock &clock, QObject *parent = nullptr);
    ~BackupSchedule() override;

    // Checks now, then every `checkEveryMs`.
    void start(int checkEveryMs = 3600 * 1000);
    // A copy now unless one is already being written (reason as backup::take names it).
    void runNow(const QString &reason = {});
    // True when there is no copy or the newest is older than 24 hours.
    [[nodiscard]] bool isDue() const;
    [[nodiscard]] bool isRunning() const { return m_thread != nullptr; }
    [[nodiscard]] const QString &lastFailure() const { return m_lastFailure; }
    const QString &folder() const { return m_folder; }
    const BackupSources &sources() const { return m_sources; }
    // Blocks until the copy being written (if any) is done; its outcome is still delivered.
    void wait();

Q_SIGNALS:
    void started();
    void succeeded(const QString &file);
    // Once per run of failures: the first failure after a success (or after start).
    void failed(const QString &message);

private:
    void check();
    void finish(const Result<QString> &outcome);

    BackupSources m_sources;
    QString m_folder;
    const Clock &m_clock;
    QTimer m_timer;
    std::unique_ptr<QThread> m_thread;
    QString m_lastFailure;
};

} // namespace hestal

/*
 * Implements Notifier for tests. isPermissionGranted reports false until requestPermission has
 * run, then reports the grant fixed at construction. show appends each title and body to shown.
 * Counters and failRequest are public so a test can inject a failure and check calls.
 */
#pragma once
// A desktop notifier for tests: answers permission as told and records what it was asked.
#include "core/platform/Notifier.h"

#include <QList>
#include <QPair>
#include <QString>
#include <stdexcept>

namespace hestal::test {

class RecordingNotifier final : public Notifier {
public:
    explicit RecordingNotifier(bool grant = true) : m_grant(grant) {}

    bool isPermissionGranted() override
    {
        ++permissionChecks;
        return m_granted;
    }
    NotificationPermission requestPermission() override
    {
        ++permissionRequests;
        // Throws before m_granted changes, so a failed request leaves the permission as it was.
        if (failRequest)
            throw std::runtime_error("notification service failed");
        m_granted = m_grant;
        return m_grant ? NotificationPermission::Granted : NotificationPermission::Denied;
    }
    void show(const QString &title, const QString &body) override { shown.append({title, body}); }

    QList<QPair<QString, QString>> shown;
    int permissionChecks = 0;
    int permissionRequests = 0;
    bool failRequest = false;

private:
    bool m_grant;
    bool m_granted = false;
};

} // namespace hestal::test

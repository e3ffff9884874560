#pragma once
#include <QObject>

namespace hestal {

// The platform's view of the network: online unless it positively says otherwise, so a
// machine whose platform cannot tell still synchronises.
class NetworkStatus : public QObject {
    Q_OBJECT
public:
    explicit NetworkStatus(QObject *parent = nullptr);
    bool isOnline() const { return m_online; }
    // The platform's state right now (true when it cannot tell).
    static bool platformOnline();

Q_SIGNALS:
    void onlineChanged(bool online);

private:
    bool m_online = true;
};

} // namespace hestal

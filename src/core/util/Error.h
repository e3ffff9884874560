#pragma once
#include <QString>
#include <stdexcept>

namespace hestal {

// The one error type of the core: carries the message text shown to the user.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace hestal

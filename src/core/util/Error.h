#pragma once
#include <QString>
#include <stdexcept>

namespace hestal {

// What went wrong, for callers that must react differently (a record the database refuses is
// set aside, a full disk stops the work). Callers branch on the kind, never on the text.
enum class ErrorKind {
    Other,
    Constraint, // the database refused a row (missing parent, required column, unique key)
    DiskFull,
    ReadOnly,
    Corrupt, // the file is damaged or not a database
    Busy,    // another connection held the lock past the busy time-out
    Io,
};

// The one error type of the core: carries the message text shown to the user.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : Error(ErrorKind::Other, message) {}
    Error(ErrorKind kind, const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
    {
    }
    ErrorKind kind() const noexcept { return m_kind; }
    const QString &message() const noexcept { return m_message; }

private:
    ErrorKind m_kind;
    QString m_message;
};

} // namespace hestal

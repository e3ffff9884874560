#pragma once
#include <QString>
#include <optional>
#include <stdexcept>

namespace hestal {

// What went wrong, for callers that must react differently (a record the database refuses is
// set aside, a full disk stops the work, a refused token signs the user out, a network failure
// is not shown). Callers branch on the kind and the HTTP status, never on the text.
enum class ErrorKind {
    Other,
    // The local database. Database is any SQLite failure the finer kinds below do not name.
    Database,
    Constraint, // the database refused a row (missing parent, required column, unique key)
    DiskFull,
    ReadOnly,
    Corrupt, // the file is damaged or not a database
    Busy,    // another connection held the lock past the busy time-out
    Io,
    // The network and the server.
    Network,      // refused or dropped connection, unknown host, TLS failure
    Timeout,      // no answer within the request's time-out
    Unauthorised, // 401: the token or the credentials were refused
    Forbidden,    // 403
    NotFound,     // 404, or a record the server does not have
    Rejected,     // the server refused the request or a record: any other error status
    Protocol,     // unreadable or truncated JSON, an answer of the wrong shape
    // The caller asked for something that cannot be done (a bad address, an unknown type).
    InvalidInput,
};

// The one error type of the program: a kind, the HTTP status when a server answered, and the
// message text shown to the user. Thrown by the database layer and the engines; carried in a
// Result where a return reads better than a throw.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : Error(ErrorKind::Other, message) {}
    Error(ErrorKind kind, const QString &message, std::optional<int> httpStatus = std::nullopt)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message),
          m_httpStatus(httpStatus)
    {
    }

    // A server's error status: 401 Unauthorised, 403 Forbidden, 404 NotFound, anything else
    // Rejected.
    static Error fromHttpStatus(int status, const QString &message)
    {
        const ErrorKind kind = status == 401   ? ErrorKind::Unauthorised
                               : status == 403 ? ErrorKind::Forbidden
                               : status == 404 ? ErrorKind::NotFound
                                               : ErrorKind::Rejected;
        return Error(kind, message, status);
    }

    ErrorKind kind() const noexcept { return m_kind; }
    // The kind with the finer database kinds folded into Database.
    ErrorKind category() const noexcept { return isDatabase() ? ErrorKind::Database : m_kind; }
    bool isDatabase() const noexcept { return m_kind >= ErrorKind::Database && m_kind <= ErrorKind::Io; }
    // The server could not be reached or did not answer in time.
    bool isNetworkFailure() const noexcept
    {
        return m_kind == ErrorKind::Network || m_kind == ErrorKind::Timeout;
    }
    // The server refused the token or the credentials.
    bool isAuthRefusal() const noexcept
    {
        return m_kind == ErrorKind::Unauthorised || m_kind == ErrorKind::Forbidden;
    }
    std::optional<int> httpStatus() const noexcept { return m_httpStatus; }
    const QString &message() const noexcept { return m_message; }
    // The reason code the server's answer named (invalid_credentials, account_locked…), if any.
    const QString &reason() const noexcept { return m_reason; }

    Error &setReason(const QString &reason)
    {
        m_reason = reason;
        return *this;
    }
    // The same failure told in another text (a caller saying what it was doing).
    Error withMessage(const QString &message) const
    {
        Error e(m_kind, message, m_httpStatus);
        e.m_reason = m_reason;
        return e;
    }

    bool operator==(const Error &other) const
    {
        return m_kind == other.m_kind && m_message == other.m_message && m_httpStatus == other.m_httpStatus &&
               m_reason == other.m_reason;
    }

private:
    ErrorKind m_kind;
    QString m_message;
    std::optional<int> m_httpStatus;
    QString m_reason;
};

} // namespace hestal

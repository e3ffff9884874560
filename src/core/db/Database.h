#pragma once
#include "core/util/Error.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace hestal {

class Database;

// What an SQLite result code means for the caller (extended codes are read by their primary code).
[[nodiscard]] ErrorKind sqliteErrorKind(int rc);

using Row = QJsonObject;
using Rows = QList<QJsonObject>;
using Params = QVariantList;

// One prepared statement, owned by the Database's cache. Binding is positional from 1.
class Statement {
public:
    Statement(Database &owner, sqlite3 *db, sqlite3_stmt *stmt) : m_owner(owner), m_db(db), m_stmt(stmt) {}
    void bind(int index, const QVariant &value);
    void bindAll(const Params &params);
    // Steps once; true while a row is available. Throws with SQLite's message on error.
    bool step();
    void reset();
    int columnCount() const;
    Row row() const;
    // Column names of the current result, in the order a QJsonObject keeps them (sorted), with
    // their result index; building rows in that order appends instead of shifting.
    struct Layout {
        QList<QByteArray> names; // UTF-8 as SQLite gives them
        QList<bool> asciiNames;
        QList<int> order;
    };
    Layout layout() const;
    Row row(const Layout &layout) const;
    QVariant value(int column) const;
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    Database &m_owner;
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
};

// RAII connection to one SQLite file with a statement cache. Error texts are SQLite's own.
class Database {
public:
    enum class Synchronous { Off, Normal, Full };
    struct Options {
        Synchronous synchronous = Synchronous::Full;
        bool foreignKeys = true;
        bool wal = true;
        int busyTimeoutMs = 5000;
        bool create = true;
        bool readOnly = false;
    };

    // Opens the file; throws Error("<path>: <sqlite message>") when it cannot be opened
    // or is not a database. Never truncates or deletes an existing file.
    static std::unique_ptr<Database> open(const QString &path, const Options &options);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    Rows select(const QString &sql, const Params &params = {});
    std::optional<Row> selectOne(const QString &sql, const Params &params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const Params &params = {});

    struct ExecResult {
        qint64 rowsAffected = 0;
        qint64 lastInsertId = 0;
    };
    ExecResult execute(const QString &sql, const Params &params = {});
    // Runs a script of one or more statements separated by semicolons (no parameters).
    void executeScript(const QString &sql);

    // Cached prepared statement, reset and with bindings cleared.
    Statement &prepare(const QString &sql);

    bool inTransaction() const { return m_txDepth > 0; }

    // Commits on commit(); rolls back when left without commit. Nested use becomes a savepoint.
    // When SQLite rolls the whole transaction back by itself (a full disk, an I/O error), every
    // later statement, savepoint and commit of it fails with that original error until the
    // outermost Transaction ends.
    class Transaction {
    public:
        explicit Transaction(Database &db);
        ~Transaction();
        void commit();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        Database &m_db;
        int m_level;
        bool m_done = false;
    };

    // Runs fn inside one transaction; any exception rolls everything back and propagates.
    template <typename Fn> auto transaction(Fn &&fn)
    {
        Transaction tx(*this);
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            tx.commit();
        } else {
            auto result = fn();
            tx.commit();
            return result;
        }
    }

private:
    friend class Statement;
    Database(sqlite3 *db, QString path) : m_db(db), m_path(std::move(path)) {}
    [[noreturn]] void fail() const;
    // Remembers a failure that ended the open transaction; returns it for throwing.
    Error noteFailure(Error error);
    void throwIfTransactionLost() const;

    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, Statement *> m_cache;
    int m_txDepth = 0;
    // The failure after which SQLite rolled the open transaction back on its own.
    std::optional<Error> m_lostTransaction;
};

// Converts a JSON value of a caller's record into a value to bind (objects and arrays as JSON text).
QVariant jsonToBind(const QJsonValue &v);

// Options of the app's connections to hestal.db: WAL, synchronous FULL (a farm PC loses power; a
// committed entry must survive), foreign keys ON, busy time-out 5000 ms.
inline Database::Options localDatabaseOptions()
{
    return Database::Options{};
}

} // namespace hestal

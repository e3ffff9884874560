/*
 * Wraps a SQLite connection: Database::open() configures it, and prepare() keeps one Statement per
 * SQL text. select(), selectOne(), scalar() and execute() bind positional parameters, then step
 * and reset that cached statement. Rows come back as QJsonObjects built by Statement::row(), and
 * errors as thrown Error values whose kind comes from sqliteErrorKind(). Transaction nests BEGIN
 * IMMEDIATE and savepoints through a shared depth counter. noteFailure() marks a transaction that
 * SQLite rolled back on its own, so later statements refuse to run outside it.
 */
#include "core/db/Database.h"

#include "core/util/Error.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>

namespace hestal {

namespace {

QString sqliteMessage(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// An error of result code `rc`. A full disk or an I/O failure names the file: SQLite's own
// texts ("database or disk is full") do not say which disk.
Error makeError(sqlite3 *db, int rc, const QString &sqliteText)
{
    const ErrorKind kind = sqliteErrorKind(rc);
    // A connection with no file name, such as a temporary or in-memory one, leaves the name empty,
    // and SQLite's own text is kept.
    const char *name = db ? sqlite3_db_filename(db, "main") : nullptr;
    const QString file = name && *name ? QDir::toNativeSeparators(QString::fromUtf8(name)) : QString();
    if (file.isEmpty())
        return Error(kind, sqliteText);
    if (kind == ErrorKind::DiskFull)
        return Error(kind, QStringLiteral("the disk is full: %1").arg(file));
    if (kind == ErrorKind::Io)
        return Error(kind, QStringLiteral("disk I/O error: %1").arg(file));
    return Error(kind, sqliteText);
}

// The connection's last error, with its kind.
Error sqliteError(sqlite3 *db)
{
    return makeError(db, sqlite3_errcode(db), sqliteMessage(db));
}

} // namespace

ErrorKind sqliteErrorKind(int rc)
{
    // The low byte of a result code is its primary code, so an extended code such as
    // SQLITE_IOERR_WRITE maps like SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        return ErrorKind::Constraint;
    case SQLITE_FULL:
        return ErrorKind::DiskFull;
    case SQLITE_READONLY:
        return ErrorKind::ReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ErrorKind::Corrupt;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ErrorKind::Busy;
    case SQLITE_IOERR:
        return ErrorKind::Io;
    default:
        return ErrorKind::Database;
    }
}

void Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        // A bool binds as 0 or 1, every integer type as a 64-bit integer, floats as doubles, byte
        // arrays as blobs and JSON values through jsonToBind(). Anything else binds as its
        // toString() text in UTF-8.
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local QByteArray is gone
            // before the statement runs.
            rc =
                sqlite3_bind_blob64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QJsonValue:
            bind(index, jsonToBind(value.toJsonValue()));
            return;
        case QMetaType::QJsonObject:
        case QMetaType::QJsonArray:
            bind(index, jsonToBind(QJsonValue::fromVariant(value)));
            return;
        case QMetaType::QString:
            // A null QString binds NULL, while an empty but non-null one binds an empty text.
            if (value.toString().isNull()) {
                rc = sqlite3_bind_null(m_stmt, index);
                break;
            }
            [[fallthrough]];
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    // A bind failure, such as an index beyond the statement's parameters, throws the connection's
    // error.
    if (rc != SQLITE_OK)
        throw sqliteError(m_db);
}

void Statement::bindAll(const Params &params)
{
    // Parameters are positional and 1-based: params[0] fills ?1.
    for (int i = 0; i < params.size(); ++i)
        bind(i + 1, params.at(i));
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const Error error = sqliteError(m_db);
    // Resetting before the throw leaves the cached statement reusable; noteFailure() records the
    // error when it ended the transaction.
    sqlite3_reset(m_stmt);
    throw m_owner.noteFailure(error);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Bindings are cleared too, so a later run with fewer parameters binds NULL for the rest
    // instead of old values.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QVariant Statement::value(int column) const
{
    // SQL NULL comes back as an invalid QVariant, the same as no value.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                                          sqlite3_column_bytes(m_stmt, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default:
        return QVariant();
    }
}

namespace {

bool isAscii(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

Statement::Layout Statement::layout() const
{
    // Holds the column names, whether each is ASCII, and the column indexes sorted by name;
    // select() computes this once per result.
    Layout l;
    const int n = sqlite3_column_count(m_stmt);
    for (int c = 0; c < n; ++c) {
        const QByteArray name(sqlite3_column_name(m_stmt, c));
        l.asciiNames.append(isAscii(name.constData(), name.size()));
        l.names.append(name);
        l.order.append(c);
    }
    // QJsonObject keeps its keys sorted by UTF-16 code units; for these names that is byte order.
    std::sort(l.order.begin(), l.order.end(), [&](int a, int b) {
        return QString::fromUtf8(l.names.at(a)) < QString::fromUtf8(l.names.at(b));
    });
    return l;
}

Row Statement::row() const
{
    return row(layout());
}

// Rows are built key by key in sorted order (each insert appends), and ASCII texts go in as
// Latin-1 so no UTF-16 copy is made: lists of hundreds of rows stay well under a millisecond each.
Row Statement::row(const Layout &layout) const
{
    Row r;
    // Columns are visited in name order so that each insert lands at the end of the object.
    for (const int c : layout.order) {
        QJsonValue v;
        switch (sqlite3_column_type(m_stmt, c)) {
        case SQLITE_INTEGER:
            v = qint64(sqlite3_column_int64(m_stmt, c));
            break;
        case SQLITE_FLOAT:
            v = sqlite3_column_double(m_stmt, c);
            break;
        case SQLITE_TEXT: {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c));
            const int len = sqlite3_column_bytes(m_stmt, c);
            v = isAscii(text, len) ? QJsonValue(QLatin1StringView(text, len))
                                   : QJsonValue(QString::fromUtf8(text, len));
            break;
        }
        case SQLITE_BLOB:
            // A blob goes into the JSON row as base64 text.
            v = QString::fromLatin1(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, c)),
                                               sqlite3_column_bytes(m_stmt, c))
                                        .toBase64());
            break;
        default:
            v = QJsonValue::Null;
        }
        const QByteArray &name = layout.names.at(c);
        if (layout.asciiNames.at(c))
            r.insert(QLatin1StringView(name.constData(), name.size()), v);
        else
            r.insert(QString::fromUtf8(name), v);
    }
    return r;
}

std::unique_ptr<Database> Database::open(const QString &path, const Options &options)
{
    sqlite3 *raw = nullptr;
    // Read-only never adds CREATE. NOMUTEX leaves thread safety to the caller: a connection must
    // be used by one thread at a time.
    int flags = options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (options.create && !options.readOnly)
        flags |= SQLITE_OPEN_CREATE;
    flags |= SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    if (rc != SQLITE_OK) {
        // When open fails, SQLite may still hand back a handle that carries the message and must
        // be closed; without one, only the text for the code is left.
        const QString msg = raw ? sqliteMessage(raw) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(raw);
        throw Error(sqliteErrorKind(rc), path + QStringLiteral(": ") + msg);
    }
    // With extended codes off, sqlite3_errcode() reports primary codes.
    sqlite3_extended_result_codes(raw, 0);
    std::unique_ptr<Database> db(new Database(raw, path));
    // Any failure from here on destroys `db`, which closes the connection.
    try {
        sqlite3_busy_timeout(raw, options.busyTimeoutMs);
        // Reading the schema is the first thing that fails on a file that is not a database.
        db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // SQLite quietly opens a write-protected file read-only; every later write would fail.
        if (!options.readOnly && sqlite3_db_readonly(raw, "main") == 1)
            throw Error(ErrorKind::ReadOnly, QStringLiteral("the database file is read-only"));
        if (options.wal && !options.readOnly)
            db->executeScript(QStringLiteral("PRAGMA journal_mode=WAL"));
        switch (options.synchronous) {
        case Synchronous::Off:
            db->executeScript(QStringLiteral("PRAGMA synchronous=OFF"));
            break;
        case Synchronous::Normal:
            db->executeScript(QStringLiteral("PRAGMA synchronous=NORMAL"));
            break;
        case Synchronous::Full:
            db->executeScript(QStringLiteral("PRAGMA synchronous=FULL"));
            break;
        }
        db->executeScript(options.foreignKeys ? QStringLiteral("PRAGMA foreign_keys=ON")
                                              : QStringLiteral("PRAGMA foreign_keys=OFF"));
    } catch (const Error &e) {
        // Other errors are rethrown with the path in front, so the message says which file failed.
        if (e.kind() == ErrorKind::DiskFull || e.kind() == ErrorKind::Io)
            throw; // already names the file
        throw Error(e.kind(), path + QStringLiteral(": ") + e.message());
    }
    return db;
}

Database::~Database()
{
    // Cached statements are finalized before the connection closes.
    for (Statement *s : std::as_const(m_cache)) {
        sqlite3_finalize(s->handle());
        delete s;
    }
    sqlite3_close_v2(m_db);
}

void Database::fail() const
{
    throw sqliteError(m_db);
}

// Autocommit coming back on while a Transaction is still open means SQLite ended it. Only the
// first such error is kept, and from then on prepare() and executeScript() throw it until the
// outermost Transaction closes.
Error Database::noteFailure(Error error)
{
    // SQLite may answer a full disk or an I/O error by rolling back the whole transaction.
    // Statements run after that would each commit on their own, outside the transaction.
    if (m_txDepth > 0 && !m_lostTransaction && sqlite3_get_autocommit(m_db))
        m_lostTransaction = error;
    return error;
}

void Database::throwIfTransactionLost() const
{
    if (m_lostTransaction)
        throw *m_lostTransaction;
}

Statement &Database::prepare(const QString &sql)
{
    throwIfTransactionLost();
    // Statements are cached by their exact SQL text, so one text gives one shared Statement, reset
    // and cleared at each prepare(). The same SQL must not be run again while its rows are still
    // being read.
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        (*it)->reset();
        return **it;
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused.
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK)
        fail();
    auto *s = new Statement(*this, m_db, stmt);
    // Owned by the cache and finalized in the destructor.
    m_cache.insert(sql, s);
    return *s;
}

Rows Database::select(const QString &sql, const Params &params)
{
    Statement &st = prepare(sql);
    st.bindAll(params);
    Rows rows;
    Statement::Layout layout;
    // The layout is taken from the first row and reused for the rest; an empty result never
    // computes one.
    while (st.step()) {
        if (rows.isEmpty())
            layout = st.layout();
        rows.append(st.row(layout));
    }
    // Reset after the last row, so the cached statement holds no open read.
    st.reset();
    return rows;
}

std::optional<Row> Database::selectOne(const QString &sql, const Params &params)
{
    Statement &st = prepare(sql);
    st.bindAll(params);
    std::optional<Row> result;
    // Only the first row is read; the reset drops any others.
    if (st.step())
        result = st.row();
    st.reset();
    return result;
}

QVariant Database::scalar(const QString &sql, const Params &params)
{
    Statement &st = prepare(sql);
    st.bindAll(params);
    QVariant v;
    // No row and a NULL first column both give an invalid QVariant.
    if (st.step())
        v = st.value(0);
    st.reset();
    return v;
}

Database::ExecResult Database::execute(const QString &sql, const Params &params)
{
    Statement &st = prepare(sql);
    st.bindAll(params);
    // Stepping to the end runs the statement fully, even one that returns rows.
    while (st.step()) {
    }
    st.reset();
    // last_insert_rowid belongs to the connection: a statement that inserts nothing reports the
    // previous insert's id.
    return {sqlite3_changes64(m_db), sqlite3_last_insert_rowid(m_db)};
}

void Database::executeScript(const QString &sql)
{
    throwIfTransactionLost();
    char *err = nullptr;
    // sqlite3_exec runs every statement in the text, and takes no parameters.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : sqliteMessage(m_db);
        sqlite3_free(err);
        throw noteFailure(makeError(m_db, rc, msg));
    }
}

Database::Transaction::Transaction(Database &db) : m_db(db), m_level(db.m_txDepth)
{
    // The outermost level takes the write lock at BEGIN IMMEDIATE. A nested level opens savepoint
    // sp<level>, so the first nested Transaction uses sp1.
    if (m_level == 0)
        m_db.executeScript(QStringLiteral("BEGIN IMMEDIATE"));
    else
        m_db.executeScript(QStringLiteral("SAVEPOINT sp%1").arg(m_level));
    // The depth grows only after BEGIN or SAVEPOINT has succeeded; if either throws, the depth is
    // left unchanged.
    ++m_db.m_txDepth;
}

Database::Transaction::~Transaction()
{
    // A committed Transaction has already lowered the depth.
    if (m_done)
        return;
    --m_db.m_txDepth;
    if (m_db.m_lostTransaction) {
        // SQLite already rolled everything back; the outermost level closes the lost transaction.
        if (m_level == 0)
            m_db.m_lostTransaction.reset();
        return;
    }
    // Rolling back cannot be allowed to throw out of a destructor.
    if (m_level == 0) {
        sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        const QByteArray sp = QByteArray("sp") + QByteArray::number(m_level);
        // ROLLBACK TO keeps the savepoint open, so RELEASE follows to remove it from the stack.
        const QByteArray sql = QByteArray("ROLLBACK TO ") + sp + QByteArray("; RELEASE ") + sp;
        sqlite3_exec(m_db.m_db, sql.constData(), nullptr, nullptr, nullptr);
    }
}

void Database::Transaction::commit()
{
    if (m_db.m_lostTransaction) {
        // Nothing is left to commit: report why, not "no transaction is active".
        const Error lost = *m_db.m_lostTransaction;
        // Marked done so the destructor does not lower the depth a second time.
        --m_db.m_txDepth;
        m_done = true;
        if (m_level == 0)
            m_db.m_lostTransaction.reset();
        throw lost;
    }
    // If COMMIT or RELEASE throws, m_done stays false and the destructor rolls back.
    if (m_level == 0)
        m_db.executeScript(QStringLiteral("COMMIT"));
    else
        m_db.executeScript(QStringLiteral("RELEASE sp%1").arg(m_level));
    --m_db.m_txDepth;
    m_done = true;
}

QVariant jsonToBind(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    case QJsonValue::Bool:
        return QVariant(v.toBool());
    case QJsonValue::Double: {
        // A JSON number that converts to a LongLong variant binds as an integer; any other number
        // binds as a double.
        const QVariant var = v.toVariant();
        if (var.typeId() == QMetaType::LongLong)
            return var;
        return QVariant(v.toDouble());
    }
    case QJsonValue::String:
        return QVariant(v.toString());
    case QJsonValue::Array:
        // Arrays and objects are stored as compact JSON text.
        return QVariant(QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)));
    case QJsonValue::Object:
        return QVariant(QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)));
    }
    return QVariant();
}

} // namespace hestal

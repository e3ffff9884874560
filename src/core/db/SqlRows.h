#pragma once
// Reads query results column by column for the engines, which walk whole farms on every run:
// building a JSON record per row would cost more than the rules themselves.
#include "core/db/Database.h"

#include <QJsonValue>
#include <sqlite3.h>

namespace hestal::sqlrows {

// Runs `sql` on the cached statement and calls fn(statement) per row; the statement is reset
// afterwards, also when fn or a step throws.
template <typename Fn> void forEach(Database &db, const QString &sql, const Params &params, Fn &&fn)
{
    Statement &st = db.prepare(sql);
    st.bindAll(params);
    struct ResetOnExit {
        Statement &s;
        ~ResetOnExit() { s.reset(); }
    } guard{st};
    while (st.step())
        fn(st);
}

inline bool isNull(const Statement &st, int col)
{
    return sqlite3_column_type(st.handle(), col) == SQLITE_NULL;
}

// The column as text (numbers in their SQLite text form); a null QString for NULL.
inline QString text(const Statement &st, int col)
{
    if (isNull(st, col))
        return {};
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st.handle(), col));
    return QString::fromUtf8(p, sqlite3_column_bytes(st.handle(), col));
}

inline double real(const Statement &st, int col)
{
    return sqlite3_column_double(st.handle(), col);
}

// True in the ordinary sense: a non-zero number or a non-empty text.
inline bool truthy(const Statement &st, int col)
{
    switch (sqlite3_column_type(st.handle(), col)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_column_double(st.handle(), col) != 0.0;
    case SQLITE_NULL:
        return false;
    default:
        return sqlite3_column_bytes(st.handle(), col) > 0;
    }
}

// The column as a JSON value, as the record store's rows carry it.
inline QJsonValue json(const Statement &st, int col)
{
    switch (sqlite3_column_type(st.handle(), col)) {
    case SQLITE_INTEGER:
        return QJsonValue(qint64(sqlite3_column_int64(st.handle(), col)));
    case SQLITE_FLOAT:
        return QJsonValue(sqlite3_column_double(st.handle(), col));
    case SQLITE_NULL:
        return QJsonValue(QJsonValue::Null);
    default:
        return QJsonValue(text(st, col));
    }
}

} // namespace hestal::sqlrows

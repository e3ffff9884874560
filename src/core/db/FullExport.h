#pragma once
// Everything the breeder has, in one ZIP archive a spreadsheet or another computer reads:
// "<table>.csv" for each table of hestal.db (every column, in the table's order, rows in the
// order they were stored), and "settings.json" with the stored settings that are not secret.
// The CSV files follow the export rules of CsvExport (UTF-8 with a byte-order mark, comma
// separator, mended text cells); numbers are written as they are, NULL as an empty cell and a
// binary value in base64.
#include "core/util/Result.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace hestal {

class Database;

struct FullExportSummary {
    QString file;
    int tables = 0;
    qint64 rows = 0;
};

namespace fullexport {

// "settings.json": each JSON file of `settingsFiles` that exists under its file name, without
// any member whose name speaks of a token, a password or a secret (at any depth).
[[nodiscard]] QJsonObject settingsDocument(const QStringList &settingsFiles);
// True for a member name that must never leave the computer.
[[nodiscard]] bool isSecretName(const QString &name);
// The CSV text of one table as the archive holds it.
[[nodiscard]] QByteArray tableCsv(Database &db, const QString &table, qint64 *rows = nullptr);
// Tables of the database, by name, SQLite's own left out.
[[nodiscard]] QStringList tables(Database &db);

// Reads `database` inside one snapshot (the app may keep writing) and writes `zipPath`
// atomically.
[[nodiscard]] Result<FullExportSummary> write(const QString &database, const QStringList &settingsFiles,
                                              const QString &zipPath);

} // namespace fullexport
} // namespace hestal

/*
 * Builds the full export archive. write() opens the database read-only and holds one read
 * transaction while tables() lists every user table and tableCsv() turns each one into CSV text
 * for the ZipWriter. It then adds settings.json built by settingsDocument() and finishes the
 * archive. One test, isSecretName(), filters secrets in two places: JSON members at any depth of
 * the settings files, and app_settings rows whose key names a secret. String cells go through
 * CsvExport::field, while cell() formats numbers and binary values itself.
 */
#include "core/db/FullExport.h"

#include "core/db/CsvExport.h"
#include "core/db/Database.h"
#include "core/util/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace hestal::fullexport {
namespace {

// The header and every row use this separator, and it is passed to CsvExport::field so that
// quoting agrees with it.
const QChar kSeparator = QLatin1Char(',');
const QLatin1String kLineEnd("\n");

// Objects are rebuilt without secret-named members, and arrays are walked element by element, so
// {"api":{"token":"x","url":"y"}} becomes {"api":{"url":"y"}}. Array elements are all kept, and
// only objects inside them lose members. Scalars pass through unchanged.
QJsonValue withoutSecrets(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            if (!isSecretName(it.key()))
                out.insert(it.key(), withoutSecrets(it.value()));
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(withoutSecrets(v));
        return out;
    }
    return value;
}

// Embedded double quotes are doubled, so the name a"b becomes "a""b" and cannot end the identifier
// early.
QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// A double uses the shortest text that reads back as the same value, bytes become base64, and
// strings go through CsvExport::field. Any type id not listed, such as that of a NULL, gives an
// empty cell.
QString cell(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray().toBase64());
    case QMetaType::QString:
        return CsvExport::field(v.toString(), kSeparator);
    default:
        return {};
    }
}

} // namespace

// The test is a case-insensitive substring match, so "refreshToken" and "PASSWORD_HASH" both count
// as secret.
bool isSecretName(const QString &name)
{
    const QString n = name.toLower();
    return n.contains(QLatin1String("token")) || n.contains(QLatin1String("password")) ||
           n.contains(QLatin1String("secret"));
}

// Files that cannot be opened, or that do not hold a JSON object, are skipped. Two paths with the
// same file name share one key, and the later path wins.
QJsonObject settingsDocument(const QStringList &settingsFiles)
{
    QJsonObject doc;
    for (const QString &path : settingsFiles) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument parsed = QJsonDocument::fromJson(f.readAll());
        if (parsed.isObject())
            doc.insert(QFileInfo(path).fileName(), withoutSecrets(parsed.object()));
    }
    return doc;
}

// ESCAPE '!' makes the underscore literal, so sqlite_sequence is left out while a table named
// sqliteXdata would still be listed.
QStringList tables(Database &db)
{
    QStringList names;
    for (const Row &r :
         db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                  "LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name")))
        names << r.value(QLatin1String("name")).toString();
    return names;
}

// Columns are read in declared order so that the header lines up with SELECT *. Rows dropped as
// secrets are not counted in *rows, and rows may be null.
QByteArray tableCsv(Database &db, const QString &table, qint64 *rows)
{
    QStringList columns;
    for (const Row &r :
         db.select(QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"), {table}))
        columns << r.value(QLatin1String("name")).toString();
    QString text;
    text.reserve(1 << 16);
    text += QChar(0xFEFF);
    for (int c = 0; c < columns.size(); ++c) {
        if (c)
            text += kSeparator;
        text += CsvExport::field(columns[c], kSeparator);
    }
    // The table's name comes from sqlite_master, never from a caller's text.
    Statement &st = db.prepare(QStringLiteral("SELECT * FROM %1").arg(quotedName(table)));
    // In app_settings the first column is the key, and a row whose key names a secret is left out
    // entirely.
    const bool settings = table == QLatin1String("app_settings");
    qint64 n = 0;
    while (st.step()) {
        if (settings && isSecretName(st.value(0).toString()))
            continue;
        // A line feed is written before each data row, so the text never ends with a line break.
        text += kLineEnd;
        for (int c = 0; c < columns.size(); ++c) {
            if (c)
                text += kSeparator;
            text += cell(st.value(c));
        }
        ++n;
    }
    st.reset();
    if (rows)
        *rows = n;
    return text.toUtf8();
}

Result<FullExportSummary> write(const QString &database, const QStringList &settingsFiles,
                                const QString &zipPath)
{
    // This check comes first because the database is opened with create turned off.
    if (!QFileInfo(database).isFile())
        return Error(ErrorKind::NotFound,
                     QStringLiteral("no database at %1").arg(QDir::toNativeSeparators(database)));
    FullExportSummary summary;
    summary.file = QFileInfo(zipPath).absoluteFilePath();
    ZipWriter zip(summary.file);
    try {
        Database::Options o = localDatabaseOptions();
        o.readOnly = true;
        o.create = false;
        o.wal = false;
        auto db = Database::open(database, o);
        // A single read transaction spans all tables, so every CSV comes from the same snapshot
        // even while the app keeps writing.
        db->executeScript(QStringLiteral("BEGIN"));
        for (const QString &table : tables(*db)) {
            qint64 rows = 0;
            zip.add(table + QStringLiteral(".csv"), tableCsv(*db, table, &rows));
            summary.rows += rows;
            ++summary.tables;
        }
        db->executeScript(QStringLiteral("COMMIT"));
    } catch (const Error &e) {
        return e; // the archive is never committed: a file already there stays as it was
    }
    // Settings are added only after every table was read, and a failure of finish() is returned as
    // it is.
    zip.add(QStringLiteral("settings.json"), QJsonDocument(settingsDocument(settingsFiles)).toJson());
    const Result<void> done = zip.finish();
    if (!done.ok())
        return done.error();
    return summary;
}

} // namespace hestal::fullexport

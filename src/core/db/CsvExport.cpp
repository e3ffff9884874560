/*
 * Turns rows into CSV text: each column's value function gives a cell, field() mends it, and
 * appendLine() writes one row behind the line ending. Both write() overloads go through
 * writeAtomically(), which writes the byte-order mark and the header into a QSaveFile, lets a body
 * append the rows and commits only when that body succeeds. The paged overload pulls rows from a
 * CsvRowSource until a page comes back short.
 */
#include "core/db/CsvExport.h"

#include "core/util/Clock.h"

#include <QSaveFile>
#include <algorithm>

namespace hestal {

namespace {

// Appends the line ending, then the row's cells, to `out`.
void appendLine(QString &out, const QList<CsvColumn> &columns, const Row &row, const CsvFormat &format)
{
    // The ending comes before the row, so the text never ends with a trailing line ending.
    out += format.lineEnd;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const CsvColumn &c = columns.at(i);
        if (i > 0)
            out += format.separator;
        // A column without a value function gives an empty cell.
        out += CsvExport::field(c.value ? c.value(row) : QString(), format.separator, c.numeric);
    }
}

QString headerOf(const QList<CsvColumn> &columns, QChar separator)
{
    QStringList cells;
    for (const CsvColumn &c : columns)
        cells << c.header;
    return cells.join(separator);
}

// Writes the file through QSaveFile: `body` appends the text after the header and may fail,
// in which case nothing replaces the file on disk.
Result<void> writeAtomically(const QString &path, const CsvFormat &format, const QList<CsvColumn> &columns,
                             const std::function<Result<void>(QSaveFile &)> &body)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error(ErrorKind::Io, file.errorString());
    file.write("\xEF\xBB\xBF");
    file.write(headerOf(columns, format.separator).toUtf8());
    const Result<void> written = body(file);
    if (!written.ok()) {
        // Cancelling discards the temporary file, so the file already at `path` stays as it was.
        file.cancelWriting();
        return written;
    }
    if (!file.commit())
        return Error(ErrorKind::Io, file.errorString());
    return {};
}
} // namespace

QString CsvExport::field(const QString &text, QChar separator, bool numeric)
{
    if (numeric)
        return text;
    // Most cells need nothing mended: they are handed back without a copy.
    const bool formula = !text.isEmpty() && QStringView(u"=+-@").contains(text.front());
    // Fast path: with no formula start, line break, quote or separator, the same string is
    // returned.
    if (!formula && std::none_of(text.cbegin(), text.cend(), [separator](QChar ch) {
            return ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch == QLatin1Char('"') ||
                   ch == separator;
        }))
        return text;
    QString out = text;
    // CRLF is replaced first so that it yields one space rather than two.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(separator, separator == QLatin1Char(';') ? QLatin1Char(',') : QLatin1Char(';'));
    // Checked on the mended text; a cell such as =A1 comes out as '=A1, and a non-numeric column's
    // -2.5 as '-2.5.
    if (!out.isEmpty() && QStringView(u"=+-@").contains(out.front()))
        out.prepend(QLatin1Char('\''));
    // Separators and breaks are gone by now, so a quote is the only reason left to quote a cell:
    // a"b becomes "a""b".
    if (out.contains(QLatin1Char('"'))) {
        out.replace(QLatin1String("\""), QLatin1String("\"\""));
        out = QLatin1Char('"') + out + QLatin1Char('"');
    }
    return out;
}

QString CsvExport::text(const CsvFormat &format, const QList<CsvColumn> &columns, const Rows &rows)
{
    QString out = headerOf(columns, format.separator);
    for (const Row &row : rows)
        appendLine(out, columns, row, format);
    return out;
}

QString CsvExport::fileName(const CsvFormat &format, const Clock &clock)
{
    // Near midnight the local and UTC dates can differ, so utcDate can move the name by one day.
    const QDate day = format.utcDate ? clock.now().toUTC().date() : clock.today();
    return format.filePrefix + QLatin1Char('_') + day.toString(Qt::ISODate) + QStringLiteral(".csv");
}

Result<void> CsvExport::write(const QString &path, const CsvFormat &format, const QList<CsvColumn> &columns,
                              const Rows &rows)
{
    return writeAtomically(path, format, columns, [&](QSaveFile &file) -> Result<void> {
        QString text;
        for (const Row &row : rows)
            appendLine(text, columns, row, format);
        file.write(text.toUtf8());
        return {};
    });
}

Result<qint64> CsvExport::write(const QString &path, const CsvFormat &format, const QList<CsvColumn> &columns,
                                const CsvRowSource &rows, int pageSize)
{
    qint64 count = 0;
    const Result<void> written = writeAtomically(path, format, columns, [&](QSaveFile &file) -> Result<void> {
        // Offsets step by pageSize: with 1000 rows and 500 per page, the source is read at 0, 500
        // and 1000, and the empty third page ends the export with a count of 1000.
        for (int offset = 0;; offset += pageSize) {
            // A source that throws an Error is turned into a failed Result, which cancels the file
            // just like a returned error.
            Result<Rows> page = [&]() -> Result<Rows> {
                try {
                    return rows(offset, pageSize);
                } catch (const Error &e) {
                    return e;
                }
            }();
            if (!page.ok())
                return page.error();
            // A page is encoded and written at once.
            QString text;
            for (const Row &row : page.value())
                appendLine(text, columns, row, format);
            file.write(text.toUtf8());
            count += page.value().size();
            if (page.value().size() < pageSize)
                return {};
        }
    });
    if (!written.ok())
        return written.error();
    return count;
}

} // namespace hestal

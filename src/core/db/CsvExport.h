#pragma once
// Writes rows as a CSV file in the format a screen names: its header line, separator and line
// ending, UTF-8 with a byte-order mark (so spreadsheet programs read accents and Arabic right),
// saved atomically: the file appears whole or not at all, and a failed export leaves the file
// that was there before untouched.
//
// Every text cell is mended so it cannot shift the table or run as a formula:
// - the separator inside a text becomes ";" (or "," when ";" is the separator), and a line
//   break (CR, LF or CRLF) becomes one space;
// - a text that begins with "=", "+", "-" or "@" gets a leading "'", which spreadsheet
//   programs show as text instead of evaluating it;
// - a text holding a double quote is written quoted ("…", inner quotes doubled), as CSV
//   readers expect; every other cell is written bare.
// A column says it is numeric with CsvColumn::numeric: its cells are numbers the exporter wrote
// itself (a quantity "-2.5" stays a number) and are written as they are.
#include "core/db/Database.h"
#include "core/util/Result.h"

#include <QList>
#include <QString>
#include <functional>

namespace hestal {

class Clock;

struct CsvColumn {
    QString header{};
    std::function<QString(const Row &)> value{};
    bool numeric = false;
};

struct CsvFormat {
    QString filePrefix; // "lait" gives lait_<YYYY-MM-DD>.csv
    QChar separator = QLatin1Char(',');
    QString lineEnd = QStringLiteral("\n");
    bool utcDate = false; // the file name's date: the clock's local date, or the UTC date
};

// Pages of rows for an export that reads the whole table: (offset, limit) → rows; a page
// shorter than the limit ends the export.
using CsvRowSource = std::function<Result<Rows>(int offset, int limit)>;

class CsvExport {
public:
    // One cell as written in the file.
    [[nodiscard]] static QString field(const QString &text, QChar separator, bool numeric = false);
    // The file's text: header line, then one line per row; lines joined by the format's ending.
    [[nodiscard]] static QString text(const CsvFormat &format, const QList<CsvColumn> &columns,
                                      const Rows &rows);
    // "<prefix>_<YYYY-MM-DD>.csv" from the clock.
    [[nodiscard]] static QString fileName(const CsvFormat &format, const Clock &clock);

    static Result<void> write(const QString &path, const CsvFormat &format, const QList<CsvColumn> &columns,
                              const Rows &rows);
    // Reads page after page while writing; a failed read cancels the file. Returns the number of
    // rows written.
    static Result<qint64> write(const QString &path, const CsvFormat &format, const QList<CsvColumn> &columns,
                                const CsvRowSource &rows, int pageSize = 500);
};

} // namespace hestal

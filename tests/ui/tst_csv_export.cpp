// CSV export: cells that could shift columns or rows or run as formulas are mended, the file
// carries a byte-order mark and the screen's format, and a failed export leaves the old file.
#include "TestSupport.h"
#include "core/util/Clock.h"
#include "ui/kit/CsvExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace hestal;
using namespace hestal::ui;

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so the comparison fails instead of the test
    // stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray bom()
{
    // The UTF-8 byte-order mark, which the exporter writes before the header.
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

QString textOf(const Row &r, const char *key)
{
    return r.value(QLatin1String(key)).toString();
}

// A cut of the milk export: a text column, a number written by the exporter, a note.
QList<CsvColumn> milkColumns()
{
    // Each column has a header and a function that turns a row into its cell text; the quantity
    // column is written with one decimal, so 12.34 gives 12.3 and -2 gives -2.0, and its third
    // value true keeps the leading minus without an apostrophe, as fileText shows.
    return {
        {QStringLiteral("Animal"), [](const Row &r) { return textOf(r, "name"); }},
        {QStringLiteral("Quantité (L)"),
         [](const Row &r) { return QString::number(r.value(QLatin1String("quantity")).toDouble(), 'f', 1); },
         true},
        {QStringLiteral("Notes"), [](const Row &r) { return textOf(r, "notes"); }}};
}

Row milkRow(const QString &name, double quantity, const QString &notes)
{
    // The keys match the ones the columns read, so each argument fills its own column.
    return Row{{QStringLiteral("name"), name},
               {QStringLiteral("quantity"), quantity},
               {QStringLiteral("notes"), notes}};
}
} // namespace

class TestCsvExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void field_data();
    void field();
    void fileText_data();
    void fileText();
    void writesBomAndFormat();
    void failedExportKeepsOldFile();
    void fileNameDate_data();
    void fileNameDate();
    void saveDialogHook();
};

void TestCsvExport::field_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<QString>("written");
    const QString comma = QStringLiteral(",");
    QTest::newRow("plain") << QStringLiteral("Blanchette") << comma << false << QStringLiteral("Blanchette");
    QTest::newRow("empty") << QString() << comma << false << QString();
    // A separator inside a cell is swapped for the other of comma and semicolon instead of being
    // quoted: with a comma file, a,b becomes a;b; with a semicolon file, a,b;c becomes a,b,c.
    QTest::newRow("separator") << QStringLiteral("a,b") << comma << false << QStringLiteral("a;b");
    QTest::newRow("semicolon file keeps commas")
        << QStringLiteral("a,b;c") << QStringLiteral(";") << false << QStringLiteral("a,b,c");
    // A double quote makes the whole cell quoted, with each inner quote doubled.
    QTest::newRow("quote") << QStringLiteral("dit \"la grise\"") << comma << false
                           << QStringLiteral("\"dit \"\"la grise\"\"\"");
    // Every line break becomes one space, and CR followed by LF counts as a single break, so no
    // cell can start a new row.
    QTest::newRow("LF") << QStringLiteral("ligne 1\nligne 2") << comma << false
                        << QStringLiteral("ligne 1 ligne 2");
    QTest::newRow("CR") << QStringLiteral("ligne 1\rligne 2") << comma << false
                        << QStringLiteral("ligne 1 ligne 2");
    QTest::newRow("CRLF is one space")
        << QStringLiteral("ligne 1\r\nligne 2") << comma << false << QStringLiteral("ligne 1 ligne 2");
    QTest::newRow("Arabic") << QStringLiteral("بقرة، حلوب") << comma << false << QStringLiteral("بقرة، حلوب");
    // A leading =, +, - or @ gets an apostrophe in front; the same signs later in a cell are left
    // alone.
    QTest::newRow("formula =") << QStringLiteral("=SUM(A1:A9)") << comma << false
                               << QStringLiteral("'=SUM(A1:A9)");
    QTest::newRow("formula +") << QStringLiteral("+33 6") << comma << false << QStringLiteral("'+33 6");
    QTest::newRow("formula -") << QStringLiteral("-2+3") << comma << false << QStringLiteral("'-2+3");
    QTest::newRow("formula @") << QStringLiteral("@cmd") << comma << false << QStringLiteral("'@cmd");
    // The apostrophe is added, the comma becomes a semicolon, and the cell is then quoted with its
    // quotes doubled, because of the double quotes in it.
    QTest::newRow("formula with separator") << QStringLiteral("=HYPERLINK(\"x\",\"y\")") << comma << false
                                            << QStringLiteral("\"'=HYPERLINK(\"\"x\"\";\"\"y\"\")\"");
    QTest::newRow("formula sign inside a text")
        << QStringLiteral("a=b") << comma << false << QStringLiteral("a=b");
    // The numeric flag exempts a leading minus from the apostrophe.
    QTest::newRow("negative number") << QStringLiteral("-2.5") << comma << true << QStringLiteral("-2.5");
}

void TestCsvExport::field()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, numeric);
    QFETCH(QString, written);
    // The separator is passed as a single character, the first one of the row's string.
    QCOMPARE(CsvExport::field(text, separator.front(), numeric), written);
}

void TestCsvExport::fileText_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("text");
    const QString header = QStringLiteral("Animal,Quantité (L),Notes");
    // With no rows the text is the header alone, with no line end after it.
    QTest::newRow("empty table: header only") << QStringLiteral("\n") << Rows{} << header;
    // Traced: 12.34 gives 12.3 and a,b gives a;b; =1+1 gets its apostrophe, -2 gives -2.0 and x LF
    // y gives x y. Rows are joined by the line end, with none after the last row.
    QTest::newRow("rows joined by LF")
        << QStringLiteral("\n")
        << Rows{milkRow(QStringLiteral("Noiraude"), 12.34, QStringLiteral("a,b")),
                milkRow(QStringLiteral("=1+1"), -2, QStringLiteral("x\ny"))}
        << header + QStringLiteral("\nNoiraude,12.3,a;b\n'=1+1,-2.0,x y");
    // Empty cells stay empty, which leaves a separator at the end of each line.
    QTest::newRow("rows joined by CRLF")
        << QStringLiteral("\r\n") << Rows{milkRow(QStringLiteral("Noiraude"), 1, {}), milkRow({}, 2, {})}
        << header + QStringLiteral("\r\nNoiraude,1.0,\r\n,2.0,");
}

void TestCsvExport::fileText()
{
    QFETCH(QString, lineEnd);
    QFETCH(Rows, rows);
    QFETCH(QString, text);
    // The other format settings keep their defaults, which give the comma-separated header.
    CsvFormat format;
    format.lineEnd = lineEnd;
    QCOMPARE(CsvExport::text(format, milkColumns(), rows), text);
}

void TestCsvExport::writesBomAndFormat()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lait.csv"));
    CsvFormat format;
    const Rows rows{milkRow(QStringLiteral("Bent الجزائر"), 7, QStringLiteral("matin"))};
    // The file is the byte-order mark plus the text in UTF-8; the Arabic name checks the encoding.
    QVERIFY(CsvExport::write(path, format, milkColumns(), rows).ok());
    const QByteArray expected =
        bom() + QStringLiteral("Animal,Quantité (L),Notes\nBent الجزائر,7.0,matin").toUtf8();
    QCOMPARE(readAll(path), expected);

    // The paged writer gives the same file, reading page after page up to a short one.
    int reads = 0;
    const QString paged = dir.filePath(QStringLiteral("paged.csv"));
    // Five identical rows read two at a time: the reads at offsets 0, 2 and 4 return 2, 2 and 1
    // rows. The short third page ends the export, which gives 3 reads and a count of 5 rows
    // written.
    const Rows many(5, rows.first());
    const Result<qint64> written = CsvExport::write(
        paged, format, milkColumns(),
        [&](int offset, int limit) -> Result<Rows> {
            ++reads;
            return many.mid(offset, limit);
        },
        2);
    QVERIFY(written.ok());
    QCOMPARE(written.value(), 5);
    QCOMPARE(reads, 3);
    // The paged output must match, byte for byte, a one-shot export of all the rows.
    QCOMPARE(readAll(paged), bom() + CsvExport::text(format, milkColumns(), many).toUtf8());
}

void TestCsvExport::failedExportKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lait.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old export");
    }
    const Row row = milkRow(QStringLiteral("Noiraude"), 1, {});
    // The second page fails: nothing of the new export reaches the disk.
    const Result<qint64> written = CsvExport::write(
        path, CsvFormat{}, milkColumns(),
        [&](int offset, int limit) -> Result<Rows> {
            // The first page is full, so the writer asks for a second, and that read throws; the
            // writer returns the throw as a failed result with the error's kind.
            if (offset > 0)
                throw Error(ErrorKind::Busy, QStringLiteral("database is locked"));
            return Rows(limit, row);
        },
        2);
    QVERIFY(!written.ok());
    QCOMPARE(written.error().kind(), ErrorKind::Busy);
    QCOMPARE(readAll(path), QByteArray("old export"));
    // Only the old file is in the folder, so no partial or temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("lait.csv")});

    // A path that cannot be written reports an I/O error.
    const Result<void> refused = CsvExport::write(dir.path(), CsvFormat{}, milkColumns(), Rows{row});
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().kind(), ErrorKind::Io);
}

void TestCsvExport::fileNameDate_data()
{
    QTest::addColumn<bool>("utc");
    QTest::addColumn<QString>("name");
    // 23:30 UTC on 5 March is already 6 March in Algiers (UTC+1).
    QTest::newRow("local date") << false << QStringLiteral("lait_2024-03-06.csv");
    QTest::newRow("UTC date") << true << QStringLiteral("lait_2024-03-05.csv");
}

void TestCsvExport::fileNameDate()
{
    QFETCH(bool, utc);
    QFETCH(QString, name);
    const FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(23, 30), QTimeZone::utc()),
                           QTimeZone("Africa/Algiers"));
    CsvFormat format;
    format.filePrefix = QStringLiteral("lait");
    format.utcDate = utc;
    // The name is the prefix, an underscore, the date as year-month-day, and .csv.
    QCOMPARE(CsvExport::fileName(format, clock), name);
}

void TestCsvExport::saveDialogHook()
{
    // While the hook exists, askSavePath returns the hook's path, and the hook records each
    // suggested name.
    SaveDialogHook hook(QStringLiteral("/tmp/x.csv"));
    QCOMPARE(askSavePath(nullptr, QStringLiteral("Exporter"), QStringLiteral("lait_2024-03-06.csv")),
             QStringLiteral("/tmp/x.csv"));
    {
        // The newer hook answers with an empty path and takes this call, so the outer hook records
        // only the first suggestion.
        SaveDialogHook cancel{QString()};
        QVERIFY(askSavePath(nullptr, QStringLiteral("Exporter"), QStringLiteral("sante.csv")).isEmpty());
        QCOMPARE(cancel.suggested(), QStringList{QStringLiteral("sante.csv")});
    }
    QCOMPARE(hook.suggested(), QStringList{QStringLiteral("lait_2024-03-06.csv")});
}

QTEST_MAIN(TestCsvExport)
#include "tst_csv_export.moc"

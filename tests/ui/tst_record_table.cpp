// The record table: pages read as the view scrolls, sorting done by the read, failures that
// keep what is shown, and the headers following the language.
#include "UiFixture.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/Tr.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <algorithm>

using namespace hestal;
using namespace hestal::ui;
using namespace hestal::test;

namespace {
// A read over n rows {"n": i}, sorted like SQL would on "n", that records what it was asked
// and fails when told to.
struct FakeRead {
    int total = 0;
    QList<PageRequest> asked{};
    std::optional<Error> throwNext{};  // thrown by the next read
    std::optional<Error> returnNext{}; // returned as a failed Result by the next read

    PageRead read()
    {
        return [this](const PageRequest &r) -> Result<Rows> {
            asked << r;
            if (auto e = std::exchange(throwNext, std::nullopt))
                throw *e;
            if (auto e = std::exchange(returnNext, std::nullopt))
                return *e;
            Rows rows;
            for (int i = r.offset; i < qMin(total, r.offset + r.limit); ++i) {
                const int n = r.sortKey.isEmpty() || r.order == Qt::AscendingOrder ? i : total - 1 - i;
                rows << Row{{QStringLiteral("n"), n}};
            }
            return rows;
        };
    }
    CountRead count()
    {
        return [this]() -> Result<qint64> { return qint64(total); };
    }
};

QList<TableColumn> columns()
{
    auto n = TableColumn::fixed(QStringLiteral("N"), [](const Row &r) {
        return QString::number(r.value(QLatin1String("n")).toInt());
    });
    n.sortKey = QStringLiteral("n");
    auto label = TableColumn::keyed("th_date", [](const Row &) { return QStringLiteral("x"); });
    return {n, label};
}

QList<int> offsets(const QList<PageRequest> &asked)
{
    QList<int> out;
    for (const PageRequest &r : asked)
        out << r.offset;
    return out;
}

int firstN(const RecordTableModel &m)
{
    return m.data(m.index(0, 0)).toString().toInt();
}
} // namespace

class TestRecordTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesFollowScrolling();
    void sortAsksTheReadAndRestarts();
    void failingReadKeepsRowsAndReportsOnce_data();
    void failingReadKeepsRowsAndReportsOnce();
    void headersFollowLanguage();
    void actionButtons_data();
    void actionButtons();
};

void TestRecordTable::pagesFollowScrolling()
{
    FakeRead fake{250};
    RecordTableModel model(columns(), fake.read(), fake.count());
    RecordTableView view;
    view.resize(400, 300);
    view.setRecordModel(&model);
    model.reload();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    // Open: the first page only, although the view could ask for more.
    QCOMPARE(offsets(fake.asked), (QList<int>{0}));
    QCOMPARE(fake.asked.first().limit, 100);
    QCOMPARE(model.rowCount(), 100);

    // Scrolling to the end reads the next page, and so on until the read is exhausted.
    for (int i = 0; i < 5; ++i) {
        view.scrollToBottom();
        QCoreApplication::processEvents();
    }
    QCOMPARE(offsets(fake.asked), (QList<int>{0, 100, 200}));
    // Each further page is handed the last row loaded, so the read can seek past it.
    QVERIFY(fake.asked.at(0).after.isEmpty());
    QCOMPARE(fake.asked.at(1).after, (Row{{QStringLiteral("n"), 99}}));
    QCOMPARE(fake.asked.at(2).after, (Row{{QStringLiteral("n"), 199}}));
    QCOMPARE(model.rowCount(), 250);
    QVERIFY(!model.canFetchMore({}));
    QCOMPARE(model.data(model.index(249, 0)).toString(), QStringLiteral("249"));
}

void TestRecordTable::sortAsksTheReadAndRestarts()
{
    FakeRead fake{250};
    RecordTableModel model(columns(), fake.read(), fake.count());
    RecordTableView view;
    view.setRecordModel(&model);
    model.reload();
    model.fetchMore({});
    QCOMPARE(model.rowCount(), 200);
    fake.asked.clear();

    // A click on a sortable header: the read gets the column's key and order, from offset 0.
    QTest::mouseClick(view.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(view.horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    QCOMPARE(fake.asked.size(), 1);
    QCOMPARE(fake.asked.first().sortKey, QStringLiteral("n"));
    QCOMPARE(fake.asked.first().offset, 0);
    QVERIFY(fake.asked.first().after.isEmpty());
    const Qt::SortOrder first = fake.asked.first().order;
    QCOMPARE(model.rowCount(), 100);
    QCOMPARE(firstN(model), first == Qt::AscendingOrder ? 0 : 249);

    model.sort(0, first == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    QCOMPARE(fake.asked.size(), 2);
    QCOMPARE_NE(fake.asked.last().order, first);
    QCOMPARE(firstN(model), first == Qt::AscendingOrder ? 249 : 0);
    // Further pages keep the new order.
    model.fetchMore({});
    QCOMPARE(fake.asked.last().offset, 100);
    QCOMPARE(fake.asked.last().after, model.rowAt(99));
    QCOMPARE(fake.asked.last().sortKey, QStringLiteral("n"));
    QCOMPARE(fake.asked.last().order, model.sortOrder());

    // A column without a sort key does not read.
    model.sort(1, Qt::AscendingOrder);
    QCOMPARE(fake.asked.size(), 3);
}

void TestRecordTable::failingReadKeepsRowsAndReportsOnce_data()
{
    QTest::addColumn<bool>("thrown");
    QTest::addColumn<bool>("onSort");
    QTest::newRow("next page, thrown") << true << false;
    QTest::newRow("next page, returned") << false << false;
    QTest::newRow("new order, thrown") << true << true;
    QTest::newRow("new order, returned") << false << true;
}

void TestRecordTable::failingReadKeepsRowsAndReportsOnce()
{
    QFETCH(bool, thrown);
    QFETCH(bool, onSort);
    FakeRead fake{250};
    RecordTableModel model(columns(), fake.read(), fake.count());
    QList<ErrorKind> failed;
    connect(&model, &RecordTableModel::readFailed, this, [&failed](const Error &e) { failed << e.kind(); });
    model.reload();
    const Error error(ErrorKind::Busy, QStringLiteral("database is locked"));
    (thrown ? fake.throwNext : fake.returnNext) = error;
    if (onSort)
        model.sort(0, Qt::DescendingOrder);
    else
        model.fetchMore({});
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first(), ErrorKind::Busy);
    // What was shown stays, in the order it was shown.
    QCOMPARE(model.rowCount(), 100);
    QCOMPARE(firstN(model), 0);
    QCOMPARE(model.sortColumn(), -1);
    // The view asking again does not read again nor report again.
    QVERIFY(!model.canFetchMore({}));
    model.fetchMore({});
    QCOMPARE(failed.size(), 1);
    // A reload starts over.
    model.reload();
    QVERIFY(model.canFetchMore({}));
    model.fetchMore({});
    QCOMPARE(model.rowCount(), 200);
    QCOMPARE(failed.size(), 1);
}

void TestRecordTable::headersFollowLanguage()
{
    UiFixture f;
    Tr tr(f.lang, nullptr);
    FakeRead fake{3};
    RecordTableModel model(columns(), fake.read(), fake.count());
    model.setTranslator(&tr);
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("N"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Date"));
    f.lang.setLanguage(QStringLiteral("ar"));
    QVERIFY(!headers.isEmpty());
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), tr("th_date"));
    QCOMPARE_NE(tr("th_date"), QStringLiteral("Date"));
}

void TestRecordTable::actionButtons_data()
{
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
}

void TestRecordTable::actionButtons()
{
    QFETCH(bool, rightToLeft);
    FakeRead fake{5};
    QList<TableColumn> cols = columns();
    cols << TableColumn::buttons(
        QStringLiteral("Actions"),
        {{QStringLiteral("edit"), QStringLiteral("edit"), QStringLiteral("Modifier")},
         {QStringLiteral("delete"), QStringLiteral("trash"), QStringLiteral("Supprimer"), true}});
    RecordTableModel model(cols, fake.read(), fake.count());
    RecordTableView view;
    view.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    view.resize(500, 300);
    view.setRecordModel(&model);
    model.reload();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy triggered(&view, &RecordTableView::actionTriggered);
    const QModelIndex cell = model.index(2, 2);
    const QRect rect = view.visualRect(cell);
    // The buttons start at the cell's leading edge: the right one in right to left.
    const QRect edit = RecordTableDelegate::actionRect(rect, 0, view.layoutDirection());
    const QRect remove = RecordTableDelegate::actionRect(rect, 1, view.layoutDirection());
    QVERIFY(rect.contains(edit) && rect.contains(remove));
    QCOMPARE(edit.center().x() > remove.center().x(), rightToLeft);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, remove.center());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, edit.center());
    // Beside the buttons, in the same cell, nothing happens.
    const QPoint beside = rightToLeft ? QPoint(rect.left() + 2, rect.center().y())
                                      : QPoint(rect.right() - 2, rect.center().y());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, beside);
    QCOMPARE(triggered.size(), 2);
    QCOMPARE(triggered.at(0), (QVariantList{QStringLiteral("delete"), 2}));
    QCOMPARE(triggered.at(1), (QVariantList{QStringLiteral("edit"), 2}));
    // From the keyboard: Enter on the Actions cell runs its first action, Delete on any cell
    // of a row its delete action.
    view.setFocus();
    view.setCurrentIndex(model.index(4, 2));
    QTest::keyClick(&view, Qt::Key_Return);
    view.setCurrentIndex(model.index(1, 0));
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(triggered.size(), 4);
    QCOMPARE(triggered.at(2), (QVariantList{QStringLiteral("edit"), 4}));
    QCOMPARE(triggered.at(3), (QVariantList{QStringLiteral("delete"), 1}));
    QCOMPARE(model.data(cell).toString(), QStringLiteral("Modifier · Supprimer"));
}

QTEST_MAIN(TestRecordTable)
#include "tst_record_table.moc"

// The cycle detail dialog: its calving and pregnancy cards, its tabs, and a refresh that takes
// the stored cycle again or, when the read fails, keeps the one shown.
#include "FarmFixture.h"
#include "UiFixture.h"
#include "ui/kit/TabStrip.h"
#include "ui/reproduction/CycleDetailDialog.h"
#include "ui/reproduction/CycleTimeline.h"
#include "ui/reproduction/TimelineStrip.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

using namespace hestal;
using namespace hestal::test;
using ui::CycleDetailDialog;

// QtTest runs each private slot as a test. A slot ending in _data fills the table of rows that the
// slot of the same name reads back with QFETCH, once per row.
class TestCycleDetailDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overview_data();
    void overview();
    void refreshKeepsRecordWhenReadFails();
};

namespace {
// Looks up the QLabel with this object name anywhere under root. When no such label exists it
// returns a "<missing name>" text, so the fault shows up as a readable QCOMPARE mismatch rather
// than a null dereference.
QString text(QWidget *root, const char *name)
{
    auto *l = root->findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}
} // namespace

void TestCycleDetailDialog::overview_data()
{
    QTest::addColumn<QByteArray>("cycle");
    QTest::addColumn<QStringList>("calving");   // date, days in milk, type, calves
    QTest::addColumn<QStringList>("pregnancy"); // state, first label, value, second label, value
    QTest::addColumn<QString>("tab");

    // Days in milk are counted to the test clock's 2024-03-05. From 2024-01-05 that is 26 + 29 + 5
    // = 60. The successful insemination is second in the array, so the card shows its date and
    // "#2".
    QTest::newRow("pregnant at the second insemination")
        << QByteArray(R"({"animal_name":"Alma","boucle_number":"DZ-1","calving_date":"2024-01-05",
                      "calving_type":"dystocie","is_twins":1,"next_ia_date":"2024-04-01","inseminations":[
                      {"date":"2024-01-10","status":"échouée"},{"date":"2024-02-01","status":"réussie"}]})")
        << QStringList{QStringLiteral("05/01/2024"), QStringLiteral("60 jours"), QStringLiteral("dystocie"),
                       QStringLiteral("Jumeaux")}
        << QStringList{QStringLiteral("Gestante"), QStringLiteral("Depuis le"), QStringLiteral("01/02/2024"),
                       QStringLiteral("À l'insémination"), QStringLiteral("#2")}
        << QStringLiteral("Inséminations (2)");
    // Here there is only a pending insemination, so the card shows the open state with the
    // insemination count and the planned date. The calving falls on today, which gives 0 days in
    // milk, and the missing calving_type shows a dash.
    QTest::newRow("open, insemination planned")
        << QByteArray(R"({"animal_name":"Alma","calving_date":"2024-03-05","is_twins":0,
                      "next_ia_date":"2024-03-20","inseminations":[{"date":"2024-03-01","status":"en_attente"}]})")
        << QStringList{QStringLiteral("05/03/2024"), QStringLiteral("0 jours"), QStringLiteral("\u2014"),
                       QStringLiteral("Simple")}
        << QStringList{QStringLiteral("Vide / En cours"), QStringLiteral("Total IA"), QStringLiteral("1"),
                       QStringLiteral("Prochaine IA max"), QStringLiteral("20/03/2024")}
        << QStringLiteral("Inséminations (1)");
    // There is no calving date and no planned date, so each calving field is a dash except the
    // calf count, which reads "Simple" when is_twins is absent.
    QTest::newRow("initial, nothing planned")
        << QByteArray(R"({"animal_name":"Alma","inseminations":[]})")
        << QStringList{QStringLiteral("\u2014"), QStringLiteral("\u2014"), QStringLiteral("\u2014"),
                       QStringLiteral("Simple")}
        << QStringList{QStringLiteral("Vide / En cours"), QStringLiteral("Total IA"), QStringLiteral("0"),
                       QStringLiteral("Prochaine IA max"), QStringLiteral("Non planifiée")}
        << QStringLiteral("Inséminations (0)");
}

void TestCycleDetailDialog::overview()
{
    QFETCH(QByteArray, cycle);
    QFETCH(QStringList, calving);
    QFETCH(QStringList, pregnancy);
    QFETCH(QString, tab);
    UiFixture f;
    // The dialog is built from a plain JSON object, so these rows need no stored records.
    CycleDetailDialog d(f.store, f.clock, QJsonDocument::fromJson(cycle).object());
    QCOMPARE((QStringList{text(&d, "calvingDate"), text(&d, "daysInMilk"), text(&d, "calvingType"),
                          text(&d, "calves")}),
             calving);
    QCOMPARE(
        (QStringList{text(&d, "pregnancyState"), text(&d, "pregnancyFirstLabel"), text(&d, "pregnancyFirst"),
                     text(&d, "pregnancySecondLabel"), text(&d, "pregnancySecond")}),
        pregnancy);
    FIND(QPushButton, insemTab, &d, QStringLiteral("tab_inseminations"));
    QCOMPARE(insemTab->text(), tab);
    // The card's "tone" property follows the state: "green" for the pregnant state and "red" for
    // any other.
    FIND(QWidget, card, &d, QStringLiteral("pregnancyCard"));
    QCOMPARE(card->property("tone").toString(), pregnancy.first() == QStringLiteral("Gestante")
                                                    ? QStringLiteral("green")
                                                    : QStringLiteral("red"));

    FIND(QPushButton, timelineTab, &d, QStringLiteral("tab_timeline"));
    FIND(QStackedWidget, pages, &d, QStringLiteral("cyclePages"));
    // Clicking the timeline tab must switch the stacked pages so that the page now shown holds the
    // CycleTimeline.
    QTest::mouseClick(timelineTab, Qt::LeftButton);
    FIND(ui::CycleTimeline, timeline, &d, QStringLiteral("cycleTimeline"));
    QVERIFY(pages->currentWidget()->isAncestorOf(timeline));
}

void TestCycleDetailDialog::refreshKeepsRecordWhenReadFails()
{
    UiFixture f;
    FarmFixture farm(f.database.db(), f.clock);
    const QString cow = farm.animal(farm.farm(), QStringLiteral("Alma"), QStringLiteral("DZ-1"));
    farm.cycle(cow, QStringLiteral("2024-01-05"));
    CycleListOptions all;
    // The dialog starts from the cycle the store lists, which has no insemination yet.
    CycleDetailDialog d(f.store, f.clock, f.store.cycles.list(all).first());
    FIND(QPushButton, tab, &d, QStringLiteral("tab_inseminations"));
    QCOMPARE(tab->text(), QStringLiteral("Inséminations (0)"));

    // The insemination is recorded for the animal behind the dialog's back. The dialog sees it
    // only once refresh reads the store again.
    farm.insemination(cow, QStringLiteral("2024-02-01"), QStringLiteral("réussie"),
                      QStringLiteral("2024-11-10"));
    d.refresh();
    QCOMPARE(tab->text(), QStringLiteral("Inséminations (1)"));
    QCOMPARE(text(&d, "pregnancyState"), QStringLiteral("Gestante"));
    FIND(ui::TimelineStrip, strip, &d, QStringLiteral("timelineStrip"));
    // The strip's last milestone is the expected calving stored with the insemination, 2024-11-10.
    QCOMPARE(strip->milestones().last().date, QDate(2024, 11, 10));

    // A failing read leaves the shown cycle as it was.
    f.database.db().execute(QStringLiteral("ALTER TABLE inseminations RENAME TO inseminations_away"));
    d.refresh();
    QCOMPARE(tab->text(), QStringLiteral("Inséminations (1)"));
    QCOMPARE(text(&d, "pregnancyState"), QStringLiteral("Gestante"));
    // cycle() still returns the record taken before the failed read, not an empty one.
    QCOMPARE(d.cycle().value(QStringLiteral("animal_name")).toString(), QStringLiteral("Alma"));
}

QTEST_MAIN(TestCycleDetailDialog)
#include "tst_cycle_detail_dialog.moc"

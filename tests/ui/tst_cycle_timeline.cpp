// The cycle timeline: which milestones a cycle gives, on which days, in which colours, which one
// is next; and how the strip draws them (width, gaps, connectors, fills, right to left).
#include "UiFixture.h"
#include "ui/kit/Theme.h"
#include "ui/reproduction/CycleMilestones.h"
#include "ui/reproduction/CycleTimeline.h"
#include "ui/reproduction/TimelineStrip.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>

using namespace hestal;
using namespace hestal::test;
using ui::Milestone;

class TestCycleTimeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void milestones_data();
    void milestones();
    void stripGeometry_data();
    void stripGeometry();
    void fillsAndConnectors_data();
    void fillsAndConnectors();
};

namespace {
// Today in the tests' clock: 2024-03-05.
QDate today()
{
    return defaultTestNow().date();
}

// Parses the text as JSON and returns its top-level object as a Row. Text that does not parse
// gives an empty object.
Row json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// "label|date|detail|color|c(ompleted)|n(ext)" per milestone, joined by " ; ".
QString describe(const QList<Milestone> &list)
{
    QStringList out;
    // An empty detail or colour leaves its field blank, so "||" marks a milestone without detail.
    // The next flag appends "n" after the completed mark.
    for (const Milestone &m : list)
        out << QStringLiteral("%1|%2|%3|%4|%5%6")
                   .arg(m.label, m.date.toString(Qt::ISODate), m.detail, m.color,
                        m.completed ? QStringLiteral("c") : QStringLiteral("-"),
                        m.next ? QStringLiteral("n") : QString());
    return out.join(QStringLiteral(" ; "));
}
} // namespace

void TestCycleTimeline::milestones_data()
{
    QTest::addColumn<QByteArray>("cycle");
    QTest::addColumn<QString>("expected");

    // A cycle with no calving date, no planned date and no insemination gives no milestone, so
    // describe returns an empty string.
    QTest::newRow("nothing dated") << QByteArray(R"({"inseminations":[]})") << QString();
    // An insemination dated today, 2024-03-05, counts as completed because its date is not after
    // today.
    QTest::newRow("calving with type, pending IA")
        << QByteArray(R"({"calving_date":"2024-01-01","calving_type":"eutocique",
                      "inseminations":[{"date":"2024-03-05","status":"en_attente"}]})")
        << QStringLiteral("Vêlage|2024-01-01|(eutocique)|#00966D|c ; IA #1|2024-03-05|en_attente|#3b82f6|c");
    // The planned insemination on 2024-03-01 is already past but is not marked completed. As the
    // first milestone that is not completed, it carries the next flag.
    QTest::newRow("calving without type, failed IA, planned IA past")
        << QByteArray(R"({"calving_date":"2024-01-01","next_ia_date":"2024-03-01",
                      "inseminations":[{"date":"2024-02-01","status":"échouée"}]})")
        << QStringLiteral("Vêlage|2024-01-01||#00966D|c ; IA #1|2024-02-01|échouée|#dc2626|c ; "
                          "Prochaine IA|2024-03-01|Prévue|#f43f5e|-n");
    // The expected calving is the one stored with the insemination, not a fresh date + 280.
    QTest::newRow("success: stored expected calving")
        << QByteArray(R"({"next_ia_date":"2024-03-10","inseminations":[
                      {"date":"2024-01-10","status":"réussie","expected_calving_date":"2024-10-20"}]})")
        << QStringLiteral("IA #1|2024-01-10|réussie|#16a34a|c ; "
                          "Diagnostic|2024-02-14|Gestation confirmée|#a855f7|c ; "
                          "Tarissement|2024-08-17|~60j avant vêlage|#f59e0b|-n ; "
                          "Vêlage Prévu|2024-10-20|284 jours|#00966D|-");
    // Without a stored date, the expected calving is the insemination plus 280 days: 2024-01-10 +
    // 280 = 2024-10-16. The diagnosis falls 35 days after the insemination, on 2024-02-14. Dry-off
    // falls 220 days after it, on 2024-08-17, in both rows, including the one above that stores
    // 2024-10-20. That row's detail reads 284 days, the span to the stored date. A success also
    // drops the planned next_ia_date from the milestones.
    QTest::newRow("success without stored expected calving")
        << QByteArray(R"({"inseminations":[{"date":"2024-01-10","status":"réussie"}]})")
        << QStringLiteral("IA #1|2024-01-10|réussie|#16a34a|c ; "
                          "Diagnostic|2024-02-14|Gestation confirmée|#a855f7|c ; "
                          "Tarissement|2024-08-17|~60j avant vêlage|#f59e0b|-n ; "
                          "Vêlage Prévu|2024-10-16|280 jours|#00966D|-");
    // Milestones on one day keep their built order: the calving first, then the inseminations by
    // position. 2024-03-06 is after today, so none is completed and the first one is next. The
    // insemination without a status gets an empty detail and the same colour as the pending one.
    QTest::newRow("equal dates keep the built order; tomorrow is not completed")
        << QByteArray(R"({"calving_date":"2024-03-06","inseminations":[
                      {"date":"2024-03-06","status":"en_attente"},{"date":"2024-03-06"}]})")
        << QStringLiteral("Vêlage|2024-03-06||#00966D|-n ; IA #1|2024-03-06|en_attente|#3b82f6|- ; "
                          "IA #2|2024-03-06||#3b82f6|-");
    // The timestamp calving date is read as its day, 2023-06-01. The successful second
    // insemination sets the diagnosis at +35 days (2023-10-06) and dry-off 60 days before
    // 2024-06-07 (2024-04-08). The detail counts the 280 days from 2023-09-01 to 2024-06-07.
    QTest::newRow("second IA successful, numbered by position, timestamps read as days")
        << QByteArray(R"({"calving_date":"2023-06-01T00:00:00.000Z","inseminations":[
                      {"date":"2023-08-01","status":"échouée"},
                      {"date":"2023-09-01","status":"réussie","expected_calving_date":"2024-06-07"}]})")
        << QStringLiteral("Vêlage|2023-06-01||#00966D|c ; IA #1|2023-08-01|échouée|#dc2626|c ; "
                          "IA #2|2023-09-01|réussie|#16a34a|c ; "
                          "Diagnostic|2023-10-06|Gestation confirmée|#a855f7|c ; "
                          "Tarissement|2024-04-08|~60j avant vêlage|#f59e0b|-n ; "
                          "Vêlage Prévu|2024-06-07|280 jours|#00966D|-");
}

void TestCycleTimeline::milestones()
{
    QFETCH(QByteArray, cycle);
    QFETCH(QString, expected);
    QCOMPARE(describe(ui::cycleMilestones(json(cycle.constData()), today())), expected);
}

void TestCycleTimeline::stripGeometry_data()
{
    QTest::addColumn<int>("inseminations");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<bool>("rtl");
    // One insemination gives two milestones (the calving and the insemination), and five give six.
    // minWidth is the strip's expected minimum width for each count, in both directions.
    QTest::newRow("two milestones, left to right") << 1 << 600 << false;
    QTest::newRow("two milestones, right to left") << 1 << 600 << true;
    QTest::newRow("six milestones") << 5 << 900 << false;
    QTest::newRow("six milestones, right to left") << 5 << 900 << true;
}

void TestCycleTimeline::stripGeometry()
{
    QFETCH(int, inseminations);
    QFETCH(int, minWidth);
    QFETCH(bool, rtl);
    QJsonArray list;
    // The inseminations fall ten days apart from 2024-01-10. Each one failed, so none adds
    // pregnancy milestones.
    for (int i = 0; i < inseminations; ++i)
        list.append(
            QJsonObject{{QStringLiteral("date"), QDate(2024, 1, 10).addDays(10 * i).toString(Qt::ISODate)},
                        {QStringLiteral("status"), QStringLiteral("échouée")}});
    const Row cycle{{QStringLiteral("calving_date"), QStringLiteral("2024-01-01")},
                    {QStringLiteral("inseminations"), list}};

    ui::CycleTimeline timeline;
    timeline.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // A window 400 wide is narrower than either minimum width, so the scroll area must offer a
    // horizontal range.
    timeline.resize(400, 220);
    timeline.setCycle(cycle, today());
    timeline.show();
    // Waiting for exposure lets the layout run, so the strip's width and dot positions are settled
    // before they are read.
    QVERIFY(QTest::qWaitForWindowExposed(&timeline));
    ui::TimelineStrip *strip = timeline.strip();
    QCOMPARE(strip->minimumWidth(), minWidth);
    QVERIFY(strip->width() >= minWidth); // scrolls in the narrower window
    FIND(QScrollArea, scroll, &timeline, QStringLiteral("timelineScroll"));
    QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);

    // The first gap runs from the calving on 2024-01-01 to the first insemination on 2024-01-10: 9
    // days.
    QCOMPARE(strip->gapDays(0), 9);
    // Checks each neighbouring pair among the inseminations + 1 dots. In right to left, each dot
    // must lie left of the one before it.
    for (int i = 0; i + 1 < inseminations + 1; ++i) {
        const int a = strip->dotCenter(i).x(), b = strip->dotCenter(i + 1).x();
        QVERIFY2(rtl ? a > b : a < b,
                 qPrintable(QStringLiteral("dots %1 and %2 out of reading order").arg(i)));
    }
    const int first = strip->dotCenter(0).x();
    // The first milestone sits on the half where reading starts: the left half left to right, the
    // right half right to left.
    QVERIFY(rtl ? first > strip->width() / 2 : first < strip->width() / 2);
}

void TestCycleTimeline::fillsAndConnectors_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("rtl");
    QTest::newRow("dark") << QStringLiteral("dark") << false;
    QTest::newRow("light") << QStringLiteral("light") << false;
    QTest::newRow("light, right to left") << QStringLiteral("light") << true;
}

void TestCycleTimeline::fillsAndConnectors()
{
    QFETCH(QString, theme);
    QFETCH(bool, rtl);
    // The theme is applied before the strip is built, and the checks below read their expected
    // colours from Theme::current().
    ui::Theme::apply(theme);
    // Calving (done) → IA (done, failed) → planned IA (never done).
    const Row cycle = json(R"({"calving_date":"2024-01-01","next_ia_date":"2024-04-01",
                           "inseminations":[{"date":"2024-02-01","status":"échouée"}]})");
    ui::TimelineStrip strip;
    strip.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    strip.setMilestones(ui::cycleMilestones(cycle, today()));
    strip.resize(600, strip.height());
    // The connector between two completed milestones takes the colour compared here. The one
    // leading to the planned insemination, which is never completed, takes the theme's border
    // colour.
    QCOMPARE(strip.connectorColor(0), QColor(QStringLiteral("#00966D")));
    QCOMPARE(strip.connectorColor(1), ui::Theme::current().border);
    // The gaps are 31 days (2024-01-01 to 2024-02-01) and 60 days (2024-02-01 to 2024-04-01,
    // across a 29-day February).
    QCOMPARE(strip.gapDays(0), 31);
    QCOMPARE(strip.gapDays(1), 60);

    // grab() returns an image in device pixels. The pixel lambda therefore scales each dot centre,
    // given in widget coordinates, by devicePixelRatio before reading the pixel.
    const QImage image = strip.grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const auto pixel = [&](int i) { return QColor(image.pixel(strip.dotCenter(i) * dpr)); };
    QCOMPARE(pixel(0), QColor(QStringLiteral("#00966D")));    // completed: filled
    QCOMPARE(pixel(1), QColor(QStringLiteral("#dc2626")));    // completed: filled
    // The dot that is not completed shows the theme's surface colour at its centre, so its inside
    // is left unfilled in every theme row.
    QCOMPARE(pixel(2), ui::Theme::current().surface.toRgb()); // upcoming: outlined
}

QTEST_MAIN(TestCycleTimeline)
#include "tst_cycle_timeline.moc"

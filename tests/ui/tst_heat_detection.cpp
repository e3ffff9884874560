// The heat detection screen: the simulator's presets and sliders driving the gauge, the pills,
// the breakdown and the formula line; the two other tabs; right to left.
#include "CowStory.h"
#include "UiFixture.h"
#include "core/host/HeatLive.h"
#include "ui/heat/HeatHistoryTable.h"
#include "ui/heat/HeatOverviewList.h"
#include "ui/kit/RingGauge.h"
#include "ui/kit/StatusChip.h"
#include "ui/kit/TabStrip.h"
#include "ui/kit/ValueBars.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>

using namespace hestal;
using namespace hestal::test;

namespace {
// Expected colours for the gauge arc and the pills: red goes with a detected heat and high
// confidence, green with normal, grey with low confidence.
const QColor kRed(0xef, 0x44, 0x44);
const QColor kAmber(0xf5, 0x9e, 0x0b);
const QColor kGreen(0x10, 0xb9, 0x81);
const QColor kGrey(0x6b, 0x72, 0x80);

// The seven feature keys, in the order of the breakdown's seven bars; slider, value and label
// object names are built from them.
const QStringList kFeatures = {QStringLiteral("activity_index"), QStringLiteral("mount_count"),
                               QStringLiteral("posture_ratio"),  QStringLiteral("delta_t"),
                               QStringLiteral("gps_distance"),   QStringLiteral("thermal_gradient"),
                               QStringLiteral("entropy")};

// Returns null when no slider has that name; callers check it.
QSlider *slider(QWidget *root, const QString &feature)
{
    return root->findChild<QSlider *>(QStringLiteral("heatSlider_") + feature);
}

// Collects the preset buttons whose "active" property is set; the tests expect either one name or
// none.
QStringList activePresets(QWidget *root)
{
    QStringList active;
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->objectName().startsWith(QLatin1String("heatPreset_")) && b->property("active").toBool())
            active << b->objectName();
    return active;
}
} // namespace

class TestHeatDetection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entryShowsTypicalHeat();
    void presets_data();
    void presets();
    void slidersEverywhere_data();
    void slidersEverywhere();
    void movingASliderClearsThePreset();
    void otherTabs();
    void liveDetectionFillsTheOtherTabs();
    void rightToLeftSlidersFillFromTheRight();
};

// The screen opens on the simulator tab with the typical_heat preset loaded and highlighted. The
// ambient temperature is unknown here, so a dash replaces it.
void TestHeatDetection::entryShowsTypicalHeat()
{
    UiFixture f;
    auto w = f.window(QStringLiteral("/heat-detection"));
    FIND(ui::RingGauge, gauge, w.get(), QStringLiteral("heatScoreGauge"));
    FIND(ui::StatusChip, alert, w.get(), QStringLiteral("heatAlertPill"));
    FIND(ui::StatusChip, confidence, w.get(), QStringLiteral("heatConfidencePill"));
    FIND(QLabel, formula, w.get(), QStringLiteral("heatFormulaLine"));
    FIND(QLabel, ambient, w.get(), QStringLiteral("heatAmbientChip"));
    FIND(QFrame, scoreCard, w.get(), QStringLiteral("heatScoreCard"));
    FIND(ui::TabStrip, tabs, w.get(), QStringLiteral("heatTabs"));
    QCOMPARE(tabs->current(), QStringLiteral("simulator"));
    QCOMPARE(gauge->centreText(), QStringLiteral("70"));
    QCOMPARE(gauge->arcColor(), kRed);
    QCOMPARE(alert->text(), QStringLiteral("⚠ Chaleur détectée"));
    QCOMPARE(alert->color(), kRed);
    QCOMPARE(confidence->text(), QStringLiteral("Haute"));
    QCOMPARE(confidence->color(), kRed);
    // Worked numbers: a weighted sum of 2.110 over a maximum of 3 gives 0.7033, shown as 70.3%,
    // and the gauge centre rounds it to 70.
    QCOMPARE(formula->text(), QStringLiteral("2.110 / 3 = 70.3%"));
    QCOMPARE(ambient->text(), QStringLiteral("🌡 T° ambiante: —°C"));
    QVERIFY(scoreCard->property("alert").toBool());
    QCOMPARE(activePresets(w.get()), QStringList{QStringLiteral("heatPreset_typical_heat")});
    // Values with one decimal, weights as the model has them, tooltips from the dictionary.
    FIND(QLabel, activityValue, w.get(), QStringLiteral("heatValue_activity_index"));
    QCOMPARE(activityValue->text(), QStringLiteral("2.5"));
    FIND(ui::ValueBars, bars, w.get(), QStringLiteral("heatBreakdown"));
    QCOMPARE(bars->bars().size(), 7);
    // Each bar shows value over the maximum of 3 followed by its weight; 0.20 prints as "w=0.2",
    // with no trailing zero.
    QCOMPARE(bars->bars().at(0).valueText, QStringLiteral("2.5/3  w=0.28"));
    QCOMPARE(bars->bars().at(1).valueText, QStringLiteral("2.2/3  w=0.2"));
    FIND(QLabel, activityLabel, w.get(), QStringLiteral("heatFeatureLabel_activity_index"));
    QCOMPARE(activityLabel->toolTip(),
             QStringLiteral("Niveau de mouvement global mesuré par l'accéléromètre"));
    // The largest contribution fills its bar; the others are shares of it.
    QCOMPARE(ui::ValueBars::fillFraction(bars->bars().at(0).value, bars->bars().at(0).max), 1.0);
    QVERIFY(ui::ValueBars::fillFraction(bars->bars().at(6).value, bars->bars().at(6).max) < 0.2);
}

// Each row gives the expected score, arc colour, alert text, confidence and formula line for one
// preset. Worked values: fever_only 0.742/3 = 24.7% rounds to 25, still normal; rest 0.106/3 =
// 3.53% rounds to 4; strong_heat 2.794/3 = 93.1% rounds to 93.
void TestHeatDetection::presets_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QColor>("arc");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("confidence");
    QTest::addColumn<QColor>("confidenceColor");
    QTest::addColumn<QString>("formula");
    QTest::newRow("fever only stays under the threshold") << "fever_only"
                                                          << "25" << kGreen << "✓ Normal"
                                                          << "Faible" << kGrey << "0.742 / 3 = 24.7%";
    QTest::newRow("rest") << "rest"
                          << "4" << kGreen << "✓ Normal"
                          << "Faible" << kGrey << "0.106 / 3 = 3.5%";
    QTest::newRow("strong heat") << "strong_heat"
                                 << "93" << kRed << "⚠ Chaleur détectée"
                                 << "Haute" << kRed << "2.794 / 3 = 93.1%";
}

void TestHeatDetection::presets()
{
    QFETCH(QString, preset);
    UiFixture f;
    auto w = f.window(QStringLiteral("/heat-detection"));
    FIND(QPushButton, button, w.get(), QStringLiteral("heatPreset_") + preset);
    QTest::mouseClick(button, Qt::LeftButton);
    FIND(ui::RingGauge, gauge, w.get(), QStringLiteral("heatScoreGauge"));
    FIND(ui::StatusChip, alert, w.get(), QStringLiteral("heatAlertPill"));
    FIND(ui::StatusChip, confidence, w.get(), QStringLiteral("heatConfidencePill"));
    FIND(QLabel, formula, w.get(), QStringLiteral("heatFormulaLine"));
    FIND(QFrame, scoreCard, w.get(), QStringLiteral("heatScoreCard"));
    QTEST(gauge->centreText(), "score");
    QTEST(gauge->arcColor(), "arc");
    QTEST(alert->text(), "alert");
    QTEST(confidence->text(), "confidence");
    QTEST(confidence->color(), "confidenceColor");
    QTEST(formula->text(), "formula");
    // The score card's "alert" property goes with the alert pill being red.
    QCOMPARE(scoreCard->property("alert").toBool(), alert->color() == kRed);
    // Loading a preset highlights only that preset.
    QCOMPARE(activePresets(w.get()), QStringList{QStringLiteral("heatPreset_") + preset});
}

// Home moves a focused slider to its minimum and End to its maximum, so each row sets all seven
// features to 0 or all to 3. All at 3 gives 100 with a full gauge (1.0).
void TestHeatDetection::slidersEverywhere_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("score");
    QTest::addColumn<double>("gaugeValue");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("confidence");
    QTest::addColumn<bool>("barsEmpty");
    QTest::newRow("all at 0") << int(Qt::Key_Home) << "0" << 0.0 << "✓ Normal"
                              << "Faible" << true;
    QTest::newRow("all at 3") << int(Qt::Key_End) << "100" << 1.0 << "⚠ Chaleur détectée"
                              << "Haute" << false;
}

void TestHeatDetection::slidersEverywhere()
{
    QFETCH(int, key);
    UiFixture f;
    auto w = f.window(QStringLiteral("/heat-detection"));
    for (const QString &feature : kFeatures) {
        QSlider *s = slider(w.get(), feature);
        QVERIFY2(s, qPrintable(feature));
        // Each key press is sent to one slider at a time, so every feature ends at the same end of
        // its range.
        QTest::keyClick(s, Qt::Key(key));
    }
    FIND(ui::RingGauge, gauge, w.get(), QStringLiteral("heatScoreGauge"));
    FIND(ui::StatusChip, alert, w.get(), QStringLiteral("heatAlertPill"));
    FIND(ui::StatusChip, confidence, w.get(), QStringLiteral("heatConfidencePill"));
    FIND(ui::ValueBars, bars, w.get(), QStringLiteral("heatBreakdown"));
    QTEST(gauge->centreText(), "score");
    QTEST(gauge->value(), "gaugeValue");
    QTEST(alert->text(), "alert");
    QTEST(confidence->text(), "confidence");
    QFETCH(bool, barsEmpty);
    for (const ui::ValueBars::Bar &bar : bars->bars())
        QCOMPARE(ui::ValueBars::fillFraction(bar.value, bar.max) == 0.0, barsEmpty);
    // Moving any slider, even without a preset, leaves no preset highlighted.
    QVERIFY(activePresets(w.get()).isEmpty());
}

// One key step moves mount_count from the preset's 0.1 to 0.2 and back, so a step shows as 0.1.
// The score returns to 25, yet the highlight is not restored, because only choosing a preset sets
// it.
void TestHeatDetection::movingASliderClearsThePreset()
{
    UiFixture f;
    auto w = f.window(QStringLiteral("/heat-detection"));
    FIND(QPushButton, fever, w.get(), QStringLiteral("heatPreset_fever_only"));
    QTest::mouseClick(fever, Qt::LeftButton);
    QSlider *mounts = slider(w.get(), QStringLiteral("mount_count"));
    QVERIFY(mounts);
    // There and back: the value ends where the preset put it, the highlight is gone all the same.
    QTest::keyClick(mounts, Qt::Key_Right);
    FIND(QLabel, value, w.get(), QStringLiteral("heatValue_mount_count"));
    QCOMPARE(value->text(), QStringLiteral("0.2"));
    QTest::keyClick(mounts, Qt::Key_Left);
    QCOMPARE(value->text(), QStringLiteral("0.1"));
    QVERIFY(activePresets(w.get()).isEmpty());
    FIND(ui::RingGauge, gauge, w.get(), QStringLiteral("heatScoreGauge"));
    QCOMPARE(gauge->centreText(), QStringLiteral("25"));
    // Choosing it again loads it again and highlights it.
    QTest::mouseClick(fever, Qt::LeftButton);
    QCOMPARE(activePresets(w.get()), QStringList{QStringLiteral("heatPreset_fever_only")});
}

// The tabs' empty states: the overview card and the history card show their texts when no collar
// data exists. Switching tab hides the other card, and a language change retranslates the labels
// already shown.
void TestHeatDetection::otherTabs()
{
    UiFixture f;
    auto w = f.window(QStringLiteral("/heat-detection"));
    FIND(QStackedWidget, pages, w.get(), QStringLiteral("heatPages"));
    FIND(QPushButton, overviewTab, w.get(), QStringLiteral("tab_overview"));
    FIND(QPushButton, historyTab, w.get(), QStringLiteral("tab_history"));
    QCOMPARE(overviewTab->text(), QStringLiteral("Vue d'ensemble"));
    QTest::mouseClick(overviewTab, Qt::LeftButton);
    FIND(QFrame, overview, w.get(), QStringLiteral("heatOverviewCard"));
    QVERIFY(overview->isVisible());
    QStringList texts;
    for (QLabel *l : overview->findChildren<QLabel *>())
        texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("Vue du troupeau")));
    QVERIFY(texts.contains(QStringLiteral("Les alertes apparaîtront ici quand le score dépasse le seuil")));
    QVERIFY(texts.contains(
        QStringLiteral("Connectez des colliers Ruvana pour activer la détection en temps réel.")));
    QTest::mouseClick(historyTab, Qt::LeftButton);
    FIND(QFrame, history, w.get(), QStringLiteral("heatHistoryCard"));
    QVERIFY(history->isVisible());
    QVERIFY(!overview->isVisible());
    texts.clear();
    for (QLabel *l : history->findChildren<QLabel *>())
        texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("Aucune chaleur détectée")));
    // A language switch re-translates the open tab.
    f.state.setLanguage(QStringLiteral("en"));
    texts.clear();
    for (QLabel *l : history->findChildren<QLabel *>())
        texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("No heat detected")));
}

// A cow wearing collar 7 is in heat: the overview lists the collar with her name, the score and
// "En chaleur"; the history holds the detected heat, ongoing.
void TestHeatDetection::liveDetectionFillsTheOtherTabs()
{
    UiFixture f;
    Database &db = f.database.db();
    db.executeScript(QStringLiteral(
        "INSERT INTO elevages(id, name, created_at, updated_at) VALUES ('farm', 'Ferme', '2024-01-01', "
        "'2024-01-01');"
        "INSERT INTO animals(id, name, boucle_number, sex, elevage_id, created_at, updated_at) VALUES "
        "('cow-a', 'Blanchette', 'DZ01', 'femelle', 'farm', '2024-01-01', '2024-01-01')"));
    // The clock starts at kStart in UTC, with a zone offset of 3600 seconds.
    FixedClock clock(QDateTime::fromSecsSinceEpoch(test::kStart, Qt::UTC), QTimeZone(3600));
    assignCollar(db, QStringLiteral("7"), QStringLiteral("cow-a"), clock);
    // 3 * 24 + 23 hours, that is 95 hours after kStart.
    const qint64 midHeat = test::kStart + (3 * 24 + 23) * test::kHour;
    test::storeReadings(db, QStringLiteral("7"), test::CowStory{5, {{3 * 24 + 17, 12}}, {}, {}}.readings(),
                        test::kStart, midHeat);
    clock.set(QDateTime::fromSecsSinceEpoch(midHeat, Qt::UTC));
    // The detection config is read from the same database and clock, and the run must create
    // exactly one heat event.
    QCOMPARE(runHeatDetection(db, clock, heatConfigOf(db, clock)).eventsCreated, 1);

    auto w = f.window(QStringLiteral("/heat-detection"));
    FIND(QPushButton, overviewTab, w.get(), QStringLiteral("tab_overview"));
    QTest::mouseClick(overviewTab, Qt::LeftButton);
    FIND(ui::HeatOverviewList, list, w.get(), QStringLiteral("heatOverviewList"));
    QVERIFY(list->isVisible());
    QCOMPARE(list->model()->rowCount(), 1);
    // The row's status comes through StatusRole; the delegate's texts() builds the three lines
    // drawn for it, so the lines can be checked without painting.
    const auto status =
        list->model()->index(0, 0).data(ui::HeatOverviewModel::StatusRole).value<CollarHeatStatus>();
    const QStringList texts = list->overviewDelegate()->texts(status);
    QCOMPARE(texts.value(0), QStringLiteral("Blanchette · DZ01"));
    QVERIFY2(texts.value(1).startsWith(QStringLiteral("Collier 7 · Dernière lecture : ")),
             qPrintable(texts.value(1)));
    QVERIFY2(texts.value(2).endsWith(QStringLiteral("% · En chaleur")), qPrintable(texts.value(2)));
    FIND(QFrame, overview, w.get(), QStringLiteral("heatOverviewCard"));
    // With a collar listed, every empty-state label is hidden and only the "Vue du troupeau" title
    // stays visible.
    for (QLabel *l : overview->findChildren<QLabel *>())
        QVERIFY2(!l->isVisible() || l->text() == QStringLiteral("Vue du troupeau"), qPrintable(l->text()));

    FIND(QPushButton, historyTab, w.get(), QStringLiteral("tab_history"));
    QTest::mouseClick(historyTab, Qt::LeftButton);
    FIND(ui::HeatHistoryTable, history, w.get(), QStringLiteral("heatHistoryTable"));
    QVERIFY(history->isVisible());
    QAbstractItemModel *m = history->model();
    QCOMPARE(m->rowCount(), 1);
    QStringList row;
    for (int c = 0; c < m->columnCount(); ++c)
        row << m->index(0, c).data().toString();
    QCOMPARE(row.value(1), QStringLiteral("Blanchette"));
    // Column 4 reads ongoing, since the heat has no end yet, and column 5 gives the detected
    // status.
    QCOMPARE(row.value(4), QStringLiteral("En cours"));
    QCOMPARE(row.value(5), QStringLiteral("Détectée"));

    // In English the same rows speak English.
    f.state.setLanguage(QStringLiteral("en"));
    // The same status value gives English text after the switch, so the delegate translates when
    // it builds the text, not when the row is loaded.
    QCOMPARE(list->overviewDelegate()->texts(status).value(2).endsWith(QStringLiteral("% · In heat")), true);
}

// Arabic sets the slider's "rtl" property and translates the alert pill; going back to French
// clears the property again.
void TestHeatDetection::rightToLeftSlidersFillFromTheRight()
{
    UiFixture f;
    auto w = f.window(QStringLiteral("/heat-detection"));
    QSlider *activity = slider(w.get(), QStringLiteral("activity_index"));
    QVERIFY(activity);
    QVERIFY(!activity->property("rtl").toBool());
    f.state.setLanguage(QStringLiteral("ar"));
    QVERIFY(activity->property("rtl").toBool());
    FIND(ui::StatusChip, alert, w.get(), QStringLiteral("heatAlertPill"));
    QCOMPARE(alert->text(), QStringLiteral("⚠ تم كشف الشبق"));
    f.state.setLanguage(QStringLiteral("fr"));
    QVERIFY(!activity->property("rtl").toBool());
}

QTEST_MAIN(TestHeatDetection)
#include "tst_heat_detection.moc"

/*
 * Tests HeatPipeline directly on synthetic collar readings, with no database. run feeds the
 * readings in order and then advances to an end time, collecting window scores and opened and
 * closed episodes into one Output. Data-driven cases check episode counts and onset times per
 * story. Other cases check that saving the state to JSON mid-run and restoring it judges the same,
 * that damaged state and out-of-order or constant readings are handled, and what measureWindow
 * reports for six hand-made readings.
 */
#include "CowStory.h"
#include "core/heat/HeatPipeline.h"

#include <QJsonDocument>
#include <QtTest>
#include <cmath>
#include <random>

using namespace hestal;

using namespace hestal::test;

namespace {

// Feeds every reading into one Output and then calls advanceTo(until), so time past the last
// reading is processed as well. The episodes case passes a day beyond the story so that a heat's
// episode can close.
HeatPipeline::Output run(const std::vector<HeatReading> &readings, HeatPipeline &p, qint64 until)
{
    HeatPipeline::Output out;
    for (const HeatReading &r : readings)
        p.feed(r, out);
    p.advanceTo(until, out);
    return out;
}

// A reading at rest. az is about one g, and temperature and position are fixed; every other field
// keeps its default.
HeatReading at(qint64 t)
{
    HeatReading r;
    r.time = t;
    r.az = 9.81;
    r.temperature = 38.5;
    r.latitude = 36.75;
    r.longitude = 3.04;
    return r;
}

} // namespace

// Registered so CowStory can serve as a QTest data column.
Q_DECLARE_METATYPE(CowStory)

class TestHeatPipeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void episodes_data()
    {
        QTest::addColumn<CowStory>("story");
        QTest::addColumn<QList<double>>("onsetsNear"); // hours since the start

        QTest::newRow("quiet cow") << CowStory{5, {}, {}, {}} << QList<double>{};
        // One twelve-hour heat, so one onset expected near hour 89.
        QTest::newRow("one heat") << CowStory{5, {{3 * 24 + 17, 12}}, {}, {}} << QList<double>{3 * 24 + 17};
        // A 36-hour fever starting at hour 78, with no heat in the story, must open nothing.
        QTest::newRow("fever is not a heat") << CowStory{6, {}, {{3 * 24 + 6, 36}}, {}} << QList<double>{};
        QTest::newRow("two heats 18 days apart")
            << CowStory{22, {{2 * 24 + 17, 12}, {20 * 24 + 17, 12}}, {}, {}}
            << QList<double>{2 * 24 + 17, 20 * 24 + 17};
        // A heat at hour 6 falls before a full day of habits is known, so it must open no episode.
        QTest::newRow("heat before a day of habits") << CowStory{3, {{6, 14}}, {}, {}} << QList<double>{};
        // Three silent hours start four hours into a 14-hour heat. The gap must not split it into
        // two episodes.
        QTest::newRow("three silent hours inside a heat")
            << CowStory{5, {{3 * 24 + 17, 14}}, {}, {{3 * 24 + 21, 3}}} << QList<double>{3 * 24 + 17};
        QTest::newRow("collar silent for two days") << CowStory{6, {}, {}, {{2 * 24, 48}}} << QList<double>{};
    }

    // One episode per heat, opened within six hours of its onset; none for a fever, for a quiet
    // cow, or before the cow's habits are known.
    void episodes()
    {
        QFETCH(CowStory, story);
        QFETCH(QList<double>, onsetsNear);
        HeatPipeline p;
        // Runs until a day past the story's last day.
        const HeatPipeline::Output out = run(story.readings(), p, kStart + qint64(story.days * kDay) + kDay);
        QCOMPARE(out.opened.size(), onsetsNear.size());
        // Every opened episode must also have closed by the end time.
        QCOMPARE(out.closed.size(), onsetsNear.size());
        for (qsizetype i = 0; i < onsetsNear.size(); ++i) {
            const double onset = double(out.opened[i].onset - kStart) / kHour;
            // Tolerance runs from one hour before to six hours after, so a heat at hour 89 accepts
            // 88 to 95.
            QVERIFY2(onset >= onsetsNear[i] - 1 && onset <= onsetsNear[i] + 6,
                     qPrintable(QString::number(onset)));
            QVERIFY(out.opened[i].peak.score.isAlert);
            // An episode must close strictly after its last alert.
            QVERIFY(out.closed[i].end > out.closed[i].lastAlert);
        }
        // No window ending within the first 24 hours may be ready.
        for (const HeatWindow &w : out.windows)
            if (w.end < kStart + 24 * kHour)
                QVERIFY(!w.ready);
    }

    // A run stopped and resumed from its saved state (as after each polling round or a restart)
    // judges exactly as one that never stopped.
    void resumesFromSavedState_data()
    {
        // splitAt is an index into the readings vector at which the run is cut and resumed.
        QTest::addColumn<int>("splitAt");
        QTest::newRow("before habits are known") << 100;
        QTest::newRow("on an ordinary day") << 700;
        QTest::newRow("inside the heat") << 3 * 288 + 17 * 12 + 40;
    }
    void resumesFromSavedState()
    {
        QFETCH(int, splitAt);
        const CowStory story{5, {{3 * 24 + 17, 12}}, {}, {}};
        const std::vector<HeatReading> readings = story.readings();
        const qint64 until = kStart + 6 * kDay;
        HeatPipeline whole;
        const HeatPipeline::Output expected = run(readings, whole, until);

        HeatPipeline first;
        HeatPipeline::Output out;
        for (int i = 0; i < splitAt; ++i)
            first.feed(readings[size_t(i)], out);
        // Round trip through compact JSON text, so anything the state leaves out is lost just as
        // after a restart.
        const QByteArray saved = QJsonDocument(first.saveState()).toJson(QJsonDocument::Compact);
        // The restored pipeline writes into the same out, which makes the result one continuous
        // run to compare.
        HeatPipeline second = HeatPipeline::restore(QJsonDocument::fromJson(saved).object());
        for (size_t i = size_t(splitAt); i < readings.size(); ++i)
            second.feed(readings[i], out);
        second.advanceTo(until, out);

        QCOMPARE(out.windows.size(), expected.windows.size());
        for (qsizetype i = 0; i < out.windows.size(); ++i) {
            QCOMPARE(out.windows[i].end, expected.windows[i].end);
            QCOMPARE(out.windows[i].ready, expected.windows[i].ready);
            // Scores are compared within 1e-9 rather than exactly.
            QVERIFY(std::abs(out.windows[i].score.heatScore - expected.windows[i].score.heatScore) < 1e-9);
        }
        QCOMPARE(out.opened.size(), 1);
        QCOMPARE(out.opened[0].onset, expected.opened[0].onset);
        QCOMPARE(out.closed.size(), 1);
    }

    void damagedStateStartsAfresh()
    {
        // A first time later than the last time is inconsistent, so restore starts from nothing
        // and lastReadingTime reads 0.
        HeatPipeline p =
            HeatPipeline::restore(QJsonDocument::fromJson("{\"first\":500,\"last\":100}").object());
        QCOMPARE(p.lastReadingTime(), 0);
        // A baseline whose hours list has only two entries reports 0 samples for hour 3 instead of
        // failing.
        QCOMPARE(HeatBaseline::fromJson(QJsonDocument::fromJson("{\"hours\":[1,2]}").object()).samples(3), 0);
    }

    // Readings out of order are ignored; a collar stuck on one value never alerts.
    void faultyReadings()
    {
        HeatPipeline p;
        HeatPipeline::Output out;
        p.feed(at(kStart + 600), out);
        // Earlier than the last reading, so it is ignored.
        p.feed(at(kStart + 300), out);
        // Same time as the last reading, so it is ignored too.
        p.feed(at(kStart + 600), out);
        QCOMPARE(p.lastReadingTime(), kStart + 600);

        HeatPipeline stuck;
        // Four days of identical readings every 300 s must never open an episode.
        for (qint64 t = kStart; t < kStart + 4 * kDay; t += 300)
            stuck.feed(at(t), out);
        QVERIFY(out.opened.isEmpty());
    }

    void windowSignals_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<double>("expected");
        // Six readings a minute apart walking 60 m north each (1 m/s).
        QTest::newRow("steady walk") << QString() << QStringLiteral("distance") << 300.0;
        // 0.045 degrees is about 5 km. Dropping w[3] leaves the step from w[2] to w[4], which is
        // 120 m, so the total stays 300.
        QTest::newRow("GPS jump of 5 km left out")
            << QStringLiteral("jump") << QStringLiteral("distance") << 300.0;
        QTest::newRow("no fix (0, 0) left out")
            << QStringLiteral("nofix") << QStringLiteral("distance") << 300.0;
        // With 0 and 60 left out, the four remaining readings all average 38.5.
        QTest::newRow("temperature 0 and 60 left out")
            << QStringLiteral("temps") << QStringLiteral("temperature") << 38.5;
        // The lying fault changes three of the six readings, giving a standing share of 0.5.
        QTest::newRow("lying share") << QStringLiteral("lying") << QStringLiteral("standing") << 0.5;
        // One reading with a raised az and anx counts as one mount.
        QTest::newRow("one mount") << QStringLiteral("mount") << QStringLiteral("mounts") << 1.0;
        // Every step heads due north, so the heading entropy is zero.
        QTest::newRow("steady heading has no entropy") << QString() << QStringLiteral("entropy") << 0.0;
    }
    void windowSignals()
    {
        QFETCH(QString, fault);
        QFETCH(QString, signal);
        QFETCH(double, expected);
        std::vector<HeatReading> w;
        for (int i = 0; i < 6; ++i) {
            HeatReading r = at(kStart + 60 * i);
            r.latitude = 36.75 + i * 60 / 111195.0;
            w.push_back(r);
        }
        if (fault == u"jump")
            w[3].latitude += 0.045;
        if (fault == u"nofix")
            w[2].latitude = w[2].longitude = 0;
        if (fault == u"temps") {
            w[1].temperature = 0;
            w[4].temperature = 60;
        }
        if (fault == u"lying")
            w[0].any = w[1].any = w[2].any = 50;
        if (fault == u"mount") {
            w[3].az += 4;
            w[3].anx = 30;
        }
        const HeatSignals s = measureWindow(w);
        const double got = signal == u"distance"      ? s.distance
                           : signal == u"temperature" ? s.temperature
                           : signal == u"standing"    ? s.standing
                           : signal == u"mounts"      ? double(s.mounts)
                                                      : s.entropy;
        // Distance may be off by up to 1 m; every other signal must match within 1e-6.
        QVERIFY2(std::abs(got - expected) < 1.0, qPrintable(QString::number(got)));
        if (signal != u"distance")
            QVERIFY2(std::abs(got - expected) < 1e-6, qPrintable(QString::number(got)));
    }
};

QTEST_GUILESS_MAIN(TestHeatPipeline)
#include "tst_heat_pipeline.moc"

// The kit's gauges and charts: the numbers they draw from (bar heights and order, gauge sweep,
// trend points, value bar lengths) and a few pixels of real paintings, in both directions and
// both themes.
#include "ui/kit/BarChart.h"
#include "ui/kit/RingGauge.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TrendLine.h"
#include "ui/kit/ValueBars.h"

#include <QImage>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace hestal;
using namespace Qt::StringLiterals;
using ui::BarChart;
using ui::RingGauge;
using ui::Theme;
using ui::TrendLine;
using ui::ValueBars;

namespace {

// NaN serves both as an input value and, in the data tables, as the marker for "no threshold" or
// "no threshold line".
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A plain == would fail on NaN and on fractions such as 1.0/3. Here two NaNs count as equal, and
// other values may differ by less than 1e-9.
bool sameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) < 1e-9;
}

QString show(const QList<QPointF> &points)
{
    // Formats points as "(x, y)" pairs for failure messages, since QList<QPointF> prints nothing
    // readable on its own.
    QStringList parts;
    for (const QPointF &p : points)
        parts.append(u"(%1, %2)"_s.arg(p.x()).arg(p.y()));
    return parts.join(u" "_s);
}

// The widget painted alone on a transparent image, as large as it is.
QImage paint(QWidget &w)
{
    // Only DrawChildren is passed, so the window background is not drawn. Any pixel the widget
    // leaves unpainted keeps alpha 0, which is what the pixel counts and colour probes rely on.
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

} // namespace

class TestKitCharts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // init runs before every test function, so each one starts in the dark theme even after
    // barFollowsTheTheme switches to light.
    void init() { Theme::apply(u"dark"_s); }

    // Each share is a bar's height as a fraction of the tallest possible. Worked rows: 10,20,40
    // divided by 40 gives 0.25,0.5,1. For 200,1 the share 0.005 is raised to a visible 0.04. A
    // highest value of 0.5 is divided by 1, not by itself. -3 and NaN give 0, and 6 is the top.
    // "empty" is the expected allZero, true for all zeros and for only negatives.
    void barHeights_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("shares");
        QTest::addColumn<bool>("empty");
        QTest::newRow("all zero") << QList<double>(7, 0.0) << QList<double>(7, 0.0) << true;
        QTest::newRow("one bar") << QList<double>{0, 0, 0, 12, 0, 0, 0} << QList<double>{0, 0, 0, 1, 0, 0, 0}
                                 << false;
        QTest::newRow("in proportion to the highest")
            << QList<double>{10, 20, 40} << QList<double>{0.25, 0.5, 1} << false;
        QTest::newRow("a small day keeps a visible minimum")
            << QList<double>{200, 1} << QList<double>{1, 0.04} << false;
        QTest::newRow("highest below one is scaled against one")
            << QList<double>{0.5, 0.25} << QList<double>{0.5, 0.25} << false;
        QTest::newRow("negative and not-a-number draw nothing")
            << QList<double>{-3, kNaN, 6} << QList<double>{0, 0, 1} << false;
        QTest::newRow("only negatives is empty") << QList<double>{-1, -2} << QList<double>{0, 0} << true;
    }
    void barHeights()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<double>, shares);
        QFETCH(bool, empty);
        const QList<double> got = BarChart::heightShares(values);
        QCOMPARE(got.size(), shares.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(sameNumber(got.at(i), shares.at(i)),
                     qPrintable(u"bar %1: %2, expected %3"_s.arg(i).arg(got.at(i)).arg(shares.at(i))));
        QCOMPARE(BarChart::allZero(values), empty);
    }

    void barOrder_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QList<qreal>>("lefts");
        QTest::newRow("left to right") << Qt::LeftToRight << QList<qreal>{0, 100, 200};
        QTest::newRow("right to left") << Qt::RightToLeft << QList<qreal>{200, 100, 0};
    }
    // The plot is 300 wide with three bars, so each is 100 wide. In right to left, the first value
    // lands at x 200. Heights scale to the plot's 90: value 3 gives 90 and value 1 gives 30, all
    // standing on the plot's bottom.
    void barOrder()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QList<qreal>, lefts);
        const QRectF plot(0, 10, 300, 90);
        const QList<QRectF> bars = BarChart::barRects({1, 2, 3}, plot, direction, 0);
        QCOMPARE(bars.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(bars.at(i).left(), lefts.at(i));
            QCOMPARE(bars.at(i).width(), 100.0);
            QCOMPARE(bars.at(i).bottom(), plot.bottom());
        }
        QCOMPARE(bars.at(2).height(), 90.0);
        QCOMPARE(bars.at(0).height(), 30.0);
    }

    // An all-zero week shows the caller's text in place of the chart: nothing in the band where
    // the day labels go, something in the middle; one day above zero brings the labels back.
    void emptyChartShowsText()
    {
        BarChart chart;
        chart.resize(280, 160);
        chart.setEmptyText(u"Pas assez de données"_s);
        chart.setData(QList<double>(7, 0.0), QStringList(7, u"1 janv."_s), QStringList(7, u"0L"_s));
        QVERIFY(chart.isEmpty());
        QCOMPARE(chart.accessibleDescription(), u"Pas assez de données"_s);
        // The label band runs from just below the plot to the widget's bottom, clipped to the
        // widget. The middle band covers y 60 to 99, where the empty text is expected.
        const QRect labels =
            QRectF(0, chart.plotRect().bottom() + 1, 280, 160).toRect().intersected(chart.rect());
        const QRect middle(0, 60, 280, 40);
        // Counts pixels with any opacity in a rectangle. Both of its edges are included, because
        // the loops use top/bottom and left/right inclusively.
        const auto painted = [](const QImage &image, const QRect &r) {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += qAlpha(image.pixel(x, y)) > 0;
            return n;
        };
        QImage image = paint(chart);
        QCOMPARE(painted(image, labels), 0);
        QVERIFY(painted(image, middle) > 0);
        // A single non-zero day is enough to leave the empty state and draw the day labels again.
        chart.setData({0, 0, 0, 5, 0, 0, 0}, QStringList(7, u"1 janv."_s), QStringList(7, u"5L"_s));
        QVERIFY(!chart.isEmpty());
        image = paint(chart);
        QVERIFY(painted(image, labels) > 0);
    }

    // The highlighted bar is painted in the accent of the theme in force when painting.
    void barFollowsTheTheme()
    {
        BarChart chart;
        chart.resize(280, 160);
        chart.setData({0, 0, 0, 5, 0, 0, 0}, QStringList(7, u"1"_s), QStringList(7, u"5L"_s));
        chart.setHighlighted(3);
        // The probe point is the centre of the fourth bar, computed from the chart's own plotRect,
        // so it lies inside the highlighted bar.
        const QPoint centre = BarChart::barRects({0, 0, 0, 5, 0, 0, 0}, chart.plotRect(), Qt::LeftToRight)
                                  .at(3)
                                  .center()
                                  .toPoint();
        QCOMPARE(paint(chart).pixelColor(centre), Theme::palette(u"dark"_s).accent);
        // The chart is not touched between the two paintings. Only the theme changes, so the
        // colour must be read at paint time.
        Theme::apply(u"light"_s);
        QCOMPARE(paint(chart).pixelColor(centre), Theme::palette(u"light"_s).accent);
    }

    // span16 is the arc sweep in sixteenths of a degree, as QPainter uses, with a full turn at
    // 5760. The fraction is (value−min)/(max−min) clamped to 0..1: for example 9 of 0..18 gives
    // 0.5, so −2880, and 30 of 20..60 gives 0.25, so −1440. An empty range or NaN gives 0.
    void gaugeFraction_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("span16");
        QTest::newRow("min") << 0.0 << 0.0 << 100.0 << 0.0 << 0;
        QTest::newRow("mid") << 9.0 << 0.0 << 18.0 << 0.5 << -2880;
        QTest::newRow("max") << 1.0 << 0.0 << 1.0 << 1.0 << -5760;
        QTest::newRow("offset range") << 30.0 << 20.0 << 60.0 << 0.25 << -1440;
        QTest::newRow("above max clamped") << 140.0 << 0.0 << 100.0 << 1.0 << -5760;
        QTest::newRow("below min clamped") << -5.0 << 0.0 << 100.0 << 0.0 << 0;
        QTest::newRow("empty range") << 5.0 << 10.0 << 10.0 << 0.0 << 0;
        QTest::newRow("not a number") << kNaN << 0.0 << 100.0 << 0.0 << 0;
    }
    void gaugeFraction()
    {
        QFETCH(double, value);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, fraction);
        QFETCH(int, span16);
        const double got = RingGauge::fraction(value, min, max);
        QVERIFY2(sameNumber(got, fraction), qPrintable(QString::number(got)));
        // The sweep is negative in left to right and the same size but positive in right to left,
        // so the arc mirrors around the top.
        QCOMPARE(RingGauge::spanAngle16(got, Qt::LeftToRight), span16);
        QCOMPARE(RingGauge::spanAngle16(got, Qt::RightToLeft), -span16);
    }

    // A quarter ring runs from the top towards the trailing side: the right in left to right,
    // the left in right to left. The colour function is asked at paint time.
    void gaugeArcIsMirrored_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void gaugeArcIsMirrored()
    {
        QFETCH(Qt::LayoutDirection, direction);
        RingGauge gauge;
        gauge.resize(120, 120);
        gauge.setLayoutDirection(direction);
        gauge.setRange(0, 100);
        gauge.setValue(25);
        gauge.setColorFunction(
            [](double v) { return v >= 20 ? QColor(u"#ef4444"_s) : QColor(u"#10b981"_s); });
        const QImage image = paint(gauge);
        // 45 degrees either side of the top, on the ring's middle line.
        const qreal pen = 120 / 12.0;
        // The pen is 120/12 = 10, so the ring's middle line has radius (120−10)/2 = 55. The probes
        // sit 45° either side of the top, at 55·√½ from the centre on each axis.
        const qreal radius = (120 - pen) / 2.0;
        const QPointF centre(60, 60);
        const QPoint trailing = (centre + QPointF(radius * M_SQRT1_2, -radius * M_SQRT1_2)).toPoint();
        const QPoint leading = (centre + QPointF(-radius * M_SQRT1_2, -radius * M_SQRT1_2)).toPoint();
        const bool rtl = direction == Qt::RightToLeft;
        QCOMPARE(image.pixelColor(rtl ? leading : trailing), QColor(u"#ef4444"_s));
        QCOMPARE(image.pixelColor(rtl ? trailing : leading), Theme::current().border);
    }

    // Points are normalised to 0..1: x is index/(n−1), and y is (v−min)/(max−min) with the
    // threshold included in the range. A single value sits at the middle, flat values at y 0.5,
    // and a NaN keeps its x with y NaN. Threshold 4 over 1,2 widens the range to 1..4, giving y
    // 1/3 and a threshold at 1. Threshold 2.5 in 0..10 gives 0.25. With only gaps there is no
    // range, so there is no threshold line.
    void trendPoints_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("threshold"); // NaN: none
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<double>("thresholdY"); // NaN: none
        QTest::newRow("no value") << QList<double>{} << kNaN << Qt::LeftToRight << QList<QPointF>{} << kNaN;
        QTest::newRow("one value") << QList<double>{7} << kNaN << Qt::LeftToRight
                                   << QList<QPointF>{{0.5, 0.5}} << kNaN;
        QTest::newRow("rising") << QList<double>{1, 2, 3} << kNaN << Qt::LeftToRight
                                << QList<QPointF>{{0, 0}, {0.5, 0.5}, {1, 1}} << kNaN;
        QTest::newRow("rising, right to left") << QList<double>{1, 2, 3} << kNaN << Qt::RightToLeft
                                               << QList<QPointF>{{1, 0}, {0.5, 0.5}, {0, 1}} << kNaN;
        QTest::newRow("flat") << QList<double>{4, 4} << kNaN << Qt::LeftToRight
                              << QList<QPointF>{{0, 0.5}, {1, 0.5}} << kNaN;
        QTest::newRow("gap") << QList<double>{1, kNaN, 3, 2} << kNaN << Qt::LeftToRight
                             << QList<QPointF>{{0, 0}, {1.0 / 3, kNaN}, {2.0 / 3, 1}, {1, 0.5}} << kNaN;
        QTest::newRow("only gaps") << QList<double>{kNaN, kNaN} << 5.0 << Qt::LeftToRight
                                   << QList<QPointF>{{0, kNaN}, {1, kNaN}} << kNaN;
        QTest::newRow("threshold above the values stays in view")
            << QList<double>{1, 2} << 4.0 << Qt::LeftToRight << QList<QPointF>{{0, 0}, {1, 1.0 / 3}} << 1.0;
        QTest::newRow("threshold inside the values")
            << QList<double>{0, 10} << 2.5 << Qt::LeftToRight << QList<QPointF>{{0, 0}, {1, 1}} << 0.25;
    }
    void trendPoints()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, threshold);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QList<QPointF>, points);
        QFETCH(double, thresholdY);
        // A NaN threshold in the table becomes nullopt, so the no-threshold path is exercised
        // through the same call.
        const auto g = TrendLine::normalise(
            values, std::isnan(threshold) ? std::nullopt : std::optional(threshold), direction);
        // Sizes are compared first, and each pair of coordinates goes through sameNumber so NaN y
        // values in gaps still match.
        bool same = g.points.size() == points.size();
        for (qsizetype i = 0; same && i < points.size(); ++i)
            same = sameNumber(g.points.at(i).x(), points.at(i).x()) &&
                   sameNumber(g.points.at(i).y(), points.at(i).y());
        QVERIFY2(same, qPrintable(show(g.points) + u" expected "_s + show(points)));
        QVERIFY2(sameNumber(g.thresholdY.value_or(kNaN), thresholdY),
                 qPrintable(QString::number(g.thresholdY.value_or(kNaN))));
    }

    // With at most three points, setValues keeps the last three of four, and appendValue drops the
    // oldest. The accessible text is expected to give the newest value.
    void trendKeepsTheLastValues()
    {
        TrendLine trend;
        trend.setMaxPoints(3);
        trend.setValues({1, 2, 3, 4});
        QCOMPARE(trend.values(), (QList<double>{2, 3, 4}));
        trend.appendValue(5);
        QCOMPARE(trend.values(), (QList<double>{3, 4, 5}));
        QCOMPARE(trend.accessibleDescription(), u"5"_s);
    }

    // The fill is |value|/max clamped to 0..1. −10 of 20 gives 0.5, −200 of 180 is capped at 1,
    // and a max of 0 or a NaN value gives 0.
    void valueBarLength_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("fraction");
        QTest::newRow("inside") << 5.0 << 20.0 << 0.25;
        QTest::newRow("at max") << 3.0 << 3.0 << 1.0;
        QTest::newRow("above max clamped") << 45.0 << 20.0 << 1.0;
        QTest::newRow("negative by its size") << -10.0 << 20.0 << 0.5;
        QTest::newRow("negative beyond max clamped") << -200.0 << 180.0 << 1.0;
        QTest::newRow("max zero is empty") << 2.0 << 0.0 << 0.0;
        QTest::newRow("not a number is empty") << kNaN << 10.0 << 0.0;
    }
    void valueBarLength()
    {
        QFETCH(double, value);
        QFETCH(double, max);
        QFETCH(double, fraction);
        QVERIFY(sameNumber(ValueBars::fillFraction(value, max), fraction));
    }

    void valueBarAnchoring_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QRectF>("bar");
        QTest::newRow("left to right") << Qt::LeftToRight << QRectF(10, 0, 25, 6);
        QTest::newRow("right to left") << Qt::RightToLeft << QRectF(85, 0, 25, 6);
    }
    void valueBarAnchoring()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QRectF, bar);
        // The track spans x 10 to 110. A quarter is 25 wide, starting at 10 in left to right and
        // at 110−25 = 85 in right to left.
        QCOMPARE(ValueBars::barRect(QRectF(10, 0, 100, 6), 0.25, direction), bar);
        // A bar over its max fills its track and no more.
        QCOMPARE(ValueBars::barRect(QRectF(10, 0, 100, 6), 3.0, direction), QRectF(10, 0, 100, 6));
    }

    // A row's own colour is painted at the leading end of its track.
    void valueBarPaintsItsColour_data() { valueBarAnchoring_data(); }
    // Only the direction column of the reused rows is read here. The bar column stays unused.
    void valueBarPaintsItsColour()
    {
        QFETCH(Qt::LayoutDirection, direction);
        ValueBars bars;
        bars.setLayoutDirection(direction);
        // 1.5 of 3 fills half the track, so the probes 10% in from each end fall one on the fill
        // and one on the unfilled track, which is drawn in the theme's border colour.
        bars.setBars({{u"Activité"_s, 1.5, 3, QColor(u"#3b82f6"_s), u"1.5/3"_s}});
        bars.resize(300, bars.sizeHint().height());
        const QRectF track = bars.trackRect(0);
        const QImage image = paint(bars);
        const qreal y = track.center().y();
        const qreal nearLeft = track.left() + track.width() * 0.1;
        const qreal nearRight = track.right() - track.width() * 0.1;
        const bool rtl = direction == Qt::RightToLeft;
        QCOMPARE(image.pixelColor(QPointF(rtl ? nearRight : nearLeft, y).toPoint()), QColor(u"#3b82f6"_s));
        QCOMPARE(image.pixelColor(QPointF(rtl ? nearLeft : nearRight, y).toPoint()), Theme::current().border);
    }
};

QTEST_MAIN(TestKitCharts)
#include "tst_kit_charts.moc"

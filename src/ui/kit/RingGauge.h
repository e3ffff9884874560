#pragma once
// A value on a ring: a track all round, an arc filled in proportion to the value between min and
// max (clamped), a centre text and a sub-text under it. The arc starts at the top and runs
// clockwise, anticlockwise in right to left. Colours are read when painting: the arc's from the
// colour function (given the value) or the fixed colour, else the theme's accent; the track and
// texts from the theme, so a theme switch repaints it.
// No child widgets and no focus (it only shows); the caller gives the object name (e.g.
// "heatScoreGauge", "batteryGauge") and the accessible name, the accessible description follows
// what is shown.
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

namespace hestal::ui {

class RingGauge : public QWidget {
    Q_OBJECT
public:
    using ColorFunction = std::function<QColor(double value)>;

    explicit RingGauge(QWidget *parent = nullptr);

    void setRange(double min, double max);
    void setValue(double value);
    void setColor(const QColor &color);
    void setColorFunction(ColorFunction fn);
    void setTexts(const QString &centre, const QString &sub);

    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] QString centreText() const { return m_centre; }
    [[nodiscard]] QString subText() const { return m_sub; }
    // The arc's colour as it would be painted now.
    [[nodiscard]] QColor arcColor() const;

    // Share of the ring filled: (value - min) / (max - min) clamped to [0, 1]; 0 when the range
    // is empty or the value is not a number.
    [[nodiscard]] static double fraction(double value, double min, double max);
    // QPainter span (1/16 degree) of the arc: negative (clockwise) in left to right.
    [[nodiscard]] static int spanAngle16(double fraction, Qt::LayoutDirection direction);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void describe();

    double m_min = 0;
    double m_max = 100;
    double m_value = 0;
    QColor m_color;
    ColorFunction m_colorFn;
    QString m_centre;
    QString m_sub;
};

} // namespace hestal::ui

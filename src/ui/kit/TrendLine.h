#pragma once
// A small line of the last N values (oldest first), with an optional threshold drawn as a dashed
// line. Not-a-number values are gaps: the line breaks there, and a value alone between gaps is a
// dot. Time runs left to right, right to left in right to left. With no finite value the widget
// shows the placeholder text ("—" unless set). Colours are read from the theme when painting; the
// line's own colour may be given (threshold in the theme's failure colour).
// No child widgets and no focus (it only shows); the caller gives the object name (e.g.
// "accelTrend") and the accessible name, the accessible description follows what is shown.
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <optional>

namespace hestal::ui {

class TrendLine : public QWidget {
    Q_OBJECT
public:
    struct Geometry {
        // One point per value: x and y in [0, 1], y = 1 the highest value (or threshold); a gap
        // has y not-a-number.
        QList<QPointF> points;
        std::optional<double> thresholdY;
    };

    explicit TrendLine(QWidget *parent = nullptr);

    void setMaxPoints(int n); // keeps the last n values (n >= 1)
    void setValues(const QList<double> &values);
    void appendValue(double value);
    void setThreshold(std::optional<double> threshold);
    void setColor(const QColor &color);
    void setPlaceholder(const QString &text);

    [[nodiscard]] const QList<double> &values() const { return m_values; }

    // Points of `values` in the unit square. One finite value sits mid-height; equal values lie
    // flat at mid-height; the threshold widens the range so it stays in view. A single value is
    // placed at the middle of the time axis.
    [[nodiscard]] static Geometry normalise(const QList<double> &values, std::optional<double> threshold,
                                            Qt::LayoutDirection direction);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void trim();
    void describe();

    QList<double> m_values;
    int m_maxPoints = 30;
    std::optional<double> m_threshold;
    QColor m_color;
    QString m_placeholder = QStringLiteral("—");
};

} // namespace hestal::ui

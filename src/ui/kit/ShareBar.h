#pragma once
// A thin bar split into coloured parts in proportion to their values: the share of each health
// event type, the morning/evening split of milk. A part above 0 is at least `minimumPart` pixels
// wide; parts at 0 are not drawn. Each part has its own tooltip. Parts run from the leading edge
// (from the right in right to left).
// No child widgets and no focus; the caller gives the object name and the accessible name.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace hestal::ui {

class ShareBar : public QWidget {
    Q_OBJECT
public:
    struct Part {
        double value = 0;
        QColor color;
        QString toolTip;
    };

    explicit ShareBar(QWidget *parent = nullptr);

    void setParts(const QList<Part> &parts);
    [[nodiscard]] const QList<Part> &parts() const { return m_parts; }
    void setBarHeight(int pixels);
    void setMinimumPart(int pixels) { m_minimumPart = pixels; }

    // Where each part lies in a bar of `width` pixels (index by part; an empty rect for a part at
    // 0), in left-to-right order for `direction`.
    [[nodiscard]] QList<QRectF> partRects(double width, double height, Qt::LayoutDirection direction) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QList<Part> m_parts;
    int m_height = 8;
    int m_minimumPart = 4;
};

} // namespace hestal::ui

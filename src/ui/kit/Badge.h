#pragma once
// A small rounded label on a tint of its tone (green, gold, blue, red, muted): statuses in
// tables and counts beside names. Painted from the current theme, so it follows a theme switch.
// objectName: set by the caller (for example "farmBadge").
#include "ui/kit/Tone.h"

#include <QWidget>

namespace hestal::ui {

class Badge : public QWidget {
    Q_OBJECT
public:
    explicit Badge(QWidget *parent = nullptr) : QWidget(parent) {}
    Badge(const QString &text, Tone tone, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setTone(Tone tone);
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] Tone tone() const { return m_tone; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    // The badge drawn into `rect` (its size comes from the text; placed at the leading side of
    // `rect` for `direction`): the table delegates draw badges with this.
    static void paint(QPainter &painter, const QRect &rect, const QString &text, Tone tone,
                      Qt::LayoutDirection direction, const QFont &font);
    static QSize sizeFor(const QString &text, const QFont &font);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    Tone m_tone = Tone::Muted;
};

} // namespace hestal::ui

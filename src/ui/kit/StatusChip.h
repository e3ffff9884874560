#pragma once
// A state shown as text after a dot of its colour, on a 12 % tint of that colour: the sync pill,
// record states. The colour is either a tone (resolved against the current theme at paint time)
// or a fixed colour of meaning; the text is kept readable on both themes.
// objectName: set by the caller (for example "syncPill").
#include "ui/kit/Tone.h"

#include <QColor>
#include <QWidget>
#include <optional>

namespace hestal::ui {

class StatusChip : public QWidget {
    Q_OBJECT
public:
    explicit StatusChip(QWidget *parent = nullptr);

    void setText(const QString &text);
    void setTone(Tone tone);
    void setColor(const QColor &color);
    [[nodiscard]] QString text() const { return m_text; }
    // The dot's colour as painted now.
    [[nodiscard]] QColor color() const;
    // The text's colour as painted now: the dot's colour adjusted to read on the chip.
    [[nodiscard]] QColor textColor() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    Tone m_tone = Tone::Accent;
    std::optional<QColor> m_color;
};

} // namespace hestal::ui

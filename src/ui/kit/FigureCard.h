#pragma once
// One figure: a label, a big value in the figure's tone, a sub-text, and a faded picture in the
// far corner drawn from a resource path (nothing is drawn when the file is missing).
// objectNames: the card carries the caller's name; inside: "figureLabel", "figureValue",
// "figureSub".
#include "ui/kit/Tone.h"

#include <QFrame>
#include <QString>

class QLabel;

namespace hestal::ui {

class FigureCard : public QFrame {
    Q_OBJECT
public:
    FigureCard(const QString &name, const QString &picture, QWidget *parent = nullptr);
    ~FigureCard() override;

    [[nodiscard]] QLabel *label() const { return m_label; }
    [[nodiscard]] QLabel *subText() const { return m_sub; }
    void setValue(const QString &value);
    [[nodiscard]] QString value() const;
    void setTone(Tone tone);
    [[nodiscard]] Tone tone() const { return m_tone; }
    // Whether the picture was found and will be drawn.
    [[nodiscard]] bool hasPicture() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
    QLabel *m_value;
    QLabel *m_sub;
    Tone m_tone = Tone::Green;
    QString m_picture;
};

} // namespace hestal::ui

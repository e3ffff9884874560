#pragma once
// Grey stand-ins shown while a list or a set of cards loads. The greys come from the current
// theme at paint time; no animation, so tests and screenshots see a still frame.
// objectNames: the container carries the caller's name; each stand-in is "placeholderRow" or
// "placeholderCard".
#include <QWidget>

namespace hestal::ui {

class Placeholder : public QWidget {
    Q_OBJECT
public:
    enum class Shape { Row, Card };
    explicit Placeholder(Shape shape, QWidget *parent = nullptr);

    // `n` grey table rows stacked, or `n` grey cards side by side.
    static QWidget *rows(int n, const QString &name, QWidget *parent = nullptr);
    static QWidget *cards(int n, const QString &name, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape;
};

} // namespace hestal::ui

#include "ui/kit/Placeholder.h"

#include "ui/kit/Theme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace hestal::ui {

Placeholder::Placeholder(Shape shape, QWidget *parent) : QWidget(parent), m_shape(shape)
{
    setObjectName(shape == Shape::Row ? QStringLiteral("placeholderRow") : QStringLiteral("placeholderCard"));
    // The width expands with the layout; the height stays fixed at the size hint, 36 pixels for a
    // row and 112 for a card.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize Placeholder::sizeHint() const
{
    return m_shape == Shape::Row ? QSize(240, 36) : QSize(180, 112);
}

namespace {
QWidget *stack(Placeholder::Shape shape, int n, const QString &name, QWidget *parent,
               QBoxLayout::Direction dir)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *layout = new QBoxLayout(dir, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(shape == Placeholder::Shape::Row ? 6 : 12);
    // An n of zero or less gives an empty container.
    for (int i = 0; i < n; ++i)
        layout->addWidget(new Placeholder(shape, box));
    return box;
}
} // namespace

QWidget *Placeholder::rows(int n, const QString &name, QWidget *parent)
{
    return stack(Shape::Row, n, name, parent, QBoxLayout::TopToBottom);
}

QWidget *Placeholder::cards(int n, const QString &name, QWidget *parent)
{
    return stack(Shape::Card, n, name, parent, QBoxLayout::LeftToRight);
}

void Placeholder::paintEvent(QPaintEvent *)
{
    const Palette &pal = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    // The half-pixel inset keeps the antialiased edge inside the widget's rectangle.
    outer.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(outer, pal.surfaceAlt);
    if (m_shape == Shape::Row)
        return;
    // Two bars where the label and the value will be, on the reading side.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // On a 300-pixel-wide card the bars are 150 and 100 pixels long.
    const int w1 = width() / 2, w2 = width() / 3;
    const auto bar = [&](int y, int w, int h) {
        QPainterPath path;
        // With right-to-left layout the bar ends 16 pixels from the right edge: a 150-pixel bar on
        // a 300-pixel card starts at x = 300 - 16 - 150 = 134.
        path.addRoundedRect(QRectF(rtl ? width() - 16 - w : 16, y, w, h), 4, 4);
        p.fillPath(path, pal.border);
    };
    bar(16, w1, 10);
    bar(40, w2, 22);
}

} // namespace hestal::ui

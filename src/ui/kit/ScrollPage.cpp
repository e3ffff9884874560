/*
 * Builds the scrolling body that sits below a screen's top bar: a frameless scroll area inside
 * `owner`, holding a body widget whose vertical layout has fixed margins and 16-px spacing. The
 * area is added to `outer` with stretch 1, and the three pieces come back so the caller can fill
 * `column`.
 */
#include "ui/kit/ScrollPage.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace hestal::ui {

ScrollPage addScrollPage(QVBoxLayout *outer, QWidget *owner)
{
    auto *scroll = new QScrollArea(owner);
    // A resizable widget is resized to the viewport, so the body takes the full width and a scroll
    // bar appears only when the contents are taller than the view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("scrollBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);
    scroll->setWidget(body);
    // Stretch 1 gives the scroll area all the height the top bar and any other fixed rows leave
    // free.
    outer->addWidget(scroll, 1);
    return {scroll, body, column};
}

} // namespace hestal::ui

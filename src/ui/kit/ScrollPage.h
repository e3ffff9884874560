#pragma once
// The scrolling body of a screen below its top bar, with the house margins and spacing.
// objectNames: the body widget is "scrollBody" (the stylesheet keeps it transparent).
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace hestal::ui {

struct ScrollPage {
    QScrollArea *area;
    QWidget *body;       // parent of the page's contents
    QVBoxLayout *column; // where the contents go, top to bottom
};

// Adds the page to `outer` (stretching) and returns where its contents go.
ScrollPage addScrollPage(QVBoxLayout *outer, QWidget *owner);

} // namespace hestal::ui

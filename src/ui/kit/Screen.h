#pragma once
#include <QWidget>

namespace hestal::ui {

// Base of every screen the router shows: a screen asks for navigation, the window performs it.
class Screen : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

Q_SIGNALS:
    // `replace` drops the current screen from the history.
    void navigateRequested(const QString &address, bool replace = false);
};

} // namespace hestal::ui

#pragma once
#include "ui/kit/Screen.h"

#include <QWidget>

class QLabel;

namespace hestal {
class LanguageState;
}

namespace hestal::ui {

class Tr;
struct ScreenEntry;
struct UiContext;

// A route whose working screen is not built yet: the shell frame with the screen's top bar.
class PlaceholderScreen : public Screen {
    Q_OBJECT
public:
    PlaceholderScreen(UiContext &ctx, const ScreenEntry &route, QWidget *parent = nullptr);
};

// Any address outside the route table: a plain page, outside the shell, in the interface's
// language.
class NotFoundPage : public QWidget {
    Q_OBJECT
public:
    NotFoundPage(LanguageState &lang, const QString &address, QWidget *parent = nullptr);
    void setAddress(const QString &address);
Q_SIGNALS:
    void homeRequested();

private:
    QLabel *m_address;
};

} // namespace hestal::ui

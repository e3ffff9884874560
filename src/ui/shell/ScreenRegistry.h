#pragma once
#include <QList>
#include <QString>

class QWidget;

namespace hestal::ui {

struct Route;
struct ScreenEntry;
struct UiContext;

// Where a screen sits in the sidebar.
enum class NavSection { None, Main, System };

// Builds the widget of a screen for a route; the widget is created on entry and dropped on
// leaving.
using ScreenFactory = QWidget *(*)(UiContext &ctx, const Route &route, const ScreenEntry &entry,
                                   QWidget *parent);

// One screen of the app: its address, its title, its place in the sidebar and how it is made.
// The router, the sidebar and the window all read the one list of these.
struct ScreenEntry {
    const char *path;
    const char *titleKey = "";  // the top bar's title from the dictionary; empty: titleText
    const char *titleText = ""; // UTF-8
    const char *navKey = "";    // the sidebar label from the dictionary; empty: navText
    const char *navText = "";   // UTF-8, not translated (a brand name)
    const char *icon = "";
    NavSection section = NavSection::None;
    bool inShell = true;
    ScreenFactory factory = nullptr; // null: the frame with its top bar only

    [[nodiscard]] QString pathText() const { return QString::fromLatin1(path); }
    [[nodiscard]] QString iconName() const { return QString::fromLatin1(icon); }
};

// Every screen, in the order of the route table; the sidebar shows the entries that have a
// section in this order.
const QList<ScreenEntry> &screenRegistry();
// The entry for a path, or null for an unknown one.
const ScreenEntry *findScreen(const QString &path);
// The widget for a route: the entry's factory, or the placeholder frame.
QWidget *createScreen(UiContext &ctx, const Route &route, const ScreenEntry &entry, QWidget *parent);

} // namespace hestal::ui

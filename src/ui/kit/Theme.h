#pragma once
#include <QColor>
#include <QString>
#include <Qt>

class QWidget;

namespace hestal::ui {

// Colours that carry a meaning are fixed; everything else comes from the theme's palette.
namespace colors {
inline constexpr const char *success = "#16a34a";
inline constexpr const char *failure = "#dc2626";
inline constexpr const char *pending = "#d97706";
inline constexpr const char *gold = "#eab308";
inline constexpr const char *teal = "#14b8a6";
} // namespace colors

struct Palette {
    QString name; // "dark" or "light"
    QColor window, sidebar, surface, surfaceAlt, border, text, muted, accent, accentText, hover, focus;
    // Text and links in the accent, success, pending and failure hues, in shades that keep 4.5:1
    // against every surface of the theme (the fixed hues above stay for fills, dots and swatches).
    QColor accentInk, successInk, pendingInk, failureInk;
};

class Theme {
public:
    static Palette palette(const QString &name);
    // The one stylesheet of the app, filled from a palette.
    static QString styleSheet(const Palette &p);
    // Applies the palette and stylesheet to the whole application.
    static void apply(const QString &name);
    static const Palette &current();
    // Sets the application's direction; labels then align to the window's reading side whatever
    // the script of their text.
    static void applyDirection(Qt::LayoutDirection direction);
    // Re-reads the dynamic properties the stylesheet selects on (active, state…).
    static void repolish(QWidget *w);
};

} // namespace hestal::ui

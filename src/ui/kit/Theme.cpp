/*
 * Keeps the application's current colour set and turns it into the Qt palette, the application
 * font list and one stylesheet. Theme::palette builds one of two fixed sets by name, and
 * styleSheet fills a template of @tokens with that set's colours. apply stores the set in
 * g_current and pushes the palette, the font and the sheet to the application, in that order.
 * current gives widgets the stored set for painting, and repolish makes a widget re-read the sheet
 * after a dynamic property changed. g_current sits in an anonymous namespace, so apply is its only
 * writer.
 */
#include "ui/kit/Theme.h"

#include "ui/kit/LabelDirection.h"
#include "ui/kit/Tone.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QPalette>
#include <QStyle>
#include <QWidget>

namespace hestal::ui {

namespace {
// Initialised to the dark set before main runs, so current() gives dark colours until the first
// apply. The Qt palette and the sheet stay Qt's own until apply is called.
Palette g_current = Theme::palette(QStringLiteral("dark"));
}

// Any name other than exactly "light" gives the dark set; case matters, so "Light" and an empty
// string both give dark. The returned name is "light" or "dark", never the caller's string, and
// styleSheet relies on that name to pick its gold, teal and info inks.
Palette Theme::palette(const QString &name)
{
    // Both sets are positional aggregates: the name, then fifteen colours, each landing in
    // Palette's members by order. A member inserted in Palette shifts every colour after it unless
    // both lists change too.
    if (name == QLatin1String("light"))
        return Palette{QStringLiteral("light"), QColor("#f1f5f9"), QColor("#ffffff"), QColor("#ffffff"),
                       QColor("#f8fafc"),       QColor("#e2e8f0"), QColor("#0f172a"), QColor("#475569"),
                       QColor("#047857"),       QColor("#ffffff"), QColor("#e2e8f0"), QColor("#0ea5e9"),
                       QColor("#065f46"),       QColor("#15803d"), QColor("#b45309"), QColor("#b91c1c")};
    // The dark set is both the fallback for unknown names and the value g_current starts with.
    return Palette{QStringLiteral("dark"), QColor("#0b1220"), QColor("#111827"), QColor("#1a2333"),
                   QColor("#222d3f"),      QColor("#2b3648"), QColor("#e5e7eb"), QColor("#94a3b8"),
                   QColor("#10b981"),      QColor("#052e1f"), QColor("#1f2a3c"), QColor("#38bdf8"),
                   QColor("#10b981"),      QColor("#4ade80"), QColor("#fbbf24"), QColor("#f87171")};
}

// The sheet is made by text substitution. The template names colours as @tokens, and the table
// below swaps each token for a colour string from p. Rules match object names and dynamic
// properties such as tab, active, role and rtl, which other widgets set; a property changed after
// polish takes effect only after Theme::repolish. Of two equally specific rules, Qt applies the
// later one, so the second bellBadge rule overrides the first's radius, padding and font size.
QString Theme::styleSheet(const Palette &p)
{
    // One type scale (12/13/15/20/26 px) and an 8-px spacing grid across every screen.
    QString css = QStringLiteral(R"(
QWidget { color: @text; font-size: 13px; }
QMainWindow, QWidget#shellContent, QStackedWidget#pages, QWidget#screen { background: @window; }
QToolTip { color: @text; background: @surface; border: 1px solid @border; padding: 4px 8px; }
QWidget#sidebar { background: @sidebar; border: none; border-right: 1px solid @border; }
QWidget#sidebar[rtl="true"] { border-right: none; border-left: 1px solid @border; }
QLabel[role="brand"] { font-size: 15px; font-weight: 700; }
QLabel[role="section"] { color: @muted; font-size: 11px; font-weight: 600; letter-spacing: 1px; padding: 8px 10px 2px 10px; }
QLabel[role="section"][rtl="true"] { letter-spacing: 0px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: @border; border-radius: 4px; min-height: 24px; min-width: 24px; margin: 2px; }
QScrollBar::handle:hover { background: @muted; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QPushButton[nav="true"] { text-align: left; padding: 5px 10px; border: none; border-radius: 8px; background: transparent; color: @text; }
QPushButton[nav="true"]:hover { background: @hover; }
QPushButton[nav="true"][active="true"] { background: @accentSoft; color: @accentInk; font-weight: 600; }
QPushButton:focus, QToolButton:focus, QLineEdit:focus { outline: none; border: 1px solid @focus; }
QPushButton[nav="true"]:focus { border: 1px solid @focus; }
QLabel[role="countBadge"] { background: @pending; color: #111827; border-radius: 8px; padding: 0 6px; font-size: 11px; font-weight: 700; }
QLabel[role="bellBadge"] { background: @failure; color: white; border-radius: 7px; padding: 0 4px; font-size: 10px; font-weight: 700; }
QToolButton { border: 1px solid transparent; border-radius: 8px; padding: 4px; background: transparent; }
QToolButton:hover { background: @hover; }
QPushButton#syncBadge { text-align: left; border: 1px solid @border; border-radius: 8px; padding: 6px 10px; background: @surfaceAlt; }
QPushButton#syncBadge[state="online"] { color: @successInk; }
QPushButton#syncBadge[state="pending"] { color: @pendingInk; }
QPushButton#syncBadge[state="offline"] { color: @failureInk; }
QPushButton#syncBadge[state="syncing"] { color: @accentInk; }
QLabel#avatar { background: @accent; color: @accentText; border-radius: 14px; font-weight: 700; }
QLabel#offlineBanner { background: #7c2d12; color: #ffedd5; padding: 6px 16px; }
QWidget#topBar { background: transparent; border-bottom: 1px solid @border; }
QLabel#topBarTitle { font-size: 20px; font-weight: 700; }
QFrame[card="true"] { background: @surface; border: 1px solid @border; border-radius: 12px; }
QLabel[role="muted"] { color: @muted; }
QLabel[role="figure"] { font-size: 26px; font-weight: 700; }
QLabel[role="heading"] { font-size: 15px; font-weight: 700; }
QLabel[role="error"] { color: @failureInk; }
QLabel[role="tag"] { border-radius: 6px; padding: 2px 8px; font-size: 11px; font-weight: 600; background: @surfaceAlt; }
QPushButton { background: @surfaceAlt; border: 1px solid @border; border-radius: 8px; padding: 7px 14px; }
QPushButton:hover { background: @hover; }
QPushButton:disabled { color: @muted; }
QPushButton[primary="true"] { background: @accent; color: @accentText; border: 1px solid @accent; font-weight: 600; }
QPushButton[primary="true"]:disabled { background: @border; color: @muted; border-color: @border; }
QPushButton[tab="true"] { border: none; border-bottom: 2px solid transparent; border-radius: 0; background: transparent; padding: 8px 6px; font-size: 12px; }
QPushButton[tab="true"][active="true"] { border-bottom: 2px solid @accent; color: @accentInk; font-weight: 600; }
QPushButton[danger="true"] { color: @failureInk; }
QLineEdit { background: @surfaceAlt; border: 1px solid @border; border-radius: 8px; padding: 7px 10px; selection-background-color: @accent; }
QTableWidget { background: @surface; border: none; gridline-color: @border; alternate-background-color: @surfaceAlt; }
QHeaderView::section { background: @surfaceAlt; color: @muted; border: none; border-bottom: 1px solid @border; padding: 6px; font-weight: 600; }
QProgressBar { background: @border; border: none; border-radius: 2px; max-height: 4px; }
QProgressBar::chunk { background: @accent; border-radius: 2px; }
QScrollArea { background: transparent; border: none; }
QWidget#scrollBody { background: transparent; }
QFrame#notificationPanel, QFrame#notificationCard { background: @surface; border: 1px solid @border; border-radius: 12px; }
QWidget#startScreen { background: #0b1220; }
QWidget#startScreen QLabel { color: #e5e7eb; }
/* Charts and screen roles: RingGauge, ValueBars, BarChart, TrendLine paint from the palette; the
   rules below style the start screen, sidebar, notifications, settings and setup by property. */
QWidget#startScreen QLabel#splashBrand { font-size: 26px; font-weight: 700; letter-spacing: 4px; }
QWidget#startScreen QLabel#splashVersion { color: #cbd5e1; font-size: 12px; }
QPushButton#sidebarBrand { font-size: 15px; font-weight: 700; padding: 10px 12px; }
QLabel#setupTitle { font-size: 20px; font-weight: 700; }
QLabel[state="success"] { color: @successInk; }
QLabel#profileAnimals { border-radius: 32px; font-size: 20px; font-weight: 700; background: @accent; color: @accentText; }
QFrame[role="notifRow"] { background: @surfaceAlt; border-radius: 8px; }
QLabel#notifRowTitle { font-weight: 600; }
QLabel#notifRowUnread { color: @accentInk; font-size: 10px; }
QLabel#notifRowAge { font-size: 11px; }
QFrame#notifRowBar { border-radius: 2px; background: #fbbf24; }
QFrame#notifRowBar[kind="health"] { background: #f87171; }
QFrame#notifRowBar[kind="info"] { background: #60a5fa; }
QLabel#notifRowIcon, QLabel#notifCardBadge { background: rgba(245,158,11,0.1); border-radius: 16px; }
QLabel#notifCardBadge { border-radius: 22px; }
QLabel#notifRowIcon[kind="health"], QLabel#notifCardBadge[kind="health"] { background: rgba(239,68,68,0.1); }
QLabel#notifRowIcon[kind="info"], QLabel#notifCardBadge[kind="info"] { background: rgba(59,130,246,0.1); }
QLabel#notifCardType { font-size: 11px; font-weight: 700; letter-spacing: 1px; color: @pendingInk; }
QLabel#notifCardType[kind="health"] { color: @failureInk; }
QLabel#notifCardType[kind="info"] { color: @infoInk; }
/* Input pieces: FilterSelect, SearchBox, EditorDialog, DateField */
QComboBox { background: @surfaceAlt; border: 1px solid @border; border-radius: 8px; padding: 6px 10px; }
QComboBox:hover { border-color: @muted; }
QComboBox:focus { border: 1px solid @focus; }
QComboBox:disabled { color: @muted; background: @window; }
QComboBox QAbstractItemView { background: @surface; border: 1px solid @border; selection-background-color: @accentSoft; selection-color: @text; }
QComboBox[filter="true"][active="true"] { border: 1px solid @accent; color: @accentInk; background: @accentSoft; font-weight: 600; }
QLineEdit[invalid="true"], QComboBox[invalid="true"], QPlainTextEdit[invalid="true"] { border: 1px solid @failure; }
QLineEdit:disabled { color: @muted; }
QDialog[editor="true"] { background: @surface; }
QLabel[role="fieldLabel"] { font-weight: 600; }
QLabel[role="required"] { color: @failureInk; font-weight: 700; }
QLabel[role="formSection"] { color: @muted; font-size: 12px; font-weight: 700; letter-spacing: 1px; }
QLabel[role="saveError"] { color: @failureInk; background: rgba(220,38,38,0.12); border: 1px solid @failure; border-radius: 8px; padding: 8px 12px; }
QFrame#dateFieldPopup { background: @surface; border: 1px solid @border; border-radius: 8px; }
QCalendarWidget QWidget { alternate-background-color: @surfaceAlt; }
QCalendarWidget QAbstractItemView:enabled { background: @surface; color: @text; selection-background-color: @accent; selection-color: @accentText; }
QCalendarWidget QAbstractItemView:disabled { color: @muted; }
QCalendarWidget QToolButton { color: @text; font-weight: 600; }
/* Record tables (RecordTableView) and the sync screen (figures, queue, conflicts). */
QTableView[record="true"] { background: @surface; border: none; alternate-background-color: @surfaceAlt; selection-background-color: @accentSoft; selection-color: @text; }
QTableView[record="true"]:focus { border: 1px solid @focus; }
QTableView[record="true"]::item { padding: 0 8px; border: none; }
QTableView[record="true"] QHeaderView::section { background: @surfaceAlt; color: @muted; border: none; border-bottom: 1px solid @border; padding: 6px 8px; font-weight: 600; }
QLabel[role="figureValue"] { font-size: 18px; font-weight: 700; }
QLabel[tone="success"] { color: @successInk; }
QLabel[tone="failure"] { color: @failureInk; }
QLabel[tone="pending"] { color: @pendingInk; }
QLabel[tone="gold"] { color: @goldInk; }
QLabel[tone="teal"] { color: @tealInk; }
QLabel#syncErrorsTitle { color: @failureInk; }
QLabel#syncQueueCheck { font-size: 26px; color: @successInk; }
/* Display pieces: Card, FigureCard, FilterChipRow, TabStrip, EmptyState; dashboard farm rows */
QPushButton[link="true"] { background: transparent; border: 1px solid transparent; color: @accentInk; padding: 4px 8px; font-weight: 600; }
QPushButton[link="true"]:hover { background: @accentSoft; }
QPushButton[link="true"]:focus { border: 1px solid @focus; }
QLabel[role="figure"][tone="green"] { color: @toneGreen; }
QLabel[role="figure"][tone="gold"] { color: @toneGold; }
QLabel[role="figure"][tone="blue"] { color: @toneBlue; }
QLabel[role="figure"][tone="red"] { color: @toneRed; }
QLabel[role="figure"][tone="accent"] { color: @accentInk; }
QLabel[role="figure"][tone="teal"] { color: @toneTeal; }
QLabel[role="strong"] { font-weight: 600; }
QToolButton[chip="true"] { background: @accentSoft; color: @accentInk; border: 1px solid @border; border-radius: 12px; padding: 3px 10px; font-size: 12px; }
QToolButton[chip="true"]:hover { border-color: @accentInk; }
QToolButton[chip="true"]:focus { border: 1px solid @focus; }
QLabel[role="tabCount"] { background: @surfaceAlt; color: @muted; border: 1px solid @border; border-radius: 8px; padding: 0 6px; font-size: 11px; font-weight: 600; }
QTableView#recentTable { background: transparent; border: none; }
QTableView#recentTable::item { border-bottom: 1px solid @border; padding: 0 8px; }
/* Heat detection: preset buttons, score card, feature sliders */
QPushButton[preset="true"] { text-align: left; padding: 0; border-radius: 10px; background: @surfaceAlt; }
QPushButton[preset="true"][active="true"] { border: 2px solid @accent; background: @accentSoft; }
QPushButton[preset="true"]:focus { border: 2px solid @focus; }
QFrame#heatScoreCard[alert="true"] { background: rgba(239,68,68,0.10); border: 1px solid rgba(239,68,68,0.55); }
QLabel#presetIcon { font-size: 20px; }
QSlider::groove:horizontal { height: 6px; background: @border; border-radius: 3px; }
QSlider::sub-page:horizontal { background: @accent; border-radius: 3px; }
QSlider::handle:horizontal { background: @surface; border: 2px solid @muted; width: 12px; height: 12px; margin: -5px 0; border-radius: 8px; }
QSlider::handle:horizontal:focus { border-color: @focus; }
QSlider[feature="activity_index"]::sub-page:horizontal { background: #3b82f6; }
QSlider[feature="mount_count"]::sub-page:horizontal { background: #8b5cf6; }
QSlider[feature="posture_ratio"]::sub-page:horizontal { background: #06b6d4; }
QSlider[feature="delta_t"]::sub-page:horizontal { background: #ef4444; }
QSlider[feature="gps_distance"]::sub-page:horizontal { background: #f59e0b; }
QSlider[feature="thermal_gradient"]::sub-page:horizontal { background: #ec4899; }
QSlider[feature="entropy"]::sub-page:horizontal { background: #6b7280; }
/* Right to left, a slider fills from the right edge: the part after the handle on screen. */
QSlider[rtl="true"]::sub-page:horizontal { background: @border; }
QSlider[rtl="true"]::add-page:horizontal { background: @accent; border-radius: 3px; }
QSlider[rtl="true"][feature="activity_index"]::add-page:horizontal { background: #3b82f6; }
QSlider[rtl="true"][feature="mount_count"]::add-page:horizontal { background: #8b5cf6; }
QSlider[rtl="true"][feature="posture_ratio"]::add-page:horizontal { background: #06b6d4; }
QSlider[rtl="true"][feature="delta_t"]::add-page:horizontal { background: #ef4444; }
QSlider[rtl="true"][feature="gps_distance"]::add-page:horizontal { background: #f59e0b; }
QSlider[rtl="true"][feature="thermal_gradient"]::add-page:horizontal { background: #ec4899; }
QSlider[rtl="true"][feature="entropy"]::add-page:horizontal { background: #6b7280; }
/* Kit: choice chips */
QPushButton[choice="true"] { background: @surfaceAlt; border: 1px solid @border; border-radius: 14px; padding: 4px 12px; font-size: 12px; }
QPushButton[choice="true"]:focus { border: 1px solid @focus; }
QPushButton[choice="true"][active="true"] { background: @accent; color: @accentText; border-color: @accent; font-weight: 600; }
/* Bell count badge (small, in the bell's corner); account status that is not active */
QLabel[role="bellBadge"] { border-radius: 6px; padding: 0 3px; font-size: 9px; }
QLabel[state="pending"] { color: @pendingInk; }
/* Reproduction: cycles screen filter chips, cycle detail pregnancy card */
QToolButton[chip="true"]:checked { background: @accent; color: @accentText; border-color: @accent; }
QFrame[card="true"][tone="green"] { border: 1px solid @success; }
QFrame[card="true"][tone="red"] { border: 1px solid @failure; }
QFrame[card="true"][tone="green"] QLabel#pregnancyState { color: @successInk; }
QFrame[card="true"][tone="red"] QLabel#pregnancyState { color: @failureInk; }
QLabel[role="intervalOk"] { color: @successInk; }
QPushButton[choiceCard="true"] { text-align: left; padding: 8px 10px; }
QPushButton[choiceCard="true"]:checked, QPushButton#birthSingle:checked, QPushButton#birthTwins:checked,
QPushButton#calf1Female:checked, QPushButton#calf1Male:checked, QPushButton#calf2Female:checked,
QPushButton#calf2Male:checked { border: 2px solid @accent; background: @accentSoft; }
/* Map pieces: GeoMap zoom buttons, marker pop-up */
QToolButton[mapZoom="true"] { background: @surface; color: @text; border: 1px solid @border; border-radius: 6px; font-size: 16px; font-weight: 700; }
QToolButton[mapZoom="true"]:hover { background: @hover; }
QFrame[mapPopup="true"] { background: @surface; border: 1px solid @border; border-radius: 10px; }
QWidget[mapPopupHeader="true"] { background: @accentSoft; border-top-left-radius: 10px; border-top-right-radius: 10px; }
QFrame[mapPopupBox="true"] { background: @surfaceAlt; border: 1px solid @border; border-radius: 6px; }
/* Collar monitor: collar cards, status dots, breach badge and alerts, serial terminal, saved badge */
QFrame[collarCard="true"] { background: @surface; border: 1px solid @border; border-radius: 12px; }
QFrame[collarCard="true"][breach="true"] { border: 2px solid @failure; }
QLabel[collarStatus="true"][state="active"] { color: @successInk; }
QLabel[collarStatus="true"][state="connecting"] { color: @pendingInk; }
QLabel[collarStatus="true"][state="error"] { color: @failureInk; }
QLabel[payload="true"] { background: @surfaceAlt; border: 1px solid @border; border-radius: 6px; padding: 6px; font-family: monospace; font-size: 12px; }
QLabel#breachBadge { color: @failureInk; border: 1px solid @failure; border-radius: 10px; padding: 2px 10px; font-weight: 600; }
QWidget[breachAlert="true"] { background: @surface; border: 1px solid @failure; border-radius: 8px; }
QListView[terminal="true"] { background: #0b1120; border: 1px solid @border; border-radius: 8px; padding: 6px; }
QLabel[saved="true"] { color: @successInk; }
/* Farms: grid/map switch, filter badge, location pop-over, notices, codes; place search, position button */
QPushButton[segment="true"] { padding: 5px 12px; }
QPushButton[segment="true"]:checked { background: @accent; color: @accentText; border-color: @accent; }
QLabel[role="countBubble"] { background: @accent; color: @accentText; border-radius: 9px; font-size: 10px; font-weight: 700; }
QFrame#farmsLocationPopover { background: @surface; border: 1px solid @border; border-radius: 10px; }
QLabel[role="notice"] { background: @surfaceAlt; color: @pendingInk; border: 1px solid @border; border-radius: 6px; padding: 6px 10px; }
QLabel[role="mono"] { font-family: monospace; color: @muted; }
QLabel#farmDetailName { font-size: 20px; }
QListView#farmsGrid { background: transparent; border: none; }
QListWidget#placeSearchResults { background: @surface; border: 1px solid @border; border-radius: 6px; }
QToolButton[round="true"] { background: @surface; border: 1px solid @border; border-radius: 18px; }
QToolButton[round="true"]:hover { background: @hover; }
/* Animals: herd grid, creation wizard (progress segments, situation cards, avatar, error banner) */
QListView#animalsGrid { background: transparent; border: none; }
QFrame#wizardSegment { background: @border; border-radius: 3px; }
QFrame#wizardSegment[filled="true"] { background: @accent; }
QLabel[role="wizardAvatar"] { background: @accentSoft; border-radius: 22px; font-size: 22px; }
QLabel[role="errorBanner"] { background: rgba(220,38,38,0.12); color: @failureInk; border: 1px solid @failure; border-radius: 8px; padding: 8px 10px; }
QLineEdit[mono="true"] { font-family: monospace; }
QPushButton#wizardSituation_virgin:checked { border: 2px solid #10b981; }
QPushButton#wizardSituation_lactating:checked { border: 2px solid #3b82f6; }
QPushButton#wizardSituation_pregnant:checked { border: 2px solid #ec4899; }
QPushButton#wizardSituation_dry:checked { border: 2px solid #f59e0b; }
/* Animal cycles tab: active cycle phase bar and counters, empty box, history list; cycle wizard event cards */
QProgressBar#activeCycleBar { background: @surfaceAlt; border-radius: 4px; max-height: 8px; min-height: 8px; }
QProgressBar#activeCycleBar::chunk { border-radius: 4px; background: #2563eb; }
QProgressBar#activeCycleBar[phase="imminentCalving"]::chunk { background: #16a34a; }
QProgressBar#activeCycleBar[phase="dryOff"]::chunk { background: #0891b2; }
QProgressBar#activeCycleBar[phase="pregnancyConfirmed"]::chunk { background: #7c3aed; }
QProgressBar#activeCycleBar[phase="pregnancyCheck"]::chunk { background: #9333ea; }
QProgressBar#activeCycleBar[phase="readyForInsemination"]::chunk { background: #ea580c; }
QProgressBar#activeCycleBar[phase="postPartum"]::chunk { background: #ca8a04; }
QFrame[cycleCounter="true"] { background: @surfaceAlt; border: 1px solid @border; border-radius: 8px; }
QFrame#cyclesEmpty { border: 2px dashed @border; border-radius: 12px; }
QListView#cycleHistoryList { background: transparent; border: none; }
QPushButton#event_abortion:checked { border: 2px solid @failure; }
QPushButton#event_initial:checked { border: 2px solid #2563eb; }
/* Animal detail: avatar, sex mark, tag chip, next-action banner */
QLabel[role="detailAvatar"] { background: @accentSoft; border-radius: 32px; font-size: 30px; }
QLabel[sexMark="female"] { background: @surface; color: #db2777; border: 1px solid @border; border-radius: 11px; font-weight: 700; }
QLabel[sexMark="male"] { background: @surface; color: @infoInk; border: 1px solid @border; border-radius: 11px; font-weight: 700; }
QPushButton[tagChip="true"] { font-family: monospace; font-size: 12px; padding: 3px 10px; border-radius: 10px; }
QFrame#animalDetailBanner { background: rgba(245,158,11,0.10); border: 1px solid @pending; border-radius: 10px; }
QFrame#animalDetailBanner QLabel#animalDetailBannerTitle { color: @pendingInk; }
QFrame#animalDetailBanner[critical="true"] { background: rgba(220,38,38,0.10); border: 1px solid @failure; }
QFrame#animalDetailBanner[critical="true"] QLabel#animalDetailBannerTitle { color: @failureInk; }
)");
    QColor accentSoft = p.accent;
    accentSoft.setAlpha(40);
    // Most values come from p through QColor::name, which writes #rrggbb without alpha.
    // @accentSoft is instead written as rgba() text, from the accent's red, green and blue in
    // decimal with 0.16 as alpha, so the soft fill stays translucent. @goldInk, @tealInk and
    // @infoInk pick a fixed string by the palette's name. @success, @failure and @pending come
    // from the colors constants and so read the same in both themes. The tone entries go through
    // toneColor with p, the same function StatusChip uses for its dot.
    const std::pair<const char *, QString> vars[] = {
        {"@window", p.window.name()},
        {"@sidebar", p.sidebar.name()},
        {"@surfaceAlt", p.surfaceAlt.name()},
        {"@surface", p.surface.name()},
        {"@border", p.border.name()},
        {"@text", p.text.name()},
        {"@muted", p.muted.name()},
        {"@accentSoft", QStringLiteral("rgba(%1,%2,%3,%4)")
                            .arg(p.accent.red())
                            .arg(p.accent.green())
                            .arg(p.accent.blue())
                            .arg(0.16)},
        {"@accentText", p.accentText.name()},
        {"@accentInk", p.accentInk.name()},
        {"@successInk", p.successInk.name()},
        {"@pendingInk", p.pendingInk.name()},
        {"@failureInk", p.failureInk.name()},
        {"@goldInk", QString::fromLatin1(p.name == QLatin1String("light") ? "#a16207" : "#eab308")},
        {"@tealInk", QString::fromLatin1(p.name == QLatin1String("light") ? "#0f766e" : "#14b8a6")},
        {"@infoInk", QString::fromLatin1(p.name == QLatin1String("light") ? "#2563eb" : "#60a5fa")},
        {"@accent", p.accent.name()},
        {"@hover", p.hover.name()},
        {"@focus", p.focus.name()},
        {"@success", QString::fromLatin1(colors::success)},
        {"@failure", QString::fromLatin1(colors::failure)},
        {"@pending", QString::fromLatin1(colors::pending)},
        {"@toneGreen", toneColor(Tone::Green, p).name()},
        {"@toneGold", toneColor(Tone::Gold, p).name()},
        {"@toneBlue", toneColor(Tone::Blue, p).name()},
        {"@toneRed", toneColor(Tone::Red, p).name()},
        {"@toneTeal", toneColor(Tone::Teal, p).name()},
    };
    // QString::replace swaps every occurrence as a plain substring, in the table's order, so a
    // token that starts another token must come after it. Were @surface replaced first, each
    // @surfaceAlt would become the surface colour followed by "Alt", breaking the rule. That is
    // why @surfaceAlt precedes @surface, the longer @accent names precede @accent, and the Ink
    // names precede @success, @failure and @pending.
    for (const auto &[key, value] : vars)
        css.replace(QLatin1String(key), value);
    // A token in the template that is missing from the table stays in the sheet as its literal
    // @name, which is not a colour.
    return css;
}

namespace {
// Faces drawn for Arabic come right after the system's face, ahead of the system's own fallback
// (which on some systems is a face whose Arabic is cramped and clipped at small sizes): Noto's
// on Linux, the UI face and Tahoma on Windows. The system face is named by its real family, not
// a generic alias, so Latin text keeps its metrics.
void preferArabicFaces()
{
    // Starts from the application font as it is now, so a size or weight set earlier is kept and
    // only the family list changes.
    QFont font = QApplication::font();
    // QFontInfo reports the family the font actually matched, so the list starts with a concrete
    // face rather than the requested name.
    const QString primary = QFontInfo(font).family();
    QStringList families{primary};
    // Each face is appended unless it is the primary itself, so a system whose UI face is already
    // one of them lists that face once, first. Example: with the primary "Segoe UI", the list is
    // Segoe UI, Noto Sans Arabic, Tahoma.
    for (const QString &face :
         {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Segoe UI"), QStringLiteral("Tahoma")})
        if (face != primary)
            families.append(face);
    // apply runs on every theme change. When the list is already in place, this returns before
    // QApplication::setFont, which would otherwise send font change events through every widget
    // again.
    if (font.families() == families)
        return;
    // setFamilies replaces the whole list. Font matching tries the families in order, so Arabic
    // text reaches the appended faces only where the primary lacks the glyph.
    font.setFamilies(families);
    QApplication::setFont(font);
}
} // namespace

void Theme::apply(const QString &name)
{
    // The stored set changes first. Widgets that react to the palette and style changes below,
    // such as SearchBox re-tinting its icons from Theme::current(), then read the new colours, not
    // the old ones.
    g_current = palette(name);
    // Starts from the application palette, so roles not set here keep their earlier values and
    // only the listed roles follow the theme.
    QPalette pal = qApp->palette();
    pal.setColor(QPalette::Window, g_current.window);
    pal.setColor(QPalette::WindowText, g_current.text);
    // Base, the fill Qt gives inputs and views, gets surfaceAlt, matching the sheet, which fills
    // line edits and combo boxes with @surfaceAlt.
    pal.setColor(QPalette::Base, g_current.surfaceAlt);
    pal.setColor(QPalette::AlternateBase, g_current.surface);
    pal.setColor(QPalette::Text, g_current.text);
    pal.setColor(QPalette::Button, g_current.surfaceAlt);
    pal.setColor(QPalette::ButtonText, g_current.text);
    // Highlight follows the accent, the colour the sheet also uses for line edit selections.
    pal.setColor(QPalette::Highlight, g_current.accent);
    pal.setColor(QPalette::PlaceholderText, g_current.muted);
    // Visited links keep the same ink as unvisited ones, so a link looks the same after it is
    // followed.
    pal.setColor(QPalette::Link, g_current.accentInk);
    pal.setColor(QPalette::LinkVisited, g_current.accentInk);
    // setPalette sends a palette change to widgets before the sheet below sends a style change, so
    // a widget handling both, as SearchBox does, may refresh twice in one apply.
    qApp->setPalette(pal);
    // Fonts set by the stylesheet are merged with the application font when the sheet is applied.
    preferArabicFaces();
    // The sheet is rebuilt from the new set on each call and set for the whole application, which
    // re-polishes every widget. Widgets that paint from Theme::current() instead, such as
    // StatusChip and ShareBar, pick up the change at their next paint.
    qApp->setStyleSheet(styleSheet(g_current));
}

void Theme::applyDirection(Qt::LayoutDirection direction)
{
    // Labels follow the window's direction, whatever the script of their text.
    LabelDirection::install();
    // Setting the application direction sends a layout direction change to every widget. SearchBox
    // mirrors its search icon on that event. TabStrip's arrow keys, ShareBar's part order and
    // StatusChip's dot read layoutDirection when they act or paint, so they follow without
    // handling it.
    QApplication::setLayoutDirection(direction);
}

const Palette &Theme::current()
{
    // Returns a reference to the single stored set. A caller that keeps the reference sees the
    // next apply's colours, while a caller that copies the Palette keeps the old ones.
    return g_current;
}

void Theme::repolish(QWidget *w)
{
    // Style sheets match dynamic properties when a widget is polished and do not watch them
    // afterwards. Unpolishing and polishing again re-runs the selectors after a setProperty;
    // TabStrip does this for each button's "active" property. update then schedules a repaint with
    // the matched rules.
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

} // namespace hestal::ui

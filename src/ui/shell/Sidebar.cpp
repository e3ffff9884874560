/*
 * Builds the side navigation from the screen registry and keeps it in step with the application
 * state. The constructor creates one button per listed registry entry through addEntry, which
 * records path, icon name and button in m_entries; setCurrentPath, refreshIcons and
 * refreshDirection then walk that list. Clicks leave only as the navigate and logoutRequested
 * signals. Changes of user, theme, pending count and text direction arrive from AppState and
 * LanguageState and are applied by the refresh methods. Icons take a colour when they are made, so
 * anything that changes the active entry, the theme or the style ends in refreshIcons.
 */
#include "ui/shell/Sidebar.h"

#include "core/i18n/LanguageState.h"
#include "core/state/AppState.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/shell/ScreenRegistry.h"
#include "ui/shell/SyncBadge.h"
#include "ui/shell/UiContext.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// A name too long for the footer ends in "…" instead of being cut; the tooltip holds all of it.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The minimum width is held at 20 pixels so the layout may squeeze the label below its text's
    // width; paintEvent then elides rather than clipping.
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Elision happens at paint time against the current contents width, so a resize alone
        // re-elides, while text() still returns the full name.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        // Drawn through the style with the visual alignment, so a left alignment is mirrored in a
        // right-to-left layout.
        style()->drawItemText(&p, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                              palette(), isEnabled(), shown, foregroundRole());
    }
};

// Headings carry role=section, which refreshDirection later looks for among the children to give
// them the rtl property.
QLabel *sectionLabel(Tr &tr, const char *key, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setProperty("role", QStringLiteral("section"));
    tr.text(l, key);
    return l;
}
} // namespace

// Order matters: the entries must exist before the pending badge is hung on the /sync button and
// before refreshDirection walks m_entries.
Sidebar::Sidebar(UiContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this))
{
    setObjectName(QStringLiteral("sidebar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(232);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_brand = new QPushButton(this);
    m_brand->setObjectName(QStringLiteral("sidebarBrand"));
    m_tr->text(m_brand, "shell_brand");
    m_brand->setProperty("nav", true);
    m_brand->setIcon(QIcon(Icons::picture(QStringLiteral("logo"), QSize(28, 28))));
    m_brand->setIconSize(QSize(28, 28));
    // The brand button doubles as a link to the dashboard.
    connect(m_brand, &QPushButton::clicked, this, [this] { Q_EMIT navigate(QStringLiteral("/dashboard")); });
    outer->addWidget(m_brand);

    // The entries scroll when the window is short; the footer always stays in view.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("scrollBody"));
    auto *nav = new QVBoxLayout(body);
    nav->setContentsMargins(8, 0, 8, 8);
    nav->setSpacing(1);
    // Registry order decides the headings: one is added whenever an entry's section differs from
    // the previous listed one, so Main, Main, System gives two headings, and entries with no
    // section are left out.
    NavSection section = NavSection::None;
    for (const ScreenEntry &e : screenRegistry()) {
        if (e.section == NavSection::None)
            continue;
        if (e.section != section) {
            section = e.section;
            nav->addWidget(sectionLabel(
                *m_tr, section == NavSection::Main ? "shell_section_main" : "shell_section_system", body));
        }
        // An empty navKey means no translation key, so navText is shown as is; otherwise the text
        // follows the language through m_tr.
        addEntry(nav, e.pathText(), e.iconName(), *e.navKey ? e.navKey : nullptr,
                 QString::fromUtf8(e.navText));
    }
    // Looked up after the loop because the badge is laid out inside this button.
    QPushButton *sync = entry(QStringLiteral("/sync"));
    nav->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // The pending count sits at the far end of the "Synchronisation" entry.
    m_pendingBadge = new QLabel(sync);
    m_pendingBadge->setObjectName(QStringLiteral("syncPendingBadge"));
    m_pendingBadge->setProperty("role", QStringLiteral("countBadge"));
    m_pendingBadge->setAlignment(Qt::AlignCenter);
    m_pendingBadge->setFixedHeight(18);
    m_pendingBadge->setMinimumWidth(18);
    // The layout sits on the button itself, so the stretch pushes the badge to the end of the row.
    auto *syncRow = new QHBoxLayout(sync);
    syncRow->setContentsMargins(8, 0, 8, 0);
    syncRow->addStretch(1);
    syncRow->addWidget(m_pendingBadge);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("sidebarFooter"));
    auto *foot = new QVBoxLayout(footer);
    foot->setContentsMargins(12, 6, 12, 10);
    foot->setSpacing(6);
    m_syncBadge = new SyncBadge(ctx, *m_tr, footer);
    foot->addWidget(m_syncBadge);
    m_footerRow = new QHBoxLayout;
    m_footerRow->setSpacing(6);
    m_themeSwitch = new QToolButton(footer);
    m_themeSwitch->setObjectName(QStringLiteral("themeSwitch"));
    m_themeSwitch->setIconSize(QSize(18, 18));
    connect(m_themeSwitch, &QToolButton::clicked, this, [this] {
        // Toggles between the two names only: "dark" becomes "light", and any other stored value
        // becomes "dark".
        m_ctx.state.setTheme(m_ctx.state.theme() == QLatin1String("dark") ? QStringLiteral("light")
                                                                          : QStringLiteral("dark"));
    });
    m_avatar = new QLabel(footer);
    m_avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar->setFixedSize(28, 28);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_userName = new ElidedLabel(footer);
    m_userName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_userName->setObjectName(QStringLiteral("userName"));
    m_userName->setMinimumWidth(20);
    m_logout = new QToolButton(footer);
    m_logout->setObjectName(QStringLiteral("logoutButton"));
    m_logout->setIconSize(QSize(18, 18));
    m_tr->toolTip(m_logout, "nav_logout");
    connect(m_logout, &QToolButton::clicked, this, &Sidebar::logoutRequested);
    // The user on a row of their own, so the name has the sidebar's width before it is elided;
    // the theme switch, the bell and sign-out below.
    auto *userRow = new QHBoxLayout;
    userRow->setSpacing(8);
    userRow->addWidget(m_avatar);
    userRow->addWidget(m_userName, 1);
    foot->addLayout(userRow);
    m_footerRow->addWidget(m_themeSwitch);
    m_footerRow->addStretch(1);
    m_footerRow->addWidget(m_logout);
    foot->addLayout(m_footerRow);
    outer->addWidget(footer);

    AppState &s = ctx.state;
    // Each state change refreshes only its own part of the sidebar; the language binding below
    // covers the texts built from translations.
    connect(&s, &AppState::userChanged, this, &Sidebar::refreshUser);
    connect(&s, &AppState::themeChanged, this, &Sidebar::refreshTheme);
    connect(&s, &AppState::pendingSyncCountChanged, this, &Sidebar::refreshPending);
    connect(&ctx.lang, &LanguageState::directionChanged, this, &Sidebar::refreshDirection);
    // The default name and the theme tooltip follow the language.
    m_tr->bind(this, [this] {
        refreshUser();
        refreshTheme();
    });
    // The pending count and the direction are applied once here, since their signals fire only on
    // later changes.
    refreshPending();
    refreshDirection();
}

QPushButton *Sidebar::addEntry(QVBoxLayout *layout, const QString &path, const QString &icon, const char *key,
                               const QString &fixedLabel)
{
    // Parented to the widget that owns the layout, so the button lives and scrolls with the body.
    auto *b = new QPushButton(layout->parentWidget());
    // The object name is "nav" plus the path, e.g. "nav/sync", one per entry.
    b->setObjectName(QStringLiteral("nav") + path);
    b->setProperty("nav", true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(18, 18));
    if (key)
        m_tr->text(b, key);
    else
        b->setText(fixedLabel);
    // The path is captured by value, so each button emits its own path.
    connect(b, &QPushButton::clicked, this, [this, path] { Q_EMIT navigate(path); });
    layout->addWidget(b);
    m_entries.append({path, icon, b});
    return b;
}

QPushButton *Sidebar::entry(const QString &path) const
{
    // Linear search by exact path; nullptr when no entry has that path.
    for (const Entry &e : m_entries)
        if (e.path == path)
            return e.button;
    return nullptr;
}

void Sidebar::setCurrentPath(const QString &path)
{
    m_currentPath = path;
    for (const Entry &e : m_entries) {
        // A prefix match: with the current path /sync/conflicts, the /sync entry is active too.
        const bool active = path.startsWith(e.path);
        // Only a change of the property repolishes the button, so moving within one entry restyles
        // nothing.
        if (e.button->property("active").toBool() != active) {
            e.button->setProperty("active", active);
            Theme::repolish(e.button);
        }
    }
    // Icons are recoloured after the active flags settle, since their colour depends on the active
    // property.
    refreshIcons();
}

void Sidebar::setRestored(bool restored)
{
    m_restored = restored;
    refreshUser();
}

void Sidebar::setBell(QWidget *bell)
{
    // Index 1 puts the bell right after the theme switch, ahead of the stretch that pushes
    // sign-out to the far end.
    m_footerRow->insertWidget(1, bell);
}

QString Sidebar::avatarLetter(const QString &userName)
{
    const QString trimmed = userName.trimmed();
    // Example: "  olive " trims to "olive" and gives "O"; a blank name gives "?".
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

void Sidebar::refreshUser()
{
    const QString name = m_ctx.state.userName();
    // The placeholder covers both avatar and name until setRestored(true); the tooltip is left as
    // it was.
    if (!m_restored) {
        m_avatar->setText(QStringLiteral("…"));
        m_userName->setText(QStringLiteral("…"));
        return;
    }
    m_avatar->setText(avatarLetter(name));
    // An empty name falls back to the translated default; the tooltip copies the shown text so the
    // full name stays readable when the label elides it.
    m_userName->setText(name.isEmpty() ? (*m_tr)("shell_user_default") : name);
    m_userName->setToolTip(m_userName->text());
}

void Sidebar::refreshTheme()
{
    // Any theme other than "light" counts as dark here and in refreshIcons.
    const bool dark = m_ctx.state.theme() != QLatin1String("light");
    m_themeSwitch->setToolTip((*m_tr)(dark ? "shell_theme_light" : "shell_theme_dark"));
    // The switch offers the opposite mode, a sun in dark mode and a moon in light mode; the mode
    // property lets the style target each.
    m_themeSwitch->setProperty("mode", dark ? QStringLiteral("sun") : QStringLiteral("moon"));
    refreshIcons();
}

void Sidebar::refreshPending()
{
    const int n = m_ctx.state.pendingSyncCount();
    m_pendingBadge->setText(QString::number(n));
    // A zero count hides the badge; a count of 3 shows "3".
    m_pendingBadge->setVisible(n > 0);
}

void Sidebar::refreshIcons()
{
    // Colours come from the current palette, so this must run again after any theme or style
    // change.
    const Palette &p = Theme::current();
    for (const Entry &e : m_entries)
        e.button->setIcon(
            Icons::icon(e.icon, e.button->property("active").toBool() ? p.accent : p.muted, 18));
    const bool dark = m_ctx.state.theme() != QLatin1String("light");
    m_themeSwitch->setIcon(Icons::icon(dark ? QStringLiteral("sun") : QStringLiteral("moon"), p.muted, 18));
    m_logout->setIcon(Icons::icon(QStringLiteral("logout"), p.muted, 18));
}

void Sidebar::refreshDirection()
{
    const bool rtl = m_ctx.lang.isRightToLeft();
    setProperty("rtl", rtl);
    Theme::repolish(this);
    for (const Entry &e : m_entries) {
        e.button->setProperty("rtl", rtl);
        Theme::repolish(e.button);
    }
    m_brand->setProperty("rtl", rtl);
    Theme::repolish(m_brand);
    // Arabic letters are joined: section titles drop the letter spacing of the Latin ones.
    for (QLabel *title : findChildren<QLabel *>()) {
        // Headings are found by the role property set in sectionLabel rather than kept in a list.
        if (title->property("role").toString() == QLatin1String("section")) {
            title->setProperty("rtl", rtl);
            Theme::repolish(title);
        }
    }
}

void Sidebar::changeEvent(QEvent *event)
{
    // Icons keep the colours they were made with, so they are redrawn on a style change.
    if (event->type() == QEvent::StyleChange)
        refreshIcons();
    QWidget::changeEvent(event);
}

} // namespace hestal::ui

/*
 * Shows the sync state as a clickable button. Four AppState signals and every language change call
 * refresh. refresh derives one of four states through stateOf, then sets the text, icon and
 * tooltip, and copies the state into a "state" widget property for styling. A click asks the
 * backend for a run only when the app is online, no run is going on and a backend exists. Only the
 * syncing icon depends on the current theme, so changeEvent redraws that icon when the style
 * changes.
 */
#include "ui/shell/SyncBadge.h"

#include "core/state/AppState.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/shell/Backend.h"
#include "ui/shell/UiContext.h"

#include <QDateTime>
#include <QEvent>

namespace hestal::ui {

SyncBadge::SyncBadge(UiContext &ctx, Tr &tr, QWidget *parent) : QPushButton(parent), m_ctx(ctx), m_tr(tr)
{
    setObjectName(QStringLiteral("syncBadge"));
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(16, 16));
    AppState &s = ctx.state;
    connect(&s, &AppState::onlineChanged, this, &SyncBadge::refresh);
    connect(&s, &AppState::syncStatusChanged, this, &SyncBadge::refresh);
    connect(&s, &AppState::pendingSyncCountChanged, this, &SyncBadge::refresh);
    connect(&s, &AppState::lastSyncedAtChanged, this, &SyncBadge::refresh);
    connect(this, &QPushButton::clicked, this, &SyncBadge::onClicked);
    // Texts come from Tr, so a language change must rebuild the label and tooltip as well.
    tr.bind(this, [this] { refresh(); });
}

QString SyncBadge::stateOf(const AppState &state)
{
    // The order of these checks decides ties: offline with 3 pending changes shows "offline", and
    // a run with changes still pending shows "syncing".
    if (!state.isOnline())
        return QStringLiteral("offline");
    if (state.syncStatus() == QLatin1String("syncing"))
        return QStringLiteral("syncing");
    if (state.pendingSyncCount() > 0)
        return QStringLiteral("pending");
    return QStringLiteral("online");
}

QString SyncBadge::clockTime(const QString &iso)
{
    if (iso.isEmpty())
        return {};
    // Stamps with milliseconds are tried first and plain ISO second. If neither parses, no time is
    // shown rather than a wrong one.
    QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(iso, Qt::ISODate);
    if (!t.isValid())
        return {};
    return t.toLocalTime().toString(QStringLiteral("HH:mm"));
}

void SyncBadge::refresh()
{
    const AppState &s = m_ctx.state;
    m_state = stateOf(s);
    const QString time = clockTime(s.lastSyncedAt());
    QString icon;
    // This default colour is the one the online state keeps, since the last branch sets none.
    const char *color = colors::success;
    if (m_state == QLatin1String("pending")) {
        // For example, 3 waiting changes give "3 " followed by the translated wait text.
        setText(QString::number(s.pendingSyncCount()) + QLatin1Char(' ') + m_tr("sync_wait_badge"));
        icon = QStringLiteral("upload");
        color = colors::pending;
    } else if (m_state == QLatin1String("syncing")) {
        setText(m_tr("sync_in_progress"));
        icon = QStringLiteral("sync");
        // A null colour makes the icon take the theme accent.
        color = nullptr;
    } else if (m_state == QLatin1String("offline")) {
        setText(m_tr("badge_offline"));
        icon = QStringLiteral("wifi-off");
        color = colors::failure;
    } else {
        // The time is appended only when lastSyncedAt parsed, so a never-synced or unreadable
        // stamp shows the bare label.
        setText(time.isEmpty() ? m_tr("badge_synced") : m_tr("badge_synced") + QLatin1Char(' ') + time);
        icon = QStringLiteral("check");
    }
    setIcon(Icons::icon(icon, color ? QColor(QLatin1String(color)) : Theme::current().accent, 16));
    setToolTip(time.isEmpty() ? m_tr("sync_click_to_sync")
                              : m_tr("shell_last_sync") + QLatin1Char(' ') + time);
    // The stylesheet must be reapplied for a changed property to take effect. Doing it only on a
    // real change avoids a restyle on every refresh.
    if (property("state").toString() != m_state) {
        setProperty("state", m_state);
        Theme::repolish(this);
    }
}

void SyncBadge::onClicked()
{
    // Offline or already running: a click starts nothing.
    const AppState &s = m_ctx.state;
    // Either the state's "syncing" status or the backend's own running flag blocks a second start.
    // Without a backend, a click does nothing.
    if (!s.isOnline() || s.syncStatus() == QLatin1String("syncing") || !m_ctx.backend ||
        m_ctx.backend->syncRunning())
        return;
    m_ctx.backend->syncNow();
}

void SyncBadge::changeEvent(QEvent *event)
{
    // The other states use fixed colour constants; only the syncing icon follows the theme accent
    // and needs redrawing after a style change.
    if (event->type() == QEvent::StyleChange && m_state == QLatin1String("syncing"))
        setIcon(Icons::icon(QStringLiteral("sync"), Theme::current().accent, 16));
    QPushButton::changeEvent(event);
}

} // namespace hestal::ui

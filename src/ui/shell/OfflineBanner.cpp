/*
 * Shows a rich-text label with the offline message and the count of changes waiting. It is visible
 * only while AppState reports the machine offline. It rebuilds on online changes, on pending-count
 * changes and through its Tr binding.
 */
#include "ui/shell/OfflineBanner.h"

#include "core/state/AppState.h"
#include "ui/kit/Tr.h"

namespace hestal::ui {

OfflineBanner::OfflineBanner(AppState &state, Tr &tr, QWidget *parent)
    : QLabel(parent), m_state(state), m_tr(tr)
{
    setObjectName(QStringLiteral("offlineBanner"));
    setTextFormat(Qt::RichText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    connect(&state, &AppState::onlineChanged, this, &OfflineBanner::refresh);
    connect(&state, &AppState::pendingSyncCountChanged, this, &OfflineBanner::refresh);
    tr.bind(this, [this] { refresh(); });
}

QString OfflineBanner::textFor(int pending, const Tr &tr)
{
    // Each dictionary text is HTML-escaped because the label renders rich text; only the count
    // gets bold markup. With a pending count of zero or less, the text is the offline message
    // alone. The non-breaking spaces keep the dash attached to its neighbours when the text wraps.
    QString text = tr("shell_offline_mode").toHtmlEscaped();
    if (pending > 0)
        text += QStringLiteral("\u00a0—\u00a0<b>%1</b> %2")
                    .arg(tr.count(pending, "shell_offline_change", "shell_offline_changes").toHtmlEscaped(),
                         tr("shell_offline_waiting").toHtmlEscaped());
    return text;
}

void OfflineBanner::refresh()
{
    // The text is updated even while the banner is hidden, so it is current the moment the banner
    // appears.
    setText(textFor(m_state.pendingSyncCount(), m_tr));
    setVisible(!m_state.isOnline());
}

} // namespace hestal::ui

#include "ui/shell/OfflineBanner.h"

#include "core/state/AppState.h"

namespace hestal::ui {

OfflineBanner::OfflineBanner(AppState &state, QWidget *parent) : QLabel(parent), m_state(state)
{
    setObjectName(QStringLiteral("offlineBanner"));
    setTextFormat(Qt::RichText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    connect(&state, &AppState::onlineChanged, this, &OfflineBanner::refresh);
    connect(&state, &AppState::pendingSyncCountChanged, this, &OfflineBanner::refresh);
    refresh();
}

QString OfflineBanner::textFor(int pending)
{
    QString text = QStringLiteral("Mode hors ligne");
    if (pending > 0)
        text += QStringLiteral("\u00a0—\u00a0<b>%1 modification%2</b> en attente de synchronisation")
                    .arg(pending)
                    .arg(pending > 1 ? QStringLiteral("s") : QString());
    return text;
}

void OfflineBanner::refresh()
{
    setText(textFor(m_state.pendingSyncCount()));
    setVisible(!m_state.isOnline());
}

} // namespace hestal::ui

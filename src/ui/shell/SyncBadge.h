#pragma once
#include <QPushButton>

namespace hestal {
class AppState;
}

namespace hestal::ui {

class Tr;
struct UiContext;

// The synchronisation badge of the sidebar footer: offline, syncing, pending or online.
class SyncBadge : public QPushButton {
    Q_OBJECT
public:
    SyncBadge(UiContext &ctx, Tr &tr, QWidget *parent = nullptr);

    // "offline" wins over everything, then "syncing", then "pending", else "online".
    static QString stateOf(const AppState &state);
    // HH:MM of an ISO timestamp in local time; empty when there is none.
    static QString clockTime(const QString &iso);
    QString state() const { return m_state; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void onClicked();
    UiContext &m_ctx;
    Tr &m_tr;
    QString m_state;
};

} // namespace hestal::ui

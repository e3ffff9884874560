#pragma once
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace hestal::ui {

class Tr;
struct UiContext;

// The splash: a progress bar that creeps to 95 % while the token is restored, then "Prêt" and
// the choice between the dashboard and the setup screen, made once.
class StartScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartScreen(UiContext &ctx, QWidget *parent = nullptr);
    // Starts the progress and the restore; called when the screen is first shown.
    void begin();
    int progress() const;

Q_SIGNALS:
    // "/dashboard" when a token and a server address are stored, "/setup" otherwise.
    void finished(const QString &route);
    // The stored state (token included) has been restored.
    void restored();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();
    void finish();
    void refreshStatus();

    UiContext &m_ctx;
    Tr *m_tr;
    QProgressBar *m_bar;
    QLabel *m_status;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    bool m_begun = false;
    bool m_done = false;
};

} // namespace hestal::ui

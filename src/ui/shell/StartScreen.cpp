/*
 * Shows the splash while the stored state is restored, then picks the first route. begin starts a
 * 16 ms ticker that moves the bar towards 95 by elapsed time and defers the restore to the event
 * loop. Once the restore returns, restored is emitted and finish is scheduled after the configured
 * wait. finish sets the bar to 100, switches the status text and emits finished, each only once.
 */
#include "ui/shell/StartScreen.h"

#include "core/state/AppState.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Tr.h"
#include "ui/shell/UiContext.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace hestal::ui {

StartScreen::StartScreen(UiContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this)), m_bar(new QProgressBar(this)),
      m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("startScreen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 24);
    layout->addStretch(3);
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setPixmap(Icons::picture(QStringLiteral("logo"), QSize(88, 88)));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    auto *brand = new QLabel(QStringLiteral("MEVRA"), this);
    brand->setObjectName(QStringLiteral("splashBrand"));
    brand->setAlignment(Qt::AlignCenter);
    layout->addWidget(brand);
    layout->addSpacing(24);
    m_bar->setObjectName(QStringLiteral("splashProgress"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(280);
    layout->addWidget(m_bar, 0, Qt::AlignHCenter);
    m_status->setObjectName(QStringLiteral("splashStatus"));
    // Bound to the language so the status follows it; refreshStatus reads m_done, so after finish
    // it shows the ready text.
    m_tr->bind(m_status, [this] { refreshStatus(); });
    m_status->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_status);
    layout->addStretch(4);
    auto *version = new QLabel(QStringLiteral("MEVRA v2.0 Beta"), this);
    version->setObjectName(QStringLiteral("splashVersion"));
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);

    m_ticker.setInterval(16);
    connect(&m_ticker, &QTimer::timeout, this, &StartScreen::tick);
}

int StartScreen::progress() const
{
    return m_bar->value();
}

void StartScreen::begin()
{
    // A second call does nothing, so the restore runs once.
    if (m_begun)
        return;
    m_begun = true;
    m_clock.start();
    m_ticker.start();
    // The restore comes after the first frame, so the splash is on screen while it runs.
    QTimer::singleShot(0, this, [this] {
        m_ctx.state.hydrateSecure();
        Q_EMIT restored();
        QTimer::singleShot(m_ctx.timings.splashWaitMs, this, &StartScreen::finish);
    });
}

void StartScreen::tick()
{
    // qMax keeps the divisor at least 1, so a configured 0 makes the first tick jump to 95. With
    // 2000 ms configured and 1000 ms elapsed, 1000*95/2000 gives 47.
    const qint64 total = qMax(1, m_ctx.timings.splashProgressMs);
    const int value = int(qMin<qint64>(95, m_clock.elapsed() * 95 / total));
    m_bar->setValue(value);
    // The ticker stops at 95; only finish sets 100.
    if (value >= 95)
        m_ticker.stop();
}

void StartScreen::finish()
{
    // Guards against a second finished signal.
    if (m_done)
        return;
    m_done = true;
    m_ticker.stop();
    m_bar->setValue(100);
    refreshStatus();
    Q_EMIT finished(m_ctx.state.isSignedIn() ? QStringLiteral("/dashboard") : QStringLiteral("/setup"));
}

void StartScreen::refreshStatus()
{
    m_status->setText((*m_tr)(m_done ? "shell_splash_ready" : "shell_splash_loading"));
}

void StartScreen::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Loaded once and shared by every instance and every repaint.
    static const QPixmap splash = Icons::picture(QStringLiteral("splash"), QSize(1280, 800), 1.0);
    // Cover the window, keeping the picture's proportions.
    const QSize target = splash.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // Centred, so the overflow is cut evenly: a 1000×800 window keeps the 1280×800 picture at
    // scale 1 and draws it from x = -140.
    p.drawPixmap(QRect(QPoint((width() - target.width()) / 2, (height() - target.height()) / 2), target),
                 splash);
    QWidget::paintEvent(event);
}

} // namespace hestal::ui

/*
 * Shows one unread alert at a time as a fixed-width card in a bottom corner of its parent. start
 * loads the ids already popped from the app state, runs the generator once, then waits
 * popupFirstCheckMs before the first check and starts the repeating timer. Each check lists rows,
 * lets notif::pickForCard choose one, records and persists its id, and hands the row to present.
 * present stores it in m_current, refreshes the texts, shows the card and fits its height. view
 * marks the row read unless it is the preview and then emits its link; dismiss only hides the
 * card.
 */
#include "ui/notifications/NotificationCard.h"

#include "core/db/RecordStore.h"
#include "core/state/AppState.h"
#include "core/util/Error.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/notifications/NotificationFormat.h"
#include "ui/shell/UiContext.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// Same mapping as notif::iconColor: red for health, blue for info, amber for any other type.
QString cardColor(const QString &type)
{
    if (type == QLatin1String("health_alert"))
        return QStringLiteral("#ef4444");
    if (type == QLatin1String("info"))
        return QStringLiteral("#3b82f6");
    return QStringLiteral("#f59e0b");
}

// Any type other than health or info gets the reproduction label.
const char *typeLabelKey(const QString &type)
{
    if (type == QLatin1String("health_alert"))
        return "notif_type_health";
    if (type == QLatin1String("info"))
        return "notif_type_info";
    return "notif_type_reproduction";
}
} // namespace

NotificationCard::NotificationCard(UiContext &ctx, Tr &tr, QWidget *parent)
    : QFrame(parent), m_ctx(ctx), m_tr(tr), m_eyebrow(new QLabel(this)), m_badge(new QLabel(this)),
      m_new(new QLabel(this)), m_title(new QLabel(this)), m_message(new QLabel(this)),
      m_view(new QPushButton(this)), m_later(new QPushButton(this)), m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("notificationCard"));
    setFixedWidth(340);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 12, 16, 14);
    v->setSpacing(6);
    auto *head = new QHBoxLayout;
    m_eyebrow->setObjectName(QStringLiteral("notifCardType"));
    m_close->setObjectName(QStringLiteral("notifCardClose"));
    head->addWidget(m_eyebrow, 1);
    head->addWidget(m_close);
    v->addLayout(head);
    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    m_badge->setObjectName(QStringLiteral("notifCardBadge"));
    m_badge->setFixedSize(44, 44);
    m_badge->setAlignment(Qt::AlignCenter);
    body->addWidget(m_badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    m_new->setObjectName(QStringLiteral("notifCardNew"));
    m_new->setProperty("role", QStringLiteral("muted"));
    m_title->setObjectName(QStringLiteral("notifCardTitle"));
    m_title->setProperty("role", QStringLiteral("heading"));
    m_title->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("notifCardMessage"));
    m_message->setWordWrap(true);
    texts->addWidget(m_new);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    body->addLayout(texts, 1);
    v->addLayout(body);
    auto *buttons = new QHBoxLayout;
    m_view->setObjectName(QStringLiteral("notifCardView"));
    m_view->setProperty("primary", true);
    m_later->setObjectName(QStringLiteral("notifCardDismiss"));
    buttons->addStretch(1);
    buttons->addWidget(m_later);
    buttons->addWidget(m_view);
    v->addLayout(buttons);
    connect(m_view, &QPushButton::clicked, this, &NotificationCard::view);
    connect(m_later, &QPushButton::clicked, this, &NotificationCard::dismiss);
    connect(m_close, &QToolButton::clicked, this, &NotificationCard::dismiss);
    m_tr.bind(this, [this] { refreshTexts(); });
    hide();
    m_timer.setInterval(ctx.timings.popupIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &NotificationCard::check);
}

void NotificationCard::start()
{
    // m_shown is reloaded from app state here, so ids popped in an earlier session stay excluded.
    m_shown = m_ctx.state.poppedNotifications();
    try {
        if (m_ctx.generateAlerts)
            m_ctx.generateAlerts();
    } catch (const Error &e) {
        qWarning().noquote() << e.message();
    } catch (const std::exception &e) {
        qWarning() << e.what();
    }
    // The first check runs after a delay, and the timer starts only once it has run, so the
    // interval is counted from that first check.
    QTimer::singleShot(m_ctx.timings.popupFirstCheckMs, this, [this] {
        check();
        m_timer.start();
    });
}

void NotificationCard::check()
{
    if (isVisible())
        return;
    QList<QJsonObject> rows;
    try {
        // Only the rows returned by list(30) are candidates; if the query throws, this check ends
        // without a card and the timer tries again later.
        rows = m_ctx.store.notifications.list(30);
    } catch (const Error &e) {
        qWarning().noquote() << e.message();
        return;
    }
    const int pick = notif::pickForCard(rows, m_shown);
    if (pick < 0)
        return;
    const QJsonObject row = rows.at(pick);
    m_shown.append(row.value(QLatin1String("id")).toString());
    // The oldest ids are dropped beyond kPoppedNotifsLimit; a dropped id no longer excludes its
    // row in pickForCard.
    while (m_shown.size() > AppState::kPoppedNotifsLimit)
        m_shown.removeFirst();
    m_ctx.state.storePoppedNotifications(m_shown);
    // Cleared so that view() marks this row read.
    m_preview = false;
    present(row);
}

void NotificationCard::showPreview()
{
    m_preview = true;
    // The preview row never enters m_shown or the store, and with m_preview set, view() skips
    // markRead.
    present(QJsonObject{
        {QStringLiteral("id"), QStringLiteral("preview")},
        {QStringLiteral("type"), QStringLiteral("reproduction_alert")},
        {QStringLiteral("title"), QStringLiteral("IA prévue pour Lola (n° 042)")},
        {QStringLiteral("message"), QStringLiteral("La fenêtre d'insémination optimale se termine dans "
                                                   "2 jours. Planifiez l'intervention.")},
        {QStringLiteral("link"), QStringLiteral("/inseminations")}});
}

void NotificationCard::present(const QJsonObject &row)
{
    m_current = row;
    refreshTexts();
    show();
    fit();
    raise();
}

void NotificationCard::fit()
{
    // Sized with the fonts and margins the stylesheet gives, which only apply once polished.
    ensurePolished();
    for (QWidget *child : findChildren<QWidget *>())
        child->ensurePolished();
    if (QLayout *l = layout())
        l->activate();
    // heightForWidth is -1 or 0 when the layout does not trade height for width, and sizeHint's
    // height is used instead; the width stays at its fixed 340.
    const int h = heightForWidth(width());
    resize(width(), h > 0 ? h : sizeHint().height());
    place();
}

bool NotificationCard::event(QEvent *e)
{
    // The base class handles the event first, so a LayoutRequest has been processed by the time
    // fit measures.
    const bool done = QFrame::event(e);
    // New texts, another language's face or a theme change: the card takes its content's height.
    if (e->type() == QEvent::LayoutRequest && isVisible())
        fit();
    return done;
}

void NotificationCard::refreshTexts()
{
    const QString type = m_current.value(QLatin1String("type")).toString();
    const QColor tint(cardColor(type));
    // The type label is shown in upper case.
    m_eyebrow->setText(m_tr(typeLabelKey(type)).toUpper());
    // The type's hue comes from the stylesheet, in a shade readable on the card of each theme.
    m_eyebrow->setProperty("kind", notif::kind(type));
    m_badge->setProperty("kind", notif::kind(type));
    // Dynamic property changes do not restyle a widget by themselves, so each label is repolished
    // for the new kind to take effect.
    Theme::repolish(m_eyebrow);
    Theme::repolish(m_badge);
    m_badge->setPixmap(Icons::pixmap(notif::icon(type), tint, 22));
    m_new->setText(m_tr("notif_card_new"));
    m_title->setText(m_current.value(QLatin1String("title")).toString());
    const QString message = m_current.value(QLatin1String("message")).toString();
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_view->setText(m_tr("notif_card_view"));
    m_later->setText(m_tr("notif_card_dismiss"));
    m_close->setIcon(Icons::icon(QStringLiteral("close"), Theme::current().muted, 14));
    // When hidden there is nothing to fit; present calls fit itself right after showing.
    if (isVisible())
        fit();
}

void NotificationCard::place()
{
    if (!parentWidget())
        return;
    const bool rtl = QApplication::layoutDirection() == Qt::RightToLeft;
    const QSize area = parentWidget()->size();
    const int margin = 20;
    // Example: in a 1200x800 parent, a 340x180 card goes to (840, 600) left to right, or to (20,
    // 600) right to left.
    move(rtl ? margin : area.width() - width() - margin, area.height() - height() - margin);
}

void NotificationCard::view()
{
    const QString link = m_current.value(QLatin1String("link")).toString();
    if (!m_preview) {
        try {
            m_ctx.store.notifications.markRead(m_current.value(QLatin1String("id")).toString());
        } catch (const Error &e) {
            qWarning().noquote() << e.message();
        }
    }
    // The card is hidden before the link is emitted; a row without a link only hides the card.
    hide();
    if (!link.isEmpty())
        Q_EMIT openLink(link);
}

void NotificationCard::dismiss()
{
    // Not marked read; its id is in the shown set, so it does not come back as a card.
    hide();
}

} // namespace hestal::ui

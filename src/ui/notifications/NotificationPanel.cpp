/*
 * Builds a popup that lists notifications under two tabs, with a header count, a mark-all button
 * and a footer. reload() fills two caches from the store, one for every type and one for the
 * reproduction type. fill() rebuilds every widget from those caches and m_tab. A click on a row
 * defers to activate(), which marks the row read in the store and in both caches. After each
 * change the panel runs fill() and, except on a tab switch, emits unreadChanged with m_unread.
 */
#include "ui/notifications/NotificationPanel.h"

#include "core/db/RecordStore.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/notifications/NotificationFormat.h"
#include "ui/shell/UiContext.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// This is the limit for both store reads, so unreadCount() counts only among the rows loaded for
// "all".
constexpr int kListLimit = 50;
const QString kReproductionType = QStringLiteral("reproduction_alert");

// A row with no "read" key reads as 0 through toInt(), so it counts as unread.
bool unread(const QJsonObject &row)
{
    return row.value(QLatin1String("read")).toInt() == 0;
}

// One row: clicking anywhere on it activates it.
class Row : public QFrame {
public:
    // If this is left empty, a click on the row does nothing.
    std::function<void()> onClick;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && onClick)
            onClick();
    }
};
} // namespace

// Qt::Popup makes the frame a top-level popup that Qt closes on a press outside it. Nothing gets
// its text here: fill() sets every text, and the bind at the end reruns it.
NotificationPanel::NotificationPanel(UiContext &ctx, Tr &tr, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_ctx(ctx), m_tr(tr)
{
    setObjectName(QStringLiteral("notificationPanel"));
    setFixedSize(380, 460);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(12, 12, 12, 8);
    v->setSpacing(8);
    auto *head = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("notifPanelTitle"));
    m_title->setProperty("role", QStringLiteral("heading"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("notifPanelCount"));
    m_count->setProperty("role", QStringLiteral("bellBadge"));
    m_markAll = new QPushButton(this);
    m_markAll->setObjectName(QStringLiteral("notifMarkAll"));
    head->addWidget(m_title);
    head->addWidget(m_count);
    head->addStretch(1);
    head->addWidget(m_markAll);
    v->addLayout(head);
    auto *tabs = new QHBoxLayout;
    m_tabAll = new QPushButton(this);
    m_tabAll->setObjectName(QStringLiteral("notifTabAll"));
    m_tabRepro = new QPushButton(this);
    m_tabRepro->setObjectName(QStringLiteral("notifTabReproduction"));
    for (QPushButton *b : {m_tabAll, m_tabRepro}) {
        b->setProperty("tab", true);
        tabs->addWidget(b);
    }
    tabs->addStretch(1);
    v->addLayout(tabs);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("scrollBody"));
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(6);
    scroll->setWidget(body);
    v->addWidget(scroll, 1);
    m_footer = new QLabel(this);
    m_footer->setObjectName(QStringLiteral("notifFooter"));
    m_footer->setProperty("role", QStringLiteral("muted"));
    m_footer->setAlignment(Qt::AlignCenter);
    v->addWidget(m_footer);

    connect(m_markAll, &QPushButton::clicked, this, &NotificationPanel::markAllRead);
    connect(m_tabAll, &QPushButton::clicked, this, [this] { selectTab(QStringLiteral("all")); });
    connect(m_tabRepro, &QPushButton::clicked, this, [this] { selectTab(QStringLiteral("reproduction")); });
    m_tr.bind(this, [this] { fill(); });
}

void NotificationPanel::reload()
{
    try {
        // Each tab reads its own channel: newer alerts of other types never push the
        // reproduction rows out of its list.
        Rows all = m_ctx.store.notifications.list(kListLimit);
        // Both reads land in locals first. If either one throws, neither member changes, so the
        // two tabs never mix an old list with a new one.
        Rows reproduction = m_ctx.store.notifications.listOfType(kReproductionType, kListLimit);
        m_rows = std::move(all);
        m_reproRows = std::move(reproduction);
    } catch (const Error &e) {
        qWarning().noquote() << e.message();
        return;
    }
    // This restarts from the fresh rows and drops any decrements that activate() made since the
    // last load.
    m_unread = unreadCount();
    fill();
    Q_EMIT unreadChanged(m_unread);
}

int NotificationPanel::unreadCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), unread));
}

QList<QJsonObject> &NotificationPanel::rowsOf(const QString &tab)
{
    // Any tab name other than "all" selects the reproduction list.
    return tab == QLatin1String("all") ? m_rows : m_reproRows;
}

void NotificationPanel::selectTab(const QString &tab)
{
    m_tab = tab;
    fill();
}

// This rebuilds everything from the caches and m_tab, so it can run any number of times. The badge
// and the tab counts come from the cached rows, not from m_unread. With 3 unread rows in "all" and
// 1 in the reproduction list, the badge reads 3 and the tabs end in " (3)" and " (1)". At 0, the
// badge and the mark-all button hide and the suffix is dropped.
void NotificationPanel::fill()
{
    const int unreadAll = unreadCount();
    const int unreadRepro = int(std::count_if(m_reproRows.begin(), m_reproRows.end(), unread));
    m_title->setText(m_tr("notif_title"));
    m_count->setText(QString::number(unreadAll));
    m_count->setVisible(unreadAll > 0);
    m_markAll->setText(m_tr("notif_mark_all"));
    m_markAll->setVisible(unreadAll > 0);
    m_tabAll->setText(unreadAll > 0 ? m_tr("notif_tab_all") + QStringLiteral(" (%1)").arg(unreadAll)
                                    : m_tr("notif_tab_all"));
    m_tabRepro->setText(unreadRepro > 0
                            ? m_tr("notif_tab_reproduction") + QStringLiteral(" (%1)").arg(unreadRepro)
                            : m_tr("notif_tab_reproduction"));
    m_tabAll->setProperty("active", m_tab == QLatin1String("all"));
    m_tabRepro->setProperty("active", m_tab != QLatin1String("all"));
    // The "active" property changed after styling, so repolishing lets the stylesheet apply the
    // new value.
    Theme::repolish(m_tabAll);
    Theme::repolish(m_tabRepro);

    // Taking item 0 until none is left removes the old rows, the empty-state label and the
    // trailing stretch. The stretch has a null widget(), so deleting it does nothing.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int shown = 0;
    // Now is read once, so every row's age is measured from the same instant.
    const QDateTime now = m_ctx.clock.now();
    // std::as_const stops the range-for from detaching the shared list that rowsOf() returns by
    // non-const reference.
    for (const QJsonObject &r : std::as_const(rowsOf(m_tab))) {
        ++shown;
        const QString id = r.value(QLatin1String("id")).toString();
        const QString type = r.value(QLatin1String("type")).toString();
        auto *row = new Row(this);
        row->setObjectName(QStringLiteral("notifRow_") + id);
        row->setCursor(Qt::PointingHandCursor);
        row->setProperty("role", QStringLiteral("notifRow"));
        // The row is rebuilt by activate(): leave its event handler first.
        row->onClick = [this, id] { QTimer::singleShot(0, this, [this, id] { activate(id); }); };
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 6, 8, 6);
        auto *bar = new QFrame(row);
        bar->setFixedWidth(4);
        bar->setObjectName(QStringLiteral("notifRowBar"));
        // The same kind string goes on the bar and the icon so the stylesheet can select on it.
        bar->setProperty("kind", notif::kind(type));
        h->addWidget(bar);
        auto *icon = new QLabel(row);
        icon->setObjectName(QStringLiteral("notifRowIcon"));
        icon->setProperty("kind", notif::kind(type));
        icon->setFixedSize(32, 32);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Icons::pixmap(notif::icon(type), QColor(notif::iconColor(type)), 16));
        h->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleRow = new QHBoxLayout;
        auto *title = new QLabel(r.value(QLatin1String("title")).toString(), row);
        title->setObjectName(QStringLiteral("notifRowTitle"));
        title->setWordWrap(true);
        titleRow->addWidget(title, 1);
        if (unread(r)) {
            auto *dot = new QLabel(QStringLiteral("●"), row);
            dot->setObjectName(QStringLiteral("notifRowUnread"));
            titleRow->addWidget(dot, 0, Qt::AlignTop);
        }
        texts->addLayout(titleRow);
        const QString message = r.value(QLatin1String("message")).toString();
        if (!message.isEmpty()) {
            auto *m = new QLabel(message, row);
            m->setObjectName(QStringLiteral("notifRowMessage"));
            m->setWordWrap(true);
            m->setProperty("role", QStringLiteral("muted"));
            texts->addWidget(m);
        }
        auto *ageLabel =
            new QLabel(notif::age(r.value(QLatin1String("created_at")).toString(), now, m_tr), row);
        ageLabel->setObjectName(QStringLiteral("notifRowAge"));
        ageLabel->setProperty("role", QStringLiteral("muted"));
        texts->addWidget(ageLabel);
        h->addLayout(texts, 1);
        m_list->addWidget(row);
    }
    // When the tab has no rows, a centred message takes the place of the list, with its second
    // line chosen by tab, and the footer hides. Both strings are HTML-escaped because "<b>" and
    // "<br>" make QLabel render the text as rich text.
    if (shown == 0) {
        auto *empty = new QLabel(this);
        empty->setObjectName(QStringLiteral("notifEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setText(
            QStringLiteral("<b>%1</b><br>%2")
                .arg(m_tr("notif_empty").toHtmlEscaped(),
                     m_tr(m_tab == QLatin1String("all") ? "notif_empty_all" : "notif_empty_channel")
                         .toHtmlEscaped()));
        m_list->addWidget(empty);
        m_footer->hide();
    } else {
        // The footer picks singular or plural from the number of rows shown.
        m_footer->setText(m_tr.count(shown, "notif_footer", "notif_footer_plural"));
        m_footer->show();
    }
    // This pushes the rows to the top; the next fill() removes it with the rest.
    m_list->addStretch(1);
}

// The store is updated first. If that fails, the caches, the count and the widgets stay as they
// were. On success, the rows of both caches are set read in place without a reload, and the bell
// is told 0.
void NotificationPanel::markAllRead()
{
    try {
        m_ctx.store.notifications.markAllRead();
    } catch (const Error &e) {
        qWarning().noquote() << e.message();
        return;
    }
    for (QList<QJsonObject> *rows : {&m_rows, &m_reproRows})
        for (QJsonObject &r : *rows)
            r.insert(QStringLiteral("read"), 1);
    m_unread = 0;
    fill();
    Q_EMIT unreadChanged(0);
}

// The id is looked up in both caches, and the link is taken from any match, read or not. markRead
// runs at most once. If it throws, that copy stays unread and the copy in the other list tries
// again.
void NotificationPanel::activate(const QString &id)
{
    QString link;
    bool marked = false;
    // The row may be in both lists; it is marked once and read in both.
    for (QList<QJsonObject> *rows : {&m_rows, &m_reproRows}) {
        for (QJsonObject &r : *rows) {
            if (r.value(QLatin1String("id")).toString() != id)
                continue;
            link = r.value(QLatin1String("link")).toString();
            // A row that is already read is not marked again, but its link, taken above, still
            // opens.
            if (!unread(r))
                continue;
            try {
                if (!marked)
                    m_ctx.store.notifications.markRead(id);
                marked = true;
                r.insert(QStringLiteral("read"), 1);
            } catch (const Error &e) {
                qWarning().noquote() << e.message();
            }
        }
    }
    // A row read from the reproduction tab may be older than the rows of "all": the count goes
    // down by one all the same.
    if (marked)
        m_unread = qMax(0, m_unread - 1);
    fill();
    Q_EMIT unreadChanged(m_unread);
    // An empty link leaves the panel open; otherwise the panel hides before openLink is emitted.
    if (!link.isEmpty()) {
        hide();
        Q_EMIT openLink(link);
    }
}

} // namespace hestal::ui

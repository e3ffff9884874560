#include "ui/sync/SyncScreen.h"

#include "core/db/RecordStore.h"
#include "core/i18n/LanguageState.h"
#include "core/state/AppState.h"
#include "core/util/Error.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/shell/Backend.h"
#include "ui/shell/UiContext.h"
#include "ui/sync/SyncFormat.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
QFrame *panel(QWidget *parent, const QString &name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setProperty("card", true);
    return f;
}

QLabel *named(QLabel *l, const QString &name, const QString &role = {})
{
    l->setObjectName(name);
    if (!role.isEmpty())
        l->setProperty("role", role);
    return l;
}
} // namespace

SyncScreen::SyncScreen(UiContext &ctx, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this))
{
    setObjectName(QStringLiteral("syncScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new TopBar(*m_tr, QStringLiteral("sync"), "sync_title", {}, this);
    m_runningTag = named(new QLabel(top), QStringLiteral("syncRunningTag"), QStringLiteral("tag"));
    m_tr->text(m_runningTag, "syncscreen_running");
    m_pull = new QPushButton(top);
    m_pull->setObjectName(QStringLiteral("syncPullButton"));
    m_push = new QPushButton(top);
    m_push->setObjectName(QStringLiteral("syncPushButton"));
    m_push->setProperty("primary", true);
    top->trailing()->addWidget(m_runningTag);
    top->trailing()->addWidget(m_pull);
    top->trailing()->addWidget(m_push);
    layout->addWidget(top);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("scrollBody"));
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(24, 16, 24, 24);
    v->setSpacing(16);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(12);
    figures->addWidget(figure(QStringLiteral("figureConnection"), "sync_connection"));
    figures->addWidget(figure(QStringLiteral("figurePending"), "status_pending"));
    figures->addWidget(figure(QStringLiteral("figureLast"), "sync_last"));
    figures->addWidget(figure(QStringLiteral("figureConflicts"), "syncscreen_conflicts"));
    v->addLayout(figures);

    // Errors of the last run.
    auto *errors = panel(body, QStringLiteral("syncErrorsPanel"));
    m_errorsPanel = errors;
    auto *ev = new QVBoxLayout(errors);
    auto *eh = new QHBoxLayout;
    auto *et = named(new QLabel(errors), QStringLiteral("syncErrorsTitle"), QStringLiteral("heading"));
    et->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colors::failure)));
    m_tr->text(et, "sync_errors");
    auto *dismiss = new QPushButton(errors);
    dismiss->setObjectName(QStringLiteral("syncErrorsDismiss"));
    m_tr->text(dismiss, "syncscreen_dismiss", QStringLiteral(" "));
    connect(dismiss, &QPushButton::clicked, this, [this] { m_ctx.state.setLastSyncErrors({}); });
    eh->addWidget(et, 1);
    eh->addWidget(dismiss);
    ev->addLayout(eh);
    m_errorLines = named(new QLabel(errors), QStringLiteral("syncErrorLines"));
    m_errorLines->setWordWrap(true);
    m_errorLines->setTextFormat(Qt::PlainText);
    ev->addWidget(m_errorLines);
    v->addWidget(errors);

    // The queue of unsent changes.
    auto *queue = panel(body, QStringLiteral("syncQueuePanel"));
    auto *qv = new QVBoxLayout(queue);
    auto *qh = new QHBoxLayout;
    m_queueTitle = named(new QLabel(queue), QStringLiteral("syncQueueTitle"), QStringLiteral("heading"));
    m_clear = new QPushButton(queue);
    m_clear->setObjectName(QStringLiteral("syncClearQueue"));
    m_clear->setProperty("danger", true);
    m_tr->text(m_clear, "action_clear_queue");
    connect(m_clear, &QPushButton::clicked, this, [this] {
        try {
            m_ctx.store.sync.clear();
        } catch (const Error &e) {
            qWarning().noquote() << e.message();
        }
        reloadQueue();
    });
    qh->addWidget(m_queueTitle, 1);
    qh->addWidget(m_clear);
    qv->addLayout(qh);
    m_queueEmpty = new QWidget(queue);
    m_queueEmpty->setObjectName(QStringLiteral("syncQueueEmpty"));
    auto *emptyLayout = new QVBoxLayout(m_queueEmpty);
    auto *check = new QLabel(QStringLiteral("✓"), m_queueEmpty);
    check->setAlignment(Qt::AlignCenter);
    check->setStyleSheet(QStringLiteral("font-size: 26px; color: %1;").arg(QLatin1String(colors::success)));
    auto *allGood = named(new QLabel(m_queueEmpty), QStringLiteral("syncAllGood"), QStringLiteral("heading"));
    allGood->setAlignment(Qt::AlignCenter);
    m_tr->text(allGood, "sync_all_good");
    auto *upToDate = named(new QLabel(m_queueEmpty), QStringLiteral("syncUpToDate"), QStringLiteral("muted"));
    m_tr->text(upToDate, "syncscreen_up_to_date");
    upToDate->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(check);
    emptyLayout->addWidget(allGood);
    emptyLayout->addWidget(upToDate);
    qv->addWidget(m_queueEmpty);
    m_table = new QTableWidget(0, 7, queue);
    m_table->setObjectName(QStringLiteral("syncQueueTable"));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Stretch);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setMinimumHeight(160);
    m_tr->bind(m_table, [this] {
        m_table->setHorizontalHeaderLabels({QStringLiteral("#"), (*m_tr)("th_entity"), (*m_tr)("th_id"),
                                            (*m_tr)("th_operation"), (*m_tr)("th_date"),
                                            (*m_tr)("th_attempts"), (*m_tr)("th_error")});
    });
    qv->addWidget(m_table);
    v->addWidget(queue);

    // Records in conflict.
    auto *conflicts = panel(body, QStringLiteral("syncConflictsPanel"));
    m_conflictsPanel = conflicts;
    auto *cv = new QVBoxLayout(conflicts);
    m_conflictsTitle =
        named(new QLabel(conflicts), QStringLiteral("syncConflictsTitle"), QStringLiteral("heading"));
    cv->addWidget(m_conflictsTitle);
    auto *hint = named(new QLabel(conflicts), QStringLiteral("syncConflictsHint"), QStringLiteral("muted"));
    m_tr->text(hint, "syncscreen_conflicts_hint");
    cv->addWidget(hint);
    m_conflictRows = new QVBoxLayout;
    cv->addLayout(m_conflictRows);
    v->addWidget(conflicts);
    v->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    connect(m_pull, &QPushButton::clicked, this, [this] {
        const AppState &s = m_ctx.state;
        if (m_pulling || !s.isOnline() || s.token().isEmpty() || s.apiUrl().isEmpty() || !m_ctx.backend)
            return;
        m_pulling = true;
        refreshButtons();
        QPointer<SyncScreen> self(this);
        m_ctx.backend->pull(s.apiUrl(), s.token(), {}, [self](const Result<void> &outcome) {
            if (!outcome.ok())
                qWarning().noquote() << "Pull failed:" << outcome.error().message();
            if (!self)
                return;
            self->m_pulling = false;
            self->reloadQueue();
            self->refresh();
        });
    });
    connect(m_push, &QPushButton::clicked, this, [this] {
        if (!m_push->isEnabled() || !m_ctx.backend)
            return;
        m_ctx.backend->syncNow();
        reloadQueue();
    });
    AppState &s = ctx.state;
    connect(&s, &AppState::changed, this, &SyncScreen::refresh);
    connect(&s, &AppState::syncStatusChanged, this, [this](const QString &status) {
        // A run that has just ended changed the queue and possibly the conflicts.
        if (status != QLatin1String("syncing")) {
            reloadQueue();
            reloadConflicts();
        }
    });
    m_tr->bind(this, [this] {
        refresh();
        fillQueue();
        fillConflicts();
    });

    // On opening: the queue (and count), the conflicts, and the errors of earlier runs go.
    reloadQueue();
    reloadConflicts();
    s.setLastSyncErrors({});
}

QWidget *SyncScreen::figure(const QString &name, const char *labelKey)
{
    auto *f = panel(this, name);
    f->setMinimumWidth(150);
    auto *v = new QVBoxLayout(f);
    v->setContentsMargins(16, 12, 16, 12);
    auto *caption = named(new QLabel(f), name + QStringLiteral("Label"), QStringLiteral("muted"));
    m_tr->text(caption, labelKey);
    auto *value = named(new QLabel(f), name + QStringLiteral("Value"));
    value->setWordWrap(true);
    value->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    auto *line = named(new QLabel(f), name + QStringLiteral("Line"), QStringLiteral("muted"));
    line->setWordWrap(true);
    v->addWidget(caption);
    v->addWidget(value);
    v->addWidget(line);
    return f;
}

void SyncScreen::refresh()
{
    refreshButtons();
    refreshFigures();
    refreshErrors();
}

void SyncScreen::refreshButtons()
{
    const AppState &s = m_ctx.state;
    const bool syncing = s.syncStatus() == QLatin1String("syncing");
    m_runningTag->setVisible(syncing);
    m_pull->setText(m_pulling ? (*m_tr)("status_loading") : (*m_tr)("sync_pull"));
    m_pull->setEnabled(s.isOnline() && !m_pulling);
    m_push->setText(syncing ? (*m_tr)("sync_in_progress")
                            : (*m_tr)("sync_push") + QStringLiteral(" (%1)").arg(s.pendingSyncCount()));
    m_push->setEnabled(s.isOnline() && !syncing && s.pendingSyncCount() > 0);
}

void SyncScreen::refreshFigures()
{
    const AppState &s = m_ctx.state;
    auto set = [this](const QString &name, const QString &value, const QString &line, const QString &color) {
        auto *v = findChild<QLabel *>(name + QStringLiteral("Value"));
        v->setText(value);
        v->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(color));
        findChild<QLabel *>(name + QStringLiteral("Line"))->setText(line);
    };
    const bool online = s.isOnline();
    set(QStringLiteral("figureConnection"),
        QStringLiteral("● ") + (online ? (*m_tr)("sync_online") : (*m_tr)("sync_offline")),
        (*m_tr)(online ? "syncscreen_online_line" : "syncscreen_offline_line"),
        QLatin1String(online ? colors::success : colors::failure));
    const int pending = s.pendingSyncCount();
    set(QStringLiteral("figurePending"), QString::number(pending), (*m_tr)("sync_mutations"),
        QLatin1String(pending > 0 ? colors::pending : colors::gold));
    const bool synced = !s.lastSyncedAt().isEmpty();
    set(QStringLiteral("figureLast"),
        synced ? syncfmt::dateTime(s.lastSyncedAt(), m_ctx.lang.language()) : (*m_tr)("sync_never"),
        (*m_tr)(synced ? "syncscreen_synced_line" : "syncscreen_never_line"), QLatin1String(colors::teal));
    set(QStringLiteral("figureConflicts"), QString::number(m_conflictCount),
        (*m_tr)(m_conflictCount > 0 ? "syncscreen_conflicts_line" : "syncscreen_no_conflict_line"),
        QLatin1String(m_conflictCount > 0 ? colors::failure : colors::success));
}

void SyncScreen::refreshErrors()
{
    const QStringList errors = m_ctx.state.lastSyncErrors();
    m_errorsPanel->setVisible(!errors.isEmpty());
    m_errorLines->setText(errors.join(QLatin1Char('\n')));
}

void SyncScreen::reloadQueue()
{
    try {
        m_queue = m_ctx.store.sync.queue();
    } catch (const Error &e) {
        qWarning().noquote() << e.message();
        m_queue = {};
    }
    if (m_ctx.backend)
        m_ctx.backend->refreshSyncCount();
    else
        m_ctx.state.setPendingSyncCount(int(m_queue.size()) + m_conflictCount);
    fillQueue();
}

void SyncScreen::fillQueue()
{
    m_queueTitle->setText((*m_tr)("sync_queue") + QStringLiteral(" (%1)").arg(m_queue.size()));
    const bool empty = m_queue.isEmpty();
    m_clear->setVisible(!empty);
    m_queueEmpty->setVisible(empty);
    m_table->setVisible(!empty);
    m_table->setRowCount(int(m_queue.size()));
    const QString language = m_ctx.lang.language();
    for (int r = 0; r < m_queue.size(); ++r) {
        const QJsonObject e = m_queue.at(r).toObject();
        auto cell = [&](int c, const QString &text) {
            auto *item = new QTableWidgetItem(text);
            m_table->setItem(r, c, item);
            return item;
        };
        cell(0, QString::number(e.value(QLatin1String("id")).toVariant().toLongLong()));
        cell(1, e.value(QLatin1String("entity")).toString());
        QTableWidgetItem *id = cell(2, e.value(QLatin1String("entity_id")).toString());
        id->setToolTip(id->text());
        const QString op = e.value(QLatin1String("operation")).toString();
        QTableWidgetItem *opItem = cell(3, syncfmt::operationLabel(op, *m_tr));
        if (!syncfmt::operationColor(op).isEmpty())
            opItem->setForeground(QColor(syncfmt::operationColor(op)));
        cell(4, syncfmt::dateTime(e.value(QLatin1String("created_at")).toString(), language));
        const int attempts = e.value(QLatin1String("attempts")).toInt();
        QTableWidgetItem *att = cell(5, QString::number(attempts));
        if (attempts > 0)
            att->setForeground(QColor(QLatin1String(colors::pending)));
        // The change log keeps one kind of error: the server's reason for refusing the entry (a
        // request that fails leaves the entries as they were).
        const QString error = e.value(QLatin1String("last_error")).toString();
        const std::optional<Error> failure =
            error.isEmpty() ? std::nullopt : std::optional<Error>(Error(ErrorKind::Rejected, error));
        QTableWidgetItem *err = cell(6, syncfmt::errorCell(failure, *m_tr));
        if (failure && failure->isNetworkFailure())
            err->setForeground(Theme::current().muted);
        else if (failure)
            err->setToolTip(error);
    }
}

void SyncScreen::reloadConflicts()
{
    if (!m_ctx.backend) {
        m_conflicts = {};
        m_conflictCount = 0;
    } else {
        try {
            m_conflicts = m_ctx.backend->conflicts();
            m_conflictCount = m_ctx.backend->conflictCount();
        } catch (const Error &e) {
            qWarning().noquote() << e.message();
            m_conflicts = {};
            m_conflictCount = 0;
        }
    }
    fillConflicts();
    refreshFigures();
}

void SyncScreen::fillConflicts()
{
    while (QLayoutItem *item = m_conflictRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_conflictsPanel->setVisible(m_conflictCount > 0);
    m_conflictsTitle->setText((*m_tr)("syncscreen_conflicts_title") +
                              QStringLiteral(" (%1)").arg(m_conflictCount));
    for (const QJsonValue &v : std::as_const(m_conflicts)) {
        const QJsonObject c = v.toObject();
        const QString type = c.value(QLatin1String("entityType")).toString();
        const QString id = c.value(QLatin1String("entityId")).toString();
        auto *row = new QWidget(m_conflictsPanel);
        row->setObjectName(QStringLiteral("conflictRow_") + id);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        h->addWidget(new QLabel(
            syncfmt::entityIcon(type) + QLatin1Char(' ') + syncfmt::entityLabel(type, *m_tr), row));
        auto *tag = new QLabel((*m_tr)("syncscreen_conflict_tag"), row);
        tag->setProperty("role", QStringLiteral("tag"));
        tag->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colors::failure)));
        h->addWidget(tag);
        auto *idLabel = new QLabel(id, row);
        idLabel->setProperty("role", QStringLiteral("muted"));
        h->addWidget(idLabel, 1);
        auto *keep = new QPushButton((*m_tr)("syncscreen_keep_local"), row);
        keep->setObjectName(QStringLiteral("conflictKeepLocal_") + id);
        auto *accept = new QPushButton((*m_tr)("syncscreen_accept_server"), row);
        accept->setObjectName(QStringLiteral("conflictAcceptServer_") + id);
        const bool busy = m_resolving.contains(type + QLatin1Char('/') + id);
        keep->setEnabled(!busy);
        accept->setEnabled(!busy);
        connect(keep, &QPushButton::clicked, this,
                [this, type, id] { resolve(type, id, QStringLiteral("keep_local")); });
        connect(accept, &QPushButton::clicked, this,
                [this, type, id] { resolve(type, id, QStringLiteral("accept_server")); });
        h->addWidget(keep);
        h->addWidget(accept);
        m_conflictRows->addWidget(row);
    }
}

void SyncScreen::resolve(const QString &entityType, const QString &entityId, const QString &resolution)
{
    if (!m_ctx.backend)
        return;
    const QString key = entityType + QLatin1Char('/') + entityId;
    m_resolving.append(key);
    fillConflicts();
    QPointer<SyncScreen> self(this);
    m_ctx.backend->resolveConflict(
        entityType, entityId, resolution, [self, key](const Result<void> &outcome) {
            if (!outcome.ok())
                qWarning().noquote() << "Resolve failed:" << outcome.error().message();
            if (!self)
                return;
            self->m_resolving.removeAll(key);
            self->reloadConflicts();
            self->reloadQueue();
        });
}

} // namespace hestal::ui

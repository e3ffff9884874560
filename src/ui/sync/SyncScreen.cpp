/*
 * Builds the synchronisation screen and keeps it in step with AppState and the backend. The
 * constructor lays out the top-bar buttons, four figure cards, an errors card, a paged table over
 * the in-memory queue and a conflicts card. reloadQueue and reloadConflicts read the store and the
 * backend into m_queue, m_conflicts and m_conflictCount; the fill and refresh methods redraw from
 * those fields without reading again. Pull, push, clear and conflict resolution each end by
 * reloading, and the asynchronous callbacks hold a QPointer so they stop at a destroyed screen.
 */
#include "ui/sync/SyncScreen.h"

#include "core/db/RecordStore.h"
#include "core/i18n/LanguageState.h"
#include "core/state/AppState.h"
#include "core/util/Error.h"
#include "ui/kit/Card.h"
#include "ui/kit/FigureGrid.h"
#include "ui/kit/Label.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/ScrollPage.h"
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
#include <QVBoxLayout>

namespace hestal::ui {

QList<TableColumn> SyncScreen::queueColumns()
{
    // QJsonObject::value gives an undefined value for a missing key, which reads as an empty
    // string or 0 below.
    auto field = [](const Row &e, const char *key) { return e.value(QLatin1String(key)); };
    // The change log keeps one kind of error: the server's reason for refusing the entry (a
    // request that fails leaves the entries as they were).
    auto failure = [field](const Row &e) {
        const QString error = field(e, "last_error").toString();
        // An empty last_error means the entry was never refused, so the error cell shows "—".
        return error.isEmpty() ? std::nullopt : std::optional<Error>(Error(ErrorKind::Rejected, error));
    };
    auto id = TableColumn::fixed(QStringLiteral("#"), [field](const Row &e) {
        // The id is converted to a whole number so the column prints no decimal form of the JSON
        // number.
        return QString::number(field(e, "id").toVariant().toLongLong());
    });
    auto entity =
        TableColumn::keyed("th_entity", [field](const Row &e) { return field(e, "entity").toString(); });
    auto entityId =
        TableColumn::keyed("th_id", [field](const Row &e) { return field(e, "entity_id").toString(); });
    // The cell text doubles as its tooltip, so an id cut by the column width can still be read in
    // full.
    entityId.toolTip = entityId.text;
    entityId.kind = CellKind::Mono;
    auto operation = TableColumn::keyed("th_operation", [this, field](const Row &e) {
        // The column captures this, so it reads m_tr at render time. m_tr is set in the
        // initializer list, before the model calls queueColumns.
        return syncfmt::operationLabel(field(e, "operation").toString(), *m_tr);
    });
    operation.kind = CellKind::Badge;
    operation.color = [field](const Row &e) {
        return QColor(syncfmt::operationColor(field(e, "operation").toString()));
    };
    auto date = TableColumn::keyed("th_date", [this, field](const Row &e) {
        // The language is read on every render, so a language switch followed by fillQueue
        // reformats the dates.
        return syncfmt::dateTime(field(e, "created_at").toString(), m_ctx.lang.language());
    });
    auto attempts = TableColumn::keyed(
        "th_attempts", [field](const Row &e) { return QString::number(field(e, "attempts").toInt()); });
    attempts.color = [field](const Row &e) {
        // Only entries tried at least once get the amber colour.
        return field(e, "attempts").toInt() > 0 ? QColor(QLatin1String(colors::pending)) : QColor();
    };
    auto error = TableColumn::keyed(
        "th_error", [this, failure](const Row &e) { return syncfmt::errorCell(failure(e), *m_tr); });
    error.color = [failure](const Row &e) {
        const std::optional<Error> f = failure(e);
        return f && f->isNetworkFailure() ? Theme::current().muted : QColor();
    };
    // The full server reason appears in the tooltip, since the cell text can be cut by the column.
    error.toolTip = [failure](const Row &e) {
        const std::optional<Error> f = failure(e);
        return f && !f->isNetworkFailure() ? f->message() : QString();
    };
    // The order of this list fixes the column indexes used by the header's resize modes below: 2
    // is the entity id and 6 is the error.
    return {id, entity, entityId, operation, date, attempts, error};
}

SyncScreen::SyncScreen(UiContext &ctx, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this))
{
    setObjectName(QStringLiteral("syncScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new TopBar(*m_tr, QStringLiteral("sync"), "sync_title", {}, this);
    m_runningTag = makeLabel(top, QStringLiteral("syncRunningTag"), QStringLiteral("tag"));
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

    const ScrollPage page = addScrollPage(layout, this);
    QWidget *body = page.body;
    QVBoxLayout *v = page.column;

    // One row of four on a wide window, two rows of two below that.
    auto *figures = new FigureGrid(kFiguresOneRowWidth, body);
    figures->setObjectName(QStringLiteral("syncFigures"));
    figures->addWidget(figure(QStringLiteral("figureConnection"), "sync_connection"));
    figures->addWidget(figure(QStringLiteral("figurePending"), "status_pending"));
    figures->addWidget(figure(QStringLiteral("figureLast"), "sync_last"));
    figures->addWidget(figure(QStringLiteral("figureConflicts"), "syncscreen_conflicts"));
    v->addWidget(figures);

    // Errors of the last run.
    auto *errors = new Card(QStringLiteral("syncErrorsPanel"), body);
    m_errorsPanel = errors;
    auto *ev = errors->body();
    auto *eh = new QHBoxLayout;
    auto *et = makeLabel(errors, QStringLiteral("syncErrorsTitle"), QStringLiteral("heading"));
    m_tr->text(et, "sync_errors");
    auto *dismiss = new QPushButton(errors);
    dismiss->setObjectName(QStringLiteral("syncErrorsDismiss"));
    m_tr->text(dismiss, "syncscreen_dismiss", QStringLiteral(" "));
    // The panel is not hidden here: refreshErrors shows or hides it from AppState's error list.
    connect(dismiss, &QPushButton::clicked, this, [this] { m_ctx.state.setLastSyncErrors({}); });
    eh->addWidget(et, 1);
    eh->addWidget(dismiss);
    ev->addLayout(eh);
    m_errorLines = makeLabel(errors, QStringLiteral("syncErrorLines"));
    m_errorLines->setWordWrap(true);
    // Plain text keeps server messages from being rendered as rich text.
    m_errorLines->setTextFormat(Qt::PlainText);
    ev->addWidget(m_errorLines);
    v->addWidget(errors);

    // The queue of unsent changes.
    auto *queue = new Card(QStringLiteral("syncQueuePanel"), body);
    auto *qv = queue->body();
    auto *qh = new QHBoxLayout;
    m_queueTitle = makeLabel(queue, QStringLiteral("syncQueueTitle"), QStringLiteral("heading"));
    m_clear = new QPushButton(queue);
    m_clear->setObjectName(QStringLiteral("syncClearQueue"));
    m_clear->setProperty("danger", true);
    m_tr->text(m_clear, "action_clear_queue");
    connect(m_clear, &QPushButton::clicked, this, [this] {
        // A failed clear is only logged. The reload that follows still runs, so the table shows
        // what the store really holds.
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
    auto *check = makeLabel(m_queueEmpty, QStringLiteral("syncQueueCheck"));
    check->setText(QStringLiteral("✓"));
    check->setAlignment(Qt::AlignCenter);
    auto *allGood = makeLabel(m_queueEmpty, QStringLiteral("syncAllGood"), QStringLiteral("heading"));
    allGood->setAlignment(Qt::AlignCenter);
    m_tr->text(allGood, "sync_all_good");
    auto *upToDate = makeLabel(m_queueEmpty, QStringLiteral("syncUpToDate"), QStringLiteral("muted"));
    m_tr->text(upToDate, "syncscreen_up_to_date");
    upToDate->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(check);
    emptyLayout->addWidget(allGood);
    emptyLayout->addWidget(upToDate);
    qv->addWidget(m_queueEmpty);
    m_table = new RecordTableView(queue);
    m_table->setObjectName(QStringLiteral("syncQueueTable"));
    // The queue is read-only here, so rows cannot be selected.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setMinimumHeight(160);
    m_queueModel = new RecordTableModel(
        queueColumns(),
        [this](const PageRequest &page) -> Result<Rows> {
            // The queue is read whole (it is short: what waits to be pushed); pages are slices.
            Rows rows;
            // Pages are slices of m_queue. For example, offset 20 and limit 10 on 25 entries
            // return entries 20 to 24, five rows, because the loop stops at the queue's end.
            for (qsizetype i = page.offset; i < m_queue.size() && rows.size() < page.limit; ++i)
                rows.append(m_queue.at(i).toObject());
            return rows;
        },
        [this]() -> Result<qint64> { return qint64(m_queue.size()); }, m_table);
    m_queueModel->setTranslator(m_tr);
    m_table->setRecordModel(m_queueModel);
    auto *header = m_table->horizontalHeader();
    header->setStretchLastSection(false);
    // Every column fits its contents except the entity id and the error, which share the remaining
    // width.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(6, QHeaderView::Stretch);
    qv->addWidget(m_table);
    v->addWidget(queue);

    // Records in conflict.
    auto *conflicts = new Card(QStringLiteral("syncConflictsPanel"), body);
    m_conflictsPanel = conflicts;
    auto *cv = conflicts->body();
    m_conflictsTitle = makeLabel(conflicts, QStringLiteral("syncConflictsTitle"), QStringLiteral("heading"));
    cv->addWidget(m_conflictsTitle);
    auto *hint = makeLabel(conflicts, QStringLiteral("syncConflictsHint"), QStringLiteral("muted"));
    m_tr->text(hint, "syncscreen_conflicts_hint");
    cv->addWidget(hint);
    // This layout holds only the conflict rows, which fillConflicts empties and rebuilds.
    m_conflictRows = new QVBoxLayout;
    cv->addLayout(m_conflictRows);
    v->addWidget(conflicts);
    v->addStretch(1);

    connect(m_pull, &QPushButton::clicked, this, [this] {
        const AppState &s = m_ctx.state;
        // Pull needs a session, meaning a token and an API URL, plus a backend and the online
        // state. m_pulling blocks a second request while one runs.
        if (m_pulling || !s.isOnline() || s.token().isEmpty() || s.apiUrl().isEmpty() || !m_ctx.backend)
            return;
        m_pulling = true;
        // The button shows the loading text and is disabled before the request starts.
        refreshButtons();
        QPointer<SyncScreen> self(this);
        m_ctx.backend->pull(s.apiUrl(), s.token(), {}, [self](const Result<QList<Error>> &outcome) {
            // Failure reasons are logged even when the screen is gone by the time the callback
            // runs.
            const QStringList reasons = runFailureTexts(outcome);
            for (const QString &r : reasons)
                qWarning().noquote() << "Pull failed:" << r;
            // The screen may have been destroyed during the request; the QPointer is then null.
            if (!self)
                return;
            self->m_pulling = false;
            // A refresh that failed says why in the errors panel; one that went through leaves
            // the errors of the last run as they are.
            if (!reasons.isEmpty())
                self->m_ctx.state.setLastSyncErrors(reasons);
            self->reloadQueue();
            self->refresh();
        });
    });
    connect(m_push, &QPushButton::clicked, this, [this] {
        // This repeats the enabled rule of refreshButtons (online, not syncing, something pending)
        // for clicks that arrive anyway.
        if (!m_push->isEnabled() || !m_ctx.backend)
            return;
        m_ctx.backend->syncNow();
        // The queue is reloaded at once; the end of the run reloads it again through
        // syncStatusChanged.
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
    // Queue cells and conflict rows are translated when they are filled, so both are rebuilt on a
    // language change.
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
    // refreshFigures finds the value and line labels by name + "Value" and name + "Line". Renaming
    // them here breaks the lookup.
    auto *f = new Card(name, this);
    f->setMinimumWidth(150);
    auto *v = f->body();
    v->setSpacing(4);
    auto *caption = makeLabel(f, name + QStringLiteral("Label"), QStringLiteral("muted"));
    m_tr->text(caption, labelKey);
    auto *value = makeLabel(f, name + QStringLiteral("Value"));
    value->setWordWrap(true);
    value->setProperty("role", QStringLiteral("figureValue"));
    auto *line = makeLabel(f, name + QStringLiteral("Line"), QStringLiteral("muted"));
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
    // While pulling, the button reads as loading and stays disabled until the callback clears
    // m_pulling.
    m_pull->setText(m_pulling ? (*m_tr)("status_loading") : (*m_tr)("sync_pull"));
    m_pull->setEnabled(s.isOnline() && !m_pulling);
    m_push->setText(syncing ? (*m_tr)("sync_in_progress")
                            : (*m_tr)("sync_push") + QStringLiteral(" (%1)").arg(s.pendingSyncCount()));
    m_push->setEnabled(s.isOnline() && !syncing && s.pendingSyncCount() > 0);
}

void SyncScreen::refreshFigures()
{
    const AppState &s = m_ctx.state;
    // The value's colour comes from the stylesheet through its "tone".
    auto set = [this](const QString &name, const QString &value, const QString &line, const char *tone) {
        // findChild relies on figure() having created both labels; a missing name would give a
        // null pointer.
        auto *v = findChild<QLabel *>(name + QStringLiteral("Value"));
        v->setText(value);
        // The value is restyled only when its tone actually changes.
        if (v->property("tone").toString() != QLatin1String(tone)) {
            v->setProperty("tone", QLatin1String(tone));
            Theme::repolish(v);
        }
        findChild<QLabel *>(name + QStringLiteral("Line"))->setText(line);
    };
    const bool online = s.isOnline();
    set(QStringLiteral("figureConnection"),
        QStringLiteral("● ") + (online ? (*m_tr)("sync_online") : (*m_tr)("sync_offline")),
        (*m_tr)(online ? "syncscreen_online_line" : "syncscreen_offline_line"),
        online ? "success" : "failure");
    const int pending = s.pendingSyncCount();
    set(QStringLiteral("figurePending"), QString::number(pending), (*m_tr)("sync_mutations"),
        pending > 0 ? "pending" : "gold");
    // The time of the last run that went through; while changes wait, the line says how many
    // rather than that everything was sent.
    const bool synced = !s.lastSyncedAt().isEmpty();
    // Never synced shows the "never" line. Synced with 2 pending replaces {n} with "2". Synced
    // with none pending says everything was sent.
    const QString lastLine =
        !synced ? (*m_tr)("syncscreen_never_line")
        : pending > 0
            ? (*m_tr)("syncscreen_waiting_line").replace(QStringLiteral("{n}"), QString::number(pending))
            : (*m_tr)("syncscreen_synced_line");
    set(QStringLiteral("figureLast"),
        synced ? syncfmt::dateTime(s.lastSyncedAt(), m_ctx.lang.language()) : (*m_tr)("sync_never"), lastLine,
        "teal");
    set(QStringLiteral("figureConflicts"), QString::number(m_conflictCount),
        (*m_tr)(m_conflictCount > 0 ? "syncscreen_conflicts_line" : "syncscreen_no_conflict_line"),
        m_conflictCount > 0 ? "failure" : "success");
}

void SyncScreen::refreshErrors()
{
    const QStringList errors = m_ctx.state.lastSyncErrors();
    // The panel is shown only while AppState holds errors, and it lists them one per line.
    m_errorsPanel->setVisible(!errors.isEmpty());
    m_errorLines->setText(errors.join(QLatin1Char('\n')));
}

void SyncScreen::reloadQueue()
{
    try {
        // An unreadable change log shows as an empty queue instead of stale rows.
        m_queue = m_ctx.store.sync.queue();
    } catch (const Error &e) {
        qWarning().noquote() << e.message();
        m_queue = {};
    }
    // Without a backend, m_conflictCount is always 0 (see reloadConflicts), so the count is the
    // size of the queue.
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
    // The model re-reads its pages from m_queue through the page callback.
    m_queueModel->reload();
}

void SyncScreen::reloadConflicts()
{
    // Without a backend there is no source of conflicts.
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
    // The conflicts figure depends on m_conflictCount, so it is redrawn here too.
    refreshFigures();
}

void SyncScreen::fillConflicts()
{
    // takeAt(0) is repeated until it returns null. Deleting each row widget also deletes its
    // buttons and their connections.
    while (QLayoutItem *item = m_conflictRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The panel is hidden whenever the count is zero.
    m_conflictsPanel->setVisible(m_conflictCount > 0);
    m_conflictsTitle->setText((*m_tr)("syncscreen_conflicts_title") +
                              QStringLiteral(" (%1)").arg(m_conflictCount));
    for (const QJsonValue &v : std::as_const(m_conflicts)) {
        const QJsonObject c = v.toObject();
        const QString type = c.value(QLatin1String("entityType")).toString();
        const QString id = c.value(QLatin1String("entityId")).toString();
        auto *row = new QWidget(m_conflictsPanel);
        // The entity id goes into the object names so each row and button can be found
        // individually.
        row->setObjectName(QStringLiteral("conflictRow_") + id);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        h->addWidget(new QLabel(
            syncfmt::entityIcon(type) + QLatin1Char(' ') + syncfmt::entityLabel(type, *m_tr), row));
        auto *tag = new QLabel((*m_tr)("syncscreen_conflict_tag"), row);
        tag->setProperty("role", QStringLiteral("tag"));
        tag->setProperty("tone", QStringLiteral("failure"));
        h->addWidget(tag);
        auto *idLabel = new QLabel(id, row);
        idLabel->setProperty("role", QStringLiteral("muted"));
        h->addWidget(idLabel, 1);
        auto *keep = new QPushButton((*m_tr)("syncscreen_keep_local"), row);
        keep->setObjectName(QStringLiteral("conflictKeepLocal_") + id);
        auto *accept = new QPushButton((*m_tr)("syncscreen_accept_server"), row);
        accept->setObjectName(QStringLiteral("conflictAcceptServer_") + id);
        // The key matches the one resolve stores. A row rebuilt while its request is in flight
        // gets both buttons disabled.
        const bool busy = m_resolving.contains(type + QLatin1Char('/') + id);
        keep->setEnabled(!busy);
        accept->setEnabled(!busy);
        // type and id are captured by value because the row and its strings are rebuilt on every
        // fill.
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
    // The key is marked before the request and redrawn at once, so both buttons of that row are
    // disabled immediately. The callback's removeAll clears every copy of the key.
    m_resolving.append(key);
    fillConflicts();
    QPointer<SyncScreen> self(this);
    m_ctx.backend->resolveConflict(
        entityType, entityId, resolution, [self, key](const Result<void> &outcome) {
            // Failures are logged even when the screen is gone.
            if (!outcome.ok())
                qWarning().noquote() << "Resolve failed:" << outcome.error().message();
            if (!self)
                return;
            self->m_resolving.removeAll(key);
            // Resolution can change both lists, so conflicts are reloaded first and the queue
            // after.
            self->reloadConflicts();
            self->reloadQueue();
        });
}

} // namespace hestal::ui

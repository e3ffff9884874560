/*
 * Builds the backups section: a tree of backup copies, three action buttons, a failure line and a
 * status line, with all texts bound to the dictionary. Listing, taking, restoring and exporting
 * run through m_async: a worker lambda gets copies of the paths, and a completion lambda on the
 * panel updates the widgets. m_backups holds the listed BackupInfo values in the same order as the
 * tree's top-level items, and selected() relies on that order to map the current row back. When a
 * BackupSchedule exists, its failed and succeeded signals refresh the failure line and the list.
 */
#include "ui/settings/BackupPanel.h"

#include "core/db/BackupSchedule.h"
#include "core/db/ChangeLog.h"
#include "core/db/FullExport.h"
#include "core/db/RecordStore.h"
#include "core/i18n/LanguageState.h"
#include "core/util/Clock.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/CsvExport.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/Label.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/shell/UiContext.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// Column indices for the tree; ColumnCount comes last and is also the number of columns.
enum Column { DateColumn, SizeColumn, AnimalsColumn, PendingColumn, ColumnCount };
} // namespace

BackupPanel::BackupPanel(UiContext &ctx, Tr &tr, QWidget *parent) : QWidget(parent), m_ctx(ctx), m_tr(tr)
{
    setObjectName(QStringLiteral("backupPanel"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *title = makeLabel(this, QStringLiteral("backupTitle"), QStringLiteral("heading"));
    m_tr.text(title, "settingsscreen_backups");
    auto *desc = makeLabel(this, QStringLiteral("backupDesc"), QStringLiteral("muted"));
    desc->setWordWrap(true);
    m_tr.text(desc, "settingsscreen_backups_desc");
    v->addWidget(title);
    v->addWidget(desc);

    m_failure = makeLabel(this, QStringLiteral("backupFailure"), QStringLiteral("error"));
    m_failure->setWordWrap(true);
    v->addWidget(m_failure);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("backupList"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(ColumnCount);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The date column stretches and the figure columns fit their content, so the last section must
    // not stretch as well.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(DateColumn, QHeaderView::Stretch);
    // The figures' headers are read whole ("Modifications non envoyées").
    for (int c = SizeColumn; c < ColumnCount; ++c)
        m_list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    m_list->setMinimumHeight(140);
    v->addWidget(m_list, 1);
    m_empty = makeLabel(this, QStringLiteral("backupEmpty"), QStringLiteral("muted"));
    m_tr.text(m_empty, "settingsscreen_backup_none");
    v->addWidget(m_empty);

    auto *row = new QHBoxLayout;
    const auto button = [&](const char *key, const QString &name) {
        auto *b = new QPushButton(this);
        b->setObjectName(name);
        m_tr.text(b, key);
        row->addWidget(b);
        return b;
    };
    m_now = button("settingsscreen_backup_now", QStringLiteral("backupNow"));
    m_restore = button("settingsscreen_backup_restore", QStringLiteral("backupRestore"));
    m_restore->setProperty("danger", true);
    m_export = button("settingsscreen_export_all", QStringLiteral("exportAll"));
    row->addStretch(1);
    v->addLayout(row);
    m_status = makeLabel(this, QStringLiteral("backupStatus"), QStringLiteral("muted"));
    m_status->setWordWrap(true);
    m_status->hide();
    v->addWidget(m_status);

    m_tr.bind(this, [this] {
        m_list->setHeaderLabels({m_tr("settingsscreen_backup_date"), m_tr("settingsscreen_backup_size"),
                                 m_tr("settingsscreen_backup_animals"),
                                 m_tr("settingsscreen_backup_pending")});
        // Rebuilding from the cached m_backups shows dates and the damaged marker in the new
        // language without reading the folder again.
        show(m_backups);
        refreshFailure();
    });
    // Restore is enabled only for a selected copy that is not damaged; show() applies the same
    // rule after each rebuild.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        const BackupInfo *b = selected();
        m_restore->setEnabled(b && !b->damaged);
    });
    connect(m_now, &QPushButton::clicked, this, &BackupPanel::backupNow);
    connect(m_restore, &QPushButton::clicked, this, &BackupPanel::restoreSelected);
    connect(m_export, &QPushButton::clicked, this, &BackupPanel::exportAll);
    // Without a schedule the panel still lists the default folder, but refreshFailure always finds
    // an empty failure and the line stays hidden.
    if (m_ctx.backups) {
        connect(m_ctx.backups, &BackupSchedule::failed, this, &BackupPanel::refreshFailure);
        connect(m_ctx.backups, &BackupSchedule::succeeded, this, [this] {
            refreshFailure();
            reload();
        });
    }
    // The first listing runs asynchronously, so the tree stays empty until it completes.
    reload();
}

QString BackupPanel::folder() const
{
    // Without a schedule the folder is the backups directory under the data directory.
    return m_ctx.backups ? m_ctx.backups->folder() : m_ctx.paths.dataDir + QStringLiteral("/backups");
}

BackupSources BackupPanel::liveFiles() const
{
    // The local storage is the window's own state, kept in memory: it is backed up, not put back.
    return BackupSources{m_ctx.paths.database(), {m_ctx.paths.ruvanaStore(), m_ctx.paths.localStorage()}};
}

void BackupPanel::reload()
{
    // The folder is captured by value so the worker never touches the panel; a failed listing
    // leaves the rows already shown.
    m_async.run(
        this, [folder = folder()] { return backup::list(folder); },
        [this](const Result<QList<BackupInfo>> &list) {
            if (list.ok())
                show(list.value());
        });
}

void BackupPanel::show(const QList<BackupInfo> &list)
{
    // Stored so that selected() can return pointers into the panel's own list; those pointers stay
    // valid only until the next show().
    m_backups = list;
    m_list->clear();
    const DateFormats formats(m_tr.language().language());
    const QLocale &locale = formats.locale();
    for (const BackupInfo &b : std::as_const(m_backups)) {
        auto *item = new QTreeWidgetItem(m_list);
        // Times are converted to the clock's time zone and formatted with the locale's month
        // names.
        QString date = locale.toString(b.takenAt.toTimeZone(m_ctx.clock.timeZone()),
                                       QStringLiteral("dd MMM yyyy HH:mm"));
        if (b.damaged)
            date += QStringLiteral(" — ") + m_tr("settingsscreen_backup_damaged");
        item->setText(DateColumn, date);
        item->setText(SizeColumn, locale.formattedDataSize(b.size));
        // A damaged copy shows an em dash in place of its counts.
        item->setText(AnimalsColumn, b.damaged ? QStringLiteral("\u2014") : locale.toString(b.animals));
        item->setText(PendingColumn,
                      b.damaged ? QStringLiteral("\u2014") : locale.toString(b.pendingChanges));
        for (int c = SizeColumn; c < ColumnCount; ++c)
            item->setTextAlignment(c, Qt::AlignVCenter | Qt::AlignTrailing);
    }
    m_empty->setVisible(m_backups.isEmpty());
    // After clear() no item is current, so this leaves Restore disabled until a row is picked
    // again.
    m_restore->setEnabled(selected() && !selected()->damaged);
}

const BackupInfo *BackupPanel::selected() const
{
    QTreeWidgetItem *item = m_list->currentItem();
    // The current item counts only while it is also selected, and the row is checked against
    // m_backups, giving null if the two ever differ in length.
    const int row = item && item->isSelected() ? m_list->indexOfTopLevelItem(item) : -1;
    return row >= 0 && row < m_backups.size() ? &m_backups[row] : nullptr;
}

void BackupPanel::refreshFailure()
{
    const QString failure = m_ctx.backups ? m_ctx.backups->lastFailure() : QString();
    // Example: a last failure "disk full" shows as the translated prefix, a space, then "disk
    // full"; an empty failure clears and hides the line.
    m_failure->setText(failure.isEmpty() ? QString()
                                         : m_tr("settingsscreen_backup_failed") + QLatin1Char(' ') + failure);
    m_failure->setVisible(!failure.isEmpty());
}

void BackupPanel::setStatus(const QString &text, bool error)
{
    m_status->setText(text);
    // The role property picks the style, and repolish is called so the new role takes effect on
    // the label already shown.
    m_status->setProperty("role", error ? QStringLiteral("error") : QStringLiteral("muted"));
    Theme::repolish(m_status);
    m_status->setVisible(!text.isEmpty());
}

void BackupPanel::backupNow()
{
    // Stays disabled until the worker finishes, so a second click cannot start another copy at the
    // same time.
    m_now->setEnabled(false);
    m_async.run(
        this,
        [sources = liveFiles(), folder = folder(), &clock = m_ctx.clock] {
            Result<QString> taken = backup::take(sources, folder, clock);
            // Rotation runs only after a successful copy, so a failed copy never triggers it.
            if (taken.ok())
                backup::rotate(folder, clock);
            return taken;
        },
        [this](const Result<QString> &taken) {
            m_now->setEnabled(true);
            // On success the status is cleared, and the empty text hides the line; on failure it
            // shows the error after the translated prefix.
            setStatus(taken.ok()
                          ? QString()
                          : m_tr("settingsscreen_backup_error") + QLatin1Char(' ') + taken.error().message(),
                      !taken.ok());
            // The list is read again whether the copy succeeded or failed.
            reload();
        });
}

void BackupPanel::restoreSelected()
{
    const BackupInfo *b = selected();
    if (!b || b->damaged)
        return;
    // Copied so the values survive any later show(), which would leave the pointer into m_backups
    // dangling.
    const BackupInfo chosen = *b;
    const DateFormats formats(m_tr.language().language());
    const QLocale &locale = formats.locale();
    // Both counts stay at zero if a query throws, so the confirmation still opens and shows zero
    // for the current state.
    qint64 animalsNow = 0, pendingNow = 0;
    try {
        Database &db = m_ctx.store.db();
        // Counts animals that are not soft-deleted and whose sortie is not DELETED; the second
        // query counts change_log rows matching ChangeLog's pushable condition.
        animalsNow = db.scalar(QStringLiteral("SELECT count(*) FROM animals WHERE deleted_at IS NULL AND "
                                              "coalesce(sortie, '') <> 'DELETED'"))
                         .toLongLong();
        pendingNow = db.scalar(QStringLiteral("SELECT count(*) FROM change_log WHERE ") +
                               QLatin1String(ChangeLog::kPushable))
                         .toLongLong();
    } catch (const Error &) {
        // The counts only inform the question.
    }
    // "Sauvegarde 17 déc. 2024 04:00 : 120 animaux, 3 modifications non envoyées"
    const auto line = [&](const char *key, qint64 animals, qint64 pending, const QString &when) -> QString {
        // The current-state line passes an empty when, so it carries no date between the label and
        // the colon.
        return m_tr(key) + (when.isEmpty() ? QString() : QLatin1Char(' ') + when) + QStringLiteral(" : ") +
               locale.toString(animals) + QLatin1Char(' ') + m_tr("settingsscreen_backup_animals").toLower() +
               QStringLiteral(", ") + locale.toString(pending) + QLatin1Char(' ') +
               m_tr("settingsscreen_backup_pending").toLower();
    };
    const QString when = locale.toString(chosen.takenAt.toTimeZone(m_ctx.clock.timeZone()),
                                         QStringLiteral("dd MMM yyyy HH:mm"));
    const QString text = m_tr("settingsscreen_backup_confirm_text") + QStringLiteral("\n\n") +
                         line("settingsscreen_backup_from", chosen.animals, chosen.pendingChanges, when) +
                         QLatin1Char('\n') +
                         line("settingsscreen_backup_current", animalsNow, pendingNow, {});
    // Nothing is changed if the user declines.
    if (!confirm(this, m_tr("settingsscreen_backup_confirm_title"), text,
                 m_tr("settingsscreen_backup_restore"), m_tr("action_cancel")))
        return;
    // Restore stays disabled while the worker runs; the reload in the completion brings it back
    // through show().
    m_restore->setEnabled(false);
    // The local storage stays the window's: only the database and the farm boundary go back.
    const BackupSources live{m_ctx.paths.database(), {m_ctx.paths.ruvanaStore()}};
    m_async.run(
        this,
        [file = chosen.file, live, folder = folder(), &clock = m_ctx.clock] {
            return backup::restore(file, live, folder, clock);
        },
        [this](const Result<QString> &outcome) {
            // On failure the list is read again but restored() is not emitted, so the screens keep
            // the current database.
            if (!outcome.ok()) {
                setStatus(m_tr("settingsscreen_backup_error") + QLatin1Char(' ') + outcome.error().message(),
                          true);
                reload();
                return;
            }
            setStatus(m_tr("settingsscreen_backup_restored"), false);
            // refreshPendingCount runs before restored() is emitted.
            refreshPendingCount(m_ctx);
            reload();
            Q_EMIT restored();
        });
}

void BackupPanel::exportAll()
{
    // The suggested name is "hestal_", today's ISO date (yyyy-MM-dd), then ".zip".
    const QString suggested =
        QStringLiteral("hestal_") + m_ctx.clock.today().toString(Qt::ISODate) + QStringLiteral(".zip");
    const QString path = askSavePath(this, m_tr("settingsscreen_export_all"), suggested);
    // An empty path returns without exporting, and the button stays enabled.
    if (path.isEmpty())
        return;
    m_export->setEnabled(false);
    m_async.run(
        this,
        [database = m_ctx.paths.database(),
         files = QStringList{m_ctx.paths.localStorage(), m_ctx.paths.ruvanaStore()},
         path] { return fullexport::write(database, files, path); },
        [this](const Result<FullExportSummary> &written) {
            m_export->setEnabled(true);
            // On success the status ends with the path of the written file.
            if (written.ok())
                setStatus(m_tr("settingsscreen_export_done") + QLatin1Char(' ') + written.value().file,
                          false);
            else
                setStatus(m_tr("settingsscreen_backup_error") + QLatin1Char(' ') + written.error().message(),
                          true);
        });
}

} // namespace hestal::ui

/*
 * Assembles the milk screen: a top bar with the pending-sync tag and add button, a tab strip over
 * three stacked pages (entry board, history, analytics), and the handlers for editing, deleting,
 * exporting and reloading. reload() reads the board off the GUI thread and marks the other two
 * tabs stale; showTab reads a stale tab only when it is shown. The board and analytics reads carry
 * sequence numbers, so an answer from an older read is dropped. Every successful write goes
 * through afterWrite, which reloads and updates the pending count.
 */
#include "ui/milk/MilkScreen.h"

#include "core/db/RecordExports.h"
#include "core/state/AppState.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/CsvExport.h"
#include "ui/kit/Label.h"
#include "ui/kit/ScrollPage.h"
#include "ui/kit/TabStrip.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/kit/WorkerStore.h"
#include "ui/milk/MilkAnalytics.h"
#include "ui/milk/MilkBoard.h"
#include "ui/milk/MilkBoardModel.h"
#include "ui/milk/MilkEditor.h"
#include "ui/milk/MilkHistory.h"
#include "ui/shell/UiContext.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// One delay serves both the board's and the history's search box.
constexpr int kSearchDebounceMs = 250;
} // namespace

MilkScreen::MilkScreen(UiContext &ctx, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this))
{
    setObjectName(QStringLiteral("milkScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new TopBar(*m_tr, QStringLiteral("milk"), "milk_title", {}, this);
    m_pending = makeLabel(top, QStringLiteral("milkPending"), QStringLiteral("tag"));
    m_pending->setProperty("tone", QStringLiteral("pending"));
    top->trailing()->addWidget(m_pending);
    auto *add = new QPushButton(top);
    add->setObjectName(QStringLiteral("milkAdd"));
    add->setProperty("primary", true);
    m_tr->text(add, "milk_add");
    // A new yield with no preset animal, so the editor picks the first animal of the herd.
    connect(add, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    top->trailing()->addWidget(add);
    layout->addWidget(top);

    const ScrollPage page = addScrollPage(layout, this);
    m_tabs = new TabStrip(QStringLiteral("milkTabs"), page.body);
    m_tr->text(m_tabs->addTab(QStringLiteral("entry")), "milk_tab_entry");
    m_tr->text(m_tabs->addTab(QStringLiteral("history")), "milk_tab_history");
    m_tr->text(m_tabs->addTab(QStringLiteral("analytics")), "milk_tab_analytics");
    page.column->addWidget(m_tabs);
    m_pages = new QStackedWidget(page.body);
    m_pages->setObjectName(QStringLiteral("milkPages"));
    m_board = new MilkBoard(*m_tr, kSearchDebounceMs, m_pages);
    m_history = new MilkHistory(ctx.store, *m_tr, kSearchDebounceMs, m_pages);
    m_analytics = new MilkAnalytics(*m_tr, m_pages);
    // Pages are switched by widget in showTab, not by index, so this order only sets the stack
    // order.
    m_pages->addWidget(m_board);
    m_pages->addWidget(m_history);
    m_pages->addWidget(m_analytics);
    page.column->addWidget(m_pages, 1);

    connect(m_tabs, &TabStrip::currentChanged, this, &MilkScreen::showTab);
    // A card's button presets its cow in the editor.
    connect(m_board, &MilkBoard::enterRequested, this,
            [this](const QString &animalId) { openEditor(std::nullopt, animalId); });
    connect(m_history, &MilkHistory::addRequested, this, [this] { openEditor(std::nullopt); });
    connect(m_history, &MilkHistory::editRequested, this, [this](const Row &r) { openEditor(r); });
    connect(m_history, &MilkHistory::deleteRequested, this, &MilkScreen::removeRecord);
    connect(m_history, &MilkHistory::exportRequested, this, &MilkScreen::exportCsv);
    connect(&ctx.state, &AppState::pendingSyncCountChanged, this, &MilkScreen::refreshPending);
    m_tr->bind(this, [this] { refreshPending(); });
    m_tabs->setCurrent(QStringLiteral("entry"));
    // The entry tab is set before reload(), so the showTab call at the end of reload() lands on
    // the board.
    reload();
}

void MilkScreen::showTab(const QString &key)
{
    if (key == QLatin1String("history")) {
        m_pages->setCurrentWidget(m_history);
        // std::exchange both tests and clears the flag, so a tab reads once per stale mark; coming
        // back to it without a write does not read again.
        if (std::exchange(m_historyStale, false))
            m_history->reload();
    } else if (key == QLatin1String("analytics")) {
        m_pages->setCurrentWidget(m_analytics);
        if (std::exchange(m_analyticsStale, false))
            refreshAnalytics();
    } else {
        m_pages->setCurrentWidget(m_board);
    }
}

void MilkScreen::reload()
{
    // The cows are read off the GUI thread, on a connection of their own: the screen paints its
    // grey cards at once, even on a herd of thousands.
    const QDateTime now = m_ctx.clock.now().toTimeZone(m_ctx.clock.timeZone());
    const QString database = m_ctx.store.db().path();
    const Clock &clock = m_ctx.clock;
    const int read = ++m_boardRead;
    m_board->showLoading();
    m_async.run(
        this,
        [database, &clock, now]() -> Rows {
            return readOwnStore(database, clock,
                                [&](RecordStore &store) { return MilkBoardModel::read(store, now); });
        },
        [this, read, now](const Result<Rows> &rows) {
            // An answer whose sequence number was overtaken by a later reload is dropped; failures
            // are passed to the board inside the Result.
            if (read == m_boardRead)
                m_board->showRows(rows, now);
        });
    // The other tabs read when they are shown.
    m_historyStale = m_analyticsStale = true;
    // If history or analytics is the current tab, it reads again at once; otherwise it waits until
    // it is shown.
    showTab(m_tabs->current());
}

bool MilkScreen::isLoading() const
{
    return m_board->isLoading();
}

void MilkScreen::refreshAnalytics()
{
    // The figures run over every yield: they are read off the GUI thread, on a connection of their
    // own, and the tab shows grey cards until they arrive.
    const QDate today = m_ctx.clock.today();
    const QString database = m_ctx.store.db().path();
    const Clock &clock = m_ctx.clock;
    const int read = ++m_analyticsRead;
    m_analytics->showLoading();
    m_async.run(
        this,
        [database, &clock, today]() -> MilkStats {
            return readOwnStore(database, clock, [&](RecordStore &store) {
                // The stats window runs from six days before today up to today, as ISO date
                // strings.
                return store.milk.stats(today.addDays(-6).toString(Qt::ISODate), today.toString(Qt::ISODate));
            });
        },
        [this, read, today](const Result<MilkStats> &stats) {
            if (read != m_analyticsRead)
                return;
            if (!stats.ok())
                qWarning().noquote() << "Milk figures could not be read:" << stats.error().message();
            // A failed read shows empty figures instead of leaving the grey cards up.
            m_analytics->show(stats.ok() ? stats.value() : MilkStats{}, today);
        });
}

void MilkScreen::refreshPending()
{
    const int pending = m_ctx.state.pendingSyncCount();
    m_pending->setVisible(pending > 0);
    // The text is updated even while the tag is hidden, so it is already correct when the tag
    // reappears.
    m_pending->setText(QStringLiteral("%1 %2").arg(pending).arg((*m_tr)("sync_wait_badge")));
}

void MilkScreen::openEditor(const std::optional<Row> &record, const QString &animalId)
{
    // Only a saved form reloads; a cancelled form changes nothing.
    if (editMilkYield(this, m_ctx, *m_tr, record, animalId))
        afterWrite();
}

void MilkScreen::removeRecord(const Row &record)
{
    // Nothing is deleted unless the user confirms.
    if (!confirm(this, (*m_tr)("milk_delete_confirm"), {}, (*m_tr)("action_delete"), (*m_tr)("btn_cancel")))
        return;
    try {
        m_ctx.store.milk.remove(record.value(QLatin1String("id")).toString());
    } catch (const Error &e) {
        // The yield stays shown: nothing was deleted.
        qWarning().noquote() << "Milk yield could not be deleted:" << e.message();
        return;
    }
    afterWrite();
}

void MilkScreen::afterWrite()
{
    reload();
    // The change waits in the change log: the pending count follows.
    refreshPendingCount(m_ctx);
}

void MilkScreen::exportCsv()
{
    // A second click while an export runs is ignored.
    if (m_history->isExporting())
        return;
    const MilkListOptions filter = m_history->filter();
    // This export is built on the GUI thread only to get its format for the suggested file name;
    // the worker builds its own export on its own store.
    const CsvFormat format = milkExport(m_ctx.store, filter).format;
    const QString path =
        askSavePath(this, (*m_tr)("milk_export_csv"), CsvExport::fileName(format, m_ctx.clock));
    // An empty path ends the export here, before the button is marked busy.
    if (path.isEmpty())
        return;
    m_history->setExporting(true);
    // The export reads on a connection of its own: the window's stays with the GUI thread.
    const QString database = m_ctx.store.db().path();
    const Clock &clock = m_ctx.clock;
    m_async.run(
        this,
        [database, &clock, filter, path]() -> Result<qint64> {
            // The filter and path are copied into the worker, so changing the filter during the
            // export does not alter the file.
            return readOwnStore(database, clock, [&](RecordStore &store) {
                return writeExport(milkExport(store, filter), path);
            });
        },
        [this](const Result<qint64> &written) {
            // The busy state is cleared for both outcomes before the result is signalled.
            m_history->setExporting(false);
            if (!written.ok()) {
                qWarning().noquote() << "Milk export failed:" << written.error().message();
                // -1 with the message marks a failure; on success the value writeExport returned
                // is passed on with an empty message.
                Q_EMIT exportFinished(-1, written.error().message());
                return;
            }
            Q_EMIT exportFinished(written.value(), {});
        });
}

} // namespace hestal::ui

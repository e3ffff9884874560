/*
 * Runs the inseminations screen: a top bar with a pending-sync badge and an add button, four
 * figure cards, search and status filters, and a stack that switches between placeholders, an
 * empty state and a paged table. reload first reads the stats and the filtered count into m_stats
 * and m_shown, then lets the model fetch pages through the PageRead lambda, which numbers rows
 * from m_shown. The model's count is that same m_shown. The first reload is queued by the first
 * showEvent, and every write through the add, diagnosis or delete paths ends in afterWrite.
 * refreshTexts redraws the badge, figures, counts and empty-state texts from the stored values.
 */
#include "ui/inseminations/InseminationsScreen.h"

#include "core/state/AppState.h"
#include "core/util/Clock.h"
#include "ui/inseminations/InseminationColumns.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/FilterSelect.h"
#include "ui/kit/Label.h"
#include "ui/kit/Placeholder.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/reproduction/DiagnosisDialog.h"
#include "ui/reproduction/InseminationRules.h"
#include "ui/reproduction/NewInseminationDialog.h"
#include "ui/shell/UiContext.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace hestal::ui {

namespace {
// The first page holds as many inseminations as the list always showed; more follow on scroll.
constexpr int kPageSize = 300;
// The search reloads only after its text has been still for this many milliseconds.
constexpr int kSearchDebounceMs = 300;
const QString kDash = QStringLiteral("\u2014");
} // namespace

InseminationsScreen::InseminationsScreen(UiContext &ctx, QWidget *parent) : Screen(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("inseminationsScreen"));
    m_tr = new Tr(ctx.lang, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new TopBar(*m_tr, QStringLiteral("syringe"), "insem_page_title", {}, this);
    m_pendingBadge = makeLabel(top, QStringLiteral("insemPendingBadge"), QStringLiteral("countBadge"));
    auto *add = new QPushButton(top);
    add->setObjectName(QStringLiteral("insemAddButton"));
    add->setProperty("primary", true);
    m_tr->text(add, "insem_add");
    connect(add, &QPushButton::clicked, this, &InseminationsScreen::openNewDialog);
    top->trailing()->addWidget(m_pendingBadge);
    top->trailing()->addWidget(add);
    layout->addWidget(top);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 12, 24, 16);
    column->setSpacing(12);
    m_subtitle = makeLabel(body, QStringLiteral("insemSubtitle"), QStringLiteral("muted"));
    m_subtitle->setText(QStringLiteral("…"));
    column->addWidget(m_subtitle);
    buildFigures(column);
    buildFilters(body, column);
    buildList(body, column);
    layout->addWidget(body, 1);

    // The badge follows the sync count even when nothing on this screen changed.
    connect(&ctx.state, &AppState::pendingSyncCountChanged, this, &InseminationsScreen::refreshTexts);
    m_tr->bind(this, [this] { refreshTexts(); });
}

void InseminationsScreen::buildFigures(QVBoxLayout *into)
{
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    // Each card takes the next column: grid->count() before the add is its column index, so the
    // four cards land in columns 0 to 3, each with stretch 1.
    const auto figure = [&](const QString &name, const char *label, const char *sub, Tone tone) {
        auto *card = new FigureCard(name, QString(), this);
        m_tr->text(card->label(), label);
        m_tr->text(card->subText(), sub);
        card->setTone(tone);
        // Cards show kDash until the first reload gives them numbers.
        card->setValue(kDash);
        grid->addWidget(card, 0, grid->count());
        grid->setColumnStretch(grid->count() - 1, 1);
        return card;
    };
    m_total = figure(QStringLiteral("figureTotal"), "insem_stat_total", "insem_stat_total_sub", Tone::Blue);
    m_success =
        figure(QStringLiteral("figureSuccess"), "insem_stat_success", "insem_stat_success_sub", Tone::Green);
    m_pending =
        figure(QStringLiteral("figurePending"), "insem_stat_pending", "insem_stat_pending_sub", Tone::Gold);
    m_rate = figure(QStringLiteral("figureRate"), "insem_stat_rate", "insem_stat_rate_sub", Tone::Green);
    into->addLayout(grid);
}

void InseminationsScreen::buildFilters(QWidget *body, QVBoxLayout *into)
{
    auto *row = new QHBoxLayout;
    m_search = new SearchBox(kSearchDebounceMs, body);
    m_search->setObjectName(QStringLiteral("insemSearch"));
    m_tr->placeholder(m_search, "insem_search");
    m_status = new FilterSelect(body);
    m_status->setObjectName(QStringLiteral("insemStatusFilter"));
    m_status->setMinimumWidth(165);
    m_status->setTranslatedOptions(
        *m_tr, QStringLiteral("insem_all_statuses"),
        {{QString::fromUtf8(kPendingStatus), QStringLiteral("insem_status_pending")},
         {QString::fromUtf8(kSuccessStatus), QStringLiteral("insem_status_success")},
         {QString::fromUtf8(kFailedStatus), QStringLiteral("insem_status_failed")}});
    m_reset = new QPushButton(body);
    m_reset->setObjectName(QStringLiteral("insemReset"));
    m_reset->setProperty("link", true);
    m_tr->text(m_reset, "insem_reset", QStringLiteral("✕ "));
    m_resultCount = makeLabel(body, QStringLiteral("insemResultCount"), QStringLiteral("muted"));
    row->addWidget(m_search, 1);
    row->addWidget(m_status);
    row->addWidget(m_reset);
    row->addStretch(0);
    row->addWidget(m_resultCount);
    into->addLayout(row);
    connect(m_search, &SearchBox::debouncedTextChanged, this, &InseminationsScreen::reload);
    // The raw text change updates the reset link at once, while reloading waits for the debounced
    // signal.
    connect(m_search, &QLineEdit::textChanged, this, &InseminationsScreen::refreshTexts);
    connect(m_status, &FilterSelect::valueChanged, this, &InseminationsScreen::reload);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        {
            // Both signals are blocked while the filters are cleared, so the reset causes a single
            // reload. The blockers end with the inner scope, before reload runs.
            const QSignalBlocker blockSearch(m_search);
            const QSignalBlocker blockStatus(m_status);
            m_search->clearNow();
            m_status->setValue({});
        }
        reload();
    });
}

void InseminationsScreen::buildList(QWidget *body, QVBoxLayout *into)
{
    m_stack = new QStackedWidget(body);
    m_stack->setObjectName(QStringLiteral("insemStack"));
    m_loading = Placeholder::cards(5, QStringLiteral("insemLoading"), m_stack);
    m_empty =
        new EmptyState(QStringLiteral("insemEmpty"), QStringLiteral(":/images/empty/records.svg"), m_stack);
    connect(m_empty, &EmptyState::actionClicked, this, &InseminationsScreen::openNewDialog);

    RecordStore &store = m_ctx.store;
    // Called by the model for each page with the current filters and the model's limit and offset.
    // A store error is returned as the Result's error instead of being thrown on.
    const PageRead read = [this, &store](const PageRequest &page) -> Result<Rows> {
        InseminationListOptions o = filters();
        o.limit = page.limit;
        o.offset = page.offset;
        try {
            // With m_shown 10, row 0 of the first page gets 10 and row 9 gets 1; a row at offset
            // 300 gets m_shown − 300.
            Rows rows = store.inseminations.list(o);
            // Numbered from the oldest shown: the count of shown rows minus the position.
            for (int i = 0; i < rows.size(); ++i)
                rows[i].insert(QLatin1String(kNumberField), m_shown - (page.offset + i));
            return rows;
        } catch (const Error &e) {
            return e;
        }
    };
    // The model's row count is m_shown, so reload has to set m_shown before m_model->reload.
    const CountRead count = [this]() -> Result<qint64> { return m_shown; };
    m_model = new RecordTableModel(inseminationColumns(*m_tr, m_ctx.clock), read, count, this);
    m_model->setTranslator(m_tr);
    m_model->setPageSize(kPageSize);
    // reload clears this flag and checks it after m_model->reload(), so a failure reported during
    // that call switches the screen to the empty state.
    connect(m_model, &RecordTableModel::readFailed, this, [this](const Error &e) {
        m_readFailed = true;
        qWarning().noquote() << "inseminations: reading failed:" << e.message();
    });
    m_table = new RecordTableView(m_stack);
    m_table->setObjectName(QStringLiteral("insemTable"));
    m_table->setRecordModel(m_model);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column fits its contents, and the animal column takes the remaining width.
    m_table->horizontalHeader()->setSectionResizeMode(AnimalColumn, QHeaderView::Stretch);
    connect(m_table, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // openDiagnosis ignores rows that no longer await a diagnosis, even when the cell is
        // clicked.
        if (index.column() == ResultColumn)
            openDiagnosis(m_model->rowAt(index.row()));
    });
    connect(m_table, &RecordTableView::actionTriggered, this, [this](const QString &key, int row) {
        if (key == QLatin1String("delete"))
            deleteInsemination(m_model->rowAt(row));
    });
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_table);
    m_stack->setCurrentWidget(m_loading);
    into->addWidget(m_stack, 1);
}

InseminationListOptions InseminationsScreen::filters() const
{
    InseminationListOptions o;
    // The debounced text is used, so a search still being typed affects neither the count nor the
    // pages. The read lambda replaces limit with the page's own.
    o.search = m_search->debouncedText().trimmed();
    o.status = m_status->value();
    o.limit = kPageSize;
    return o;
}

void InseminationsScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // The first frame goes out with the placeholders; the read follows at once.
    if (!m_loadScheduled) {
        m_loadScheduled = true;
        QTimer::singleShot(0, this, &InseminationsScreen::reload);
    }
}

void InseminationsScreen::reload()
{
    m_readFailed = false;
    try {
        m_stats = m_ctx.store.inseminations.stats();
        // The stats and count are read first, because both the model's count and the row numbers
        // use m_shown.
        m_shown = m_ctx.store.inseminations.count(filters());
    } catch (const Error &e) {
        qWarning().noquote() << "inseminations: counting failed:" << e.message();
        m_readFailed = true;
    }
    if (!m_readFailed)
        m_model->reload();
    if (m_readFailed) {
        // A failed read shows an empty list, not the rows of an older answer.
        m_stats = {};
        m_shown = 0;
        m_stack->setCurrentWidget(m_empty);
    } else {
        // The table is shown only when the model has rows; otherwise the empty state is shown.
        m_stack->setCurrentWidget(m_model->rowCount() > 0 ? static_cast<QWidget *>(m_table) : m_empty);
    }
    // m_loaded is set even after a failure, so refreshTexts then shows the zeroed figures.
    m_loaded = true;
    refreshTexts();
    Q_EMIT loaded();
}

void InseminationsScreen::refreshTexts()
{
    const Tr &tr = *m_tr;
    const int pending = m_ctx.state.pendingSyncCount();
    m_pendingBadge->setText(QStringLiteral("%1 %2").arg(pending).arg(tr("insem_stat_pending")));
    m_pendingBadge->setVisible(pending > 0);
    // The reset link follows the typed text immediately, while the empty-state message below
    // follows the debounced filter the read used.
    const bool filtered = !m_search->text().trimmed().isEmpty() || !m_status->value().isEmpty();
    m_reset->setVisible(filtered);
    // Before the first reload only the badge and the reset link are updated, so the figures keep
    // their dashes.
    if (!m_loaded)
        return;
    const qint64 total = m_stats.total;
    m_subtitle->setText(
        QStringLiteral("%1 %2").arg(total).arg(tr(total == 1 ? "insem_records_one" : "insem_records_many")));
    m_total->setValue(QString::number(total));
    m_success->setValue(QString::number(m_stats.success));
    m_pending->setValue(QString::number(m_stats.pending()));
    // The rate is rounded to a whole percent: 7 successes out of 12 → 58.33 → 58%, which gets the
    // red tone because it is under 60. An empty total gives 0%.
    const qint64 rate = total == 0 ? 0 : qint64(std::lround(double(m_stats.success) / double(total) * 100.0));
    m_rate->setValue(QStringLiteral("%1%").arg(rate));
    m_rate->setTone(rate >= 60 ? Tone::Green : Tone::Red);
    m_resultCount->setText(QStringLiteral("%1 %2").arg(m_shown).arg(
        tr(m_shown == 1 ? "insem_results_one" : "insem_results_many")));
    m_empty->heading()->setText(tr("insem_none_title"));
    const bool filterSet = !filters().search.isEmpty() || !filters().status.isEmpty();
    m_empty->text()->setText(tr(filterSet ? "insem_none_filter" : "insem_none_start"));
    m_empty->action()->setText(tr("insem_add"));
    m_empty->action()->setVisible(!filterSet);
}

void InseminationsScreen::openNewDialog()
{
    // The dialog is created once and kept. Later opens reload its animal list instead of building
    // a new dialog.
    if (!m_newDialog)
        m_newDialog = new NewInseminationDialog(m_ctx.store, m_ctx.clock, *m_tr, this);
    else
        m_newDialog->reloadAnimals();
    if (m_newDialog->run() == QDialog::Accepted)
        afterWrite();
}

void InseminationsScreen::openDiagnosis(const Row &insemination)
{
    if (!awaitsDiagnosis(insemination.value(QLatin1String("status"))))
        return;
    DiagnosisDialog dialog(m_ctx.store, *m_tr, insemination, this);
    if (dialog.run() == QDialog::Accepted)
        afterWrite();
}

void InseminationsScreen::deleteInsemination(const Row &insemination)
{
    // Nothing is removed unless the user confirms.
    if (!confirm(this, (*m_tr)("insem_delete_title"), (*m_tr)("insem_delete_confirm"),
                 (*m_tr)("insem_delete_title"), (*m_tr)("btn_cancel")))
        return;
    try {
        m_ctx.store.inseminations.remove(insemination.value(QLatin1String("id")).toString());
    } catch (const Error &e) {
        // A failed delete is only logged. afterWrite still runs, so the list shows what the store
        // now holds.
        qWarning().noquote() << "inseminations: delete failed:" << e.message();
    }
    afterWrite();
}

void InseminationsScreen::afterWrite()
{
    reload();
    // The pending count is refreshed after the list, since a write can add work waiting to be
    // synced.
    refreshPendingCount(m_ctx);
}

} // namespace hestal::ui

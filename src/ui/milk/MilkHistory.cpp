/*
 * Builds the history tab. A search box and session chips feed a MilkListOptions filter, and a
 * RecordTableModel pages yields through m_store.milk.list with that filter. A QStackedWidget
 * switches between the empty state (page 0) and the table (page 1). reload() clears the failure
 * flag, reloads the model, starts a count of all matching yields and refreshes. refresh() then
 * derives the count label, the visible page and the export button state from m_failed, m_matching,
 * the row count and m_exporting. Add, edit, delete and export are only re-emitted as signals for
 * the owning screen to handle.
 */
#include "ui/milk/MilkHistory.h"

#include "core/i18n/LanguageState.h"
#include "ui/kit/ButtonSpinner.h"
#include "ui/kit/ChoiceChips.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/Label.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/kit/WorkerStore.h"
#include "ui/milk/MilkRules.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
const QString kDash = QStringLiteral("—");

// Unlike the editor's helper, this one trims, so a notes or name value of only spaces counts as
// empty and shows a dash.
QString text(const Row &row, const char *column)
{
    const QJsonValue v = row.value(QLatin1String(column));
    return v.isNull() || v.isUndefined() ? QString() : v.toVariant().toString().trimmed();
}

// "all" comes first and stands for no session filter; filter() leaves sessionClass unset for it.
const char *const kSessions[][2] = {{"all", "milk_stage_all"},
                                    {"morning", "session_morning"},
                                    {"evening", "session_evening"},
                                    {"total", "session_total"}};
} // namespace

MilkHistory::MilkHistory(RecordStore &store, Tr &tr, int searchDebounceMs, QWidget *parent)
    : QWidget(parent), m_store(store), m_tr(tr)
{
    setObjectName(QStringLiteral("milkHistory"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto *h = new QHBoxLayout;
    h->setSpacing(12);
    m_search = new SearchBox(searchDebounceMs, this);
    m_search->setObjectName(QStringLiteral("milkHistorySearch"));
    m_search->setPlaceholderText(QStringLiteral("Rechercher…"));
    m_search->setMinimumWidth(200);
    h->addWidget(m_search, 1);
    m_export = new QPushButton(this);
    m_export->setObjectName(QStringLiteral("milkExport"));
    m_tr.text(m_export, "milk_export_csv");
    m_spinner = new ButtonSpinner(m_export);
    h->addWidget(m_export);
    v->addLayout(h);
    m_sessions = new ChoiceChips(QStringLiteral("milkSessionChips"), this);
    // Chips are keyed by the class string alone; their translated labels are set in the language
    // binding below.
    for (const auto &s : kSessions)
        m_sessions->addChip(QString::fromLatin1(s[0]));
    v->addWidget(m_sessions);

    m_pages = new QStackedWidget(this);
    auto *empty = new EmptyState(QStringLiteral("milkHistoryEmpty"),
                                 QStringLiteral(":/images/empty/records.svg"), m_pages);
    m_tr.text(empty->heading(), "milk_none");
    empty->text()->hide();
    m_tr.text(empty->action(), "milk_add_first");
    connect(empty, &EmptyState::actionClicked, this, &MilkHistory::addRequested);
    m_pages->addWidget(empty);

    m_table = new RecordTableView(m_pages);
    m_table->setObjectName(QStringLiteral("milkTable"));
    m_table->setMinimumHeight(320);
    auto animal = TableColumn::keyed("th_animal", [](const Row &r) {
        const QString name = text(r, "animal_name");
        return name.isEmpty() ? kDash : name;
    });
    animal.detail = [](const Row &r) { return text(r, "boucle_number"); };
    auto date = TableColumn::keyed("th_date", [this](const Row &r) {
        // Only the yyyy-MM-dd part is formatted, in the language current when the cell is painted.
        return DateFormats(m_tr.language().language()).shortDate(text(r, "date").left(10));
    });
    auto session = TableColumn::keyed("th_session", [this](const Row &r) {
        // The stored session goes through its class to the label key, so "matin" and "MORNING"
        // show the same badge.
        return m_tr(milk::sessionKey(milk::sessionClass(text(r, "session"))));
    });
    session.kind = CellKind::Badge;
    session.color = [](const Row &r) {
        return toneColor(milk::sessionTone(milk::sessionClass(text(r, "session"))), Theme::current());
    };
    auto quantity = TableColumn::keyed("th_quantity", [](const Row &r) {
        const QJsonValue q = r.value(QLatin1String("quantity"));
        // The value always shows one decimal: 18 shows as "18.0 L", and a null quantity shows the
        // dash.
        return q.isNull() || q.isUndefined() ? kDash : QStringLiteral("%1 L").arg(q.toDouble(), 0, 'f', 1);
    });
    auto notes = TableColumn::keyed("field_obs", [](const Row &r) {
        const QString n = text(r, "notes");
        return n.isEmpty() ? kDash : n;
    });
    notes.toolTip = [](const Row &r) { return text(r, "notes"); };
    auto sync = TableColumn::keyed("th_sync", [this](const Row &r) {
        // Any non-zero is_synced counts as synced; 0 or a missing value shows the pending label.
        return r.value(QLatin1String("is_synced")).toInt() != 0 ? QStringLiteral("✓")
                                                                : m_tr("status_pending");
    });
    sync.kind = CellKind::Badge;
    sync.color = [](const Row &r) {
        return toneColor(r.value(QLatin1String("is_synced")).toInt() != 0 ? Tone::Green : Tone::Gold,
                         Theme::current());
    };
    auto actions = TableColumn::buttons(
        QStringLiteral("Actions"),
        {{QStringLiteral("edit"), QStringLiteral("edit"), QStringLiteral("Modifier")},
         {QStringLiteral("delete"), QStringLiteral("trash"), QStringLiteral("Supprimer"), true}});
    // filter() is called again for each page, so every page reads with the search and chip current
    // at fetch time, at the offset and limit the model asks for.
    m_model = new RecordTableModel(
        {animal, date, session, quantity, notes, sync, actions},
        [this](const PageRequest &page) -> Result<Rows> {
            MilkListOptions o = filter();
            o.offset = page.offset;
            o.limit = page.limit;
            return m_store.milk.list(o);
        },
        // The count of every matching yield comes from countMatching(), off the GUI thread.
        {}, m_table);
    m_model->setTranslator(&m_tr);
    m_table->setRecordModel(m_model);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Section 4 is the notes column in the order given to the model; only it stretches, and the
    // rest fit their contents.
    m_table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    m_table->horizontalHeader()->setStretchLastSection(false);
    // After a failed read, refresh() shows the empty page and a count of 0 until the next reload
    // clears m_failed.
    connect(m_model, &RecordTableModel::readFailed, this, [this](const Error &e) {
        qWarning().noquote() << "Milk yields could not be read:" << e.message();
        m_failed = true;
        refresh();
    });
    // The row index is turned into its record by the model; the keys match the "edit" and "delete"
    // button keys above.
    connect(m_table, &RecordTableView::actionTriggered, this, [this](const QString &key, int row) {
        const Row record = m_model->rowAt(row);
        if (key == QLatin1String("edit"))
            Q_EMIT editRequested(record);
        else if (key == QLatin1String("delete"))
            Q_EMIT deleteRequested(record);
    });
    m_pages->addWidget(m_table);
    v->addWidget(m_pages, 1);
    m_count = makeLabel(this, QStringLiteral("milkHistoryCount"), QStringLiteral("muted"));
    v->addWidget(m_count);

    // A debounced search and a chip choice both lead to a full reload, so the count is redone as
    // well.
    auto refilter = [this] { reload(); };
    connect(m_search, &SearchBox::debouncedTextChanged, this, refilter);
    connect(m_sessions, &ChoiceChips::chosen, this, refilter);
    connect(m_export, &QPushButton::clicked, this, &MilkHistory::exportRequested);
    // The column lambdas translate at paint time, so a repaint of the viewport is enough to
    // relabel the cells.
    m_tr.bind(this, [this] {
        for (const auto &s : kSessions)
            m_sessions->setLabel(QString::fromLatin1(s[0]), m_tr(s[1]));
        refresh();
        m_table->viewport()->update();
    });
}

MilkListOptions MilkHistory::filter() const
{
    MilkListOptions o;
    // The debounced text is used, so a filter read during typing matches what the table shows.
    o.search = m_search->debouncedText().trimmed();
    if (m_sessions->current() != QLatin1String("all"))
        o.sessionClass = m_sessions->current();
    return o;
}

void MilkHistory::reload()
{
    // m_failed is cleared before the model reloads, so a failure reported during the reload sets
    // it afresh.
    m_failed = false;
    m_model->reload();
    // countMatching reads the model's state right after reload(), so it must come after it.
    countMatching();
    refresh();
}

void MilkHistory::countMatching()
{
    // A first page shorter than a page is the whole answer; else the yields are counted on a
    // connection of their own while the page shows, and the count follows.
    const int read = ++m_countRead;
    // With no further page, the loaded rows are the whole answer: for example 12 rows when a page
    // holds more gives 12, and no thread is started.
    if (!m_model->canFetchMore({})) {
        m_matching = m_model->rowCount();
        return;
    }
    // -1 makes refresh() leave the previous count on the label until this answer arrives.
    m_matching = -1;
    const QString database = m_store.db().path();
    const Clock &clock = m_store.clock();
    m_async.run(
        this,
        [database, &clock, filter = filter()]() -> qint64 {
            return readOwnStore(database, clock,
                                [&](RecordStore &store) { return store.milk.count(filter); });
        },
        [this, read](const Result<qint64> &count) {
            if (read != m_countRead)
                return;
            if (!count.ok())
                qWarning().noquote() << "Milk yields could not be counted:" << count.error().message();
            // A failed count falls back to the loaded row count rather than leaving -1.
            m_matching = count.ok() ? count.value() : m_model->rowCount();
            refresh();
        });
}

void MilkHistory::setExporting(bool busy)
{
    m_exporting = busy;
    if (busy)
        m_spinner->start();
    else
        m_spinner->stop();
    // refresh() disables the export button while busy, even when rows are shown.
    refresh();
}

void MilkHistory::refresh()
{
    // A failed read shows the empty history, not rows of an older read.
    const qint64 rows = m_failed ? 0 : m_model->rowCount();
    // Until the count arrives the label keeps the one before.
    if (m_failed || m_matching >= 0)
        m_count->setText(
            QStringLiteral("%1 %2").arg(m_failed ? 0 : m_matching).arg(m_tr("milk_pending_sub")));
    // Page 1 is the table and page 0 the empty state.
    m_pages->setCurrentIndex(rows > 0 ? 1 : 0);
    m_export->setEnabled(rows > 0 && !m_exporting);
}

} // namespace hestal::ui

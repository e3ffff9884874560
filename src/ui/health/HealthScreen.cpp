/*
 * Shows the health-event register: four figure cards and a per-type share bar over the whole
 * register, a search box and type chips that filter a paged table of events, and add, edit, delete
 * and CSV export. reload() starts a background read of the counters and then calls
 * reloadHistory(), which re-reads the table's first page and, when more pages exist, counts the
 * matching events in the background. Each background read carries a generation number, and a
 * result from an older read is dropped. Every write ends in afterWrite(), which reloads everything
 * and refreshes the pending-sync count.
 */
#include "ui/health/HealthScreen.h"

#include "core/db/RecordExports.h"
#include "core/i18n/LanguageState.h"
#include "core/state/AppState.h"
#include "core/util/DisplayFormat.h"
#include "core/util/Error.h"
#include "ui/health/HealthEditor.h"
#include "ui/health/HealthTypes.h"
#include "ui/kit/ButtonSpinner.h"
#include "ui/kit/Card.h"
#include "ui/kit/ChoiceChips.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/CsvExport.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Label.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/ScrollPage.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/ShareBar.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/kit/WorkerStore.h"
#include "ui/shell/Backend.h"
#include "ui/shell/UiContext.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

namespace hestal::ui {

namespace {
// Milliseconds the search box waits after typing before emitting debouncedTextChanged.
constexpr int kSearchDebounceMs = 250;
const QString kDash = QStringLiteral("—");

// Trims the value, so cells, ids and emptiness checks all ignore surrounding spaces; a null column
// gives an empty string.
QString text(const Row &row, const char *column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString().trimmed();
}
} // namespace

HealthScreen::HealthScreen(UiContext &ctx, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this))
{
    setObjectName(QStringLiteral("healthScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new TopBar(*m_tr, QStringLiteral("heart"), "health_title", {}, this);
    // The pending-sync tag; refreshPending() hides it while the count is zero.
    m_pending = makeLabel(top, QStringLiteral("healthPending"), QStringLiteral("tag"));
    m_pending->setProperty("tone", QStringLiteral("pending"));
    top->trailing()->addWidget(m_pending);
    auto *add = new QPushButton(top);
    add->setObjectName(QStringLiteral("healthAdd"));
    add->setProperty("primary", true);
    m_tr->text(add, "health_add");
    // std::nullopt opens the editor in add mode.
    connect(add, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    top->trailing()->addWidget(add);
    layout->addWidget(top);

    const ScrollPage page = addScrollPage(layout, this);
    page.column->addWidget(buildFigures());
    page.column->addWidget(buildShare());
    page.column->addWidget(buildFilters());
    // Stretch factor 1 gives the history card the height left over by the other three parts.
    page.column->addWidget(buildHistory(), 1);

    connect(&ctx.state, &AppState::pendingSyncCountChanged, this, &HealthScreen::refreshPending);
    // The callback reads m_types, m_model, m_historyCount and the figure cards, so it is bound
    // only after all build* calls have created them.
    m_tr->bind(this, [this, first = true]() mutable {
        refreshPending();
        refreshCounts();
        refreshHistory();
        for (const HealthType &t : healthTypes()) {
            const QString value = QString::fromLatin1(t.value);
            m_types->setLabel(value,
                              QString::fromUtf8(t.emoji) + QLatin1Char(' ') + (*m_tr)(healthTypeKey(value)));
        }
        m_types->setLabel(QStringLiteral("all"), (*m_tr)("health_filter_all"));
        // A language switch reads the rows again for their texts; reload() below reads them first.
        if (!std::exchange(first, false))
            reloadHistory();
    });
    // Reads the counters and the first page of the table.
    reload();
}

QWidget *HealthScreen::buildFigures()
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // Each card starts with an empty value; its label and subtext follow the language through
    // m_tr.
    auto figure = [&](const QString &name, const char *labelKey, const char *subKey, Tone tone) {
        auto *f = new FigureCard(name, QString(), row);
        m_tr->text(f->label(), labelKey);
        m_tr->text(f->subText(), subKey);
        f->setTone(tone);
        h->addWidget(f, 1);
        return f;
    };
    m_total = figure(QStringLiteral("healthFigureTotal"), "health_total", "health_total_sub", Tone::Teal);
    m_vaccinations = figure(QStringLiteral("healthFigureVaccinations"), "health_vaccinations",
                            "health_vaccinations_sub", Tone::Green);
    m_treatments = figure(QStringLiteral("healthFigureTreatments"), "health_treatments",
                          "health_treatments_sub", Tone::Blue);
    // Starts green; refreshCounts() turns it red while any event is unsynced.
    m_unsynced =
        figure(QStringLiteral("healthFigureUnsynced"), "health_unsynced", "health_unsynced_sub", Tone::Green);
    return row;
}

QWidget *HealthScreen::buildShare()
{
    auto *card = new Card(QStringLiteral("healthShareCard"), this);
    m_shareCard = card;
    // This title is a fixed French text and does not follow the language switch.
    card->title()->setText(QStringLiteral("Répartition par type"));
    m_share = new ShareBar(card);
    m_share->setObjectName(QStringLiteral("healthShareBar"));
    m_share->setBarHeight(8);
    card->body()->addWidget(m_share);
    auto *legend = new QHBoxLayout;
    legend->setSpacing(16);
    // Legend labels are appended in healthTypes() order, so m_legend[i] belongs to
    // healthTypes().at(i) in refreshCounts().
    for (const HealthType &t : healthTypes()) {
        auto *item = makeLabel(card, QStringLiteral("healthLegend_") + QString::fromLatin1(t.value),
                               QStringLiteral("muted"));
        legend->addWidget(item);
        m_legend << item;
    }
    legend->addStretch(1);
    card->body()->addLayout(legend);
    return card;
}

QWidget *HealthScreen::buildFilters()
{
    // The search and the export on one line, the type chips under them: both fit a narrow window.
    auto *row = new QWidget(this);
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *h = new QHBoxLayout;
    h->setSpacing(12);
    v->addLayout(h);
    m_search = new SearchBox(kSearchDebounceMs, row);
    m_search->setObjectName(QStringLiteral("healthSearch"));
    m_search->setPlaceholderText(QStringLiteral("Animal, vétérinaire, description…"));
    m_search->setMinimumWidth(220);
    h->addWidget(m_search, 1);
    m_export = new QPushButton(row);
    m_export->setObjectName(QStringLiteral("healthExport"));
    m_tr->text(m_export, "health_export_csv");
    m_exportSpinner = new ButtonSpinner(m_export);
    h->addWidget(m_export);
    m_types = new ChoiceChips(QStringLiteral("healthTypeChips"), row);
    // One "all" chip plus one per type; filter() treats "all" as no type filter and any other
    // chip's value as the type.
    m_types->setToggles(true);
    m_types->addChip(QStringLiteral("all"));
    for (const HealthType &t : healthTypes())
        m_types->addChip(QString::fromLatin1(t.value));
    v->addWidget(m_types);
    // Search and chip changes re-read only the table and its count; the figures cover the whole
    // register and do not depend on the filter.
    connect(m_search, &SearchBox::debouncedTextChanged, this, &HealthScreen::reloadHistory);
    connect(m_types, &ChoiceChips::chosen, this, &HealthScreen::reloadHistory);
    connect(m_export, &QPushButton::clicked, this, &HealthScreen::exportCsv);
    return row;
}

QWidget *HealthScreen::buildHistory()
{
    auto *card = new Card(QStringLiteral("healthHistoryCard"), this);
    m_tr->text(card->title(), "health_history");
    m_historyCount = makeLabel(card, QStringLiteral("healthHistoryCount"), QStringLiteral("muted"));
    card->body()->addWidget(m_historyCount);
    m_historyPages = new QStackedWidget(card);
    // The empty state is page 0 and the table page 1; refreshHistory() chooses between them by row
    // count.
    auto *empty = new EmptyState(QStringLiteral("healthEmpty"),
                                 QStringLiteral(":/images/No health records.svg"), m_historyPages);
    m_tr->text(empty->heading(), "health_none");
    empty->text()->hide();
    m_tr->text(empty->action(), "health_add");
    connect(empty, &EmptyState::actionClicked, this, [this] { openEditor(std::nullopt); });
    m_historyPages->addWidget(empty);

    m_table = new RecordTableView(m_historyPages);
    m_table->setObjectName(QStringLiteral("healthTable"));
    m_table->setMinimumHeight(320);
    // A blank animal name shows a dash; the tag appears as the cell's detail.
    auto animal = TableColumn::keyed("th_animal", [](const Row &r) {
        const QString name = text(r, "animal_name");
        return name.isEmpty() ? kDash : name;
    });
    animal.detail = [](const Row &r) { return text(r, "boucle_number"); };
    // A stored value is treated as known when healthTypeOf returns the type with that same value.
    // Any other value keeps the fallback type's emoji but shows its own text through
    // formatDisplayValue instead of a translation.
    auto type = TableColumn::keyed("th_type", [this](const Row &r) -> QString {
        const QString stored = text(r, "type");
        const HealthType &t = healthTypeOf(stored);
        const bool known = stored.isEmpty() || stored == QLatin1String(t.value);
        return QString::fromUtf8(t.emoji) + QLatin1Char(' ') +
               (known ? (*m_tr)(healthTypeKey(stored)) : formatDisplayValue(stored));
    });
    type.kind = CellKind::Badge;
    type.color = [](const Row &r) {
        const QString stored = text(r, "type");
        const HealthType &t = healthTypeOf(stored);
        const bool known = stored.isEmpty() || stored == QLatin1String(t.value);
        // Unknown types get the muted tone rather than the tone of the fallback type.
        return toneColor(known ? t.tone : Tone::Muted, Theme::current());
    };
    auto status = TableColumn::keyed("sante_status", [this](const Row &r) {
        // Statuses outside this list, the empty one included, are shown through formatDisplayValue
        // rather than translated.
        static const QStringList known = {QString(),
                                          QStringLiteral("draft"),
                                          QStringLiteral("pending_review"),
                                          QStringLiteral("diagnosed"),
                                          QStringLiteral("treated"),
                                          QStringLiteral("closed")};
        const QString s = text(r, "status");
        return known.contains(s) ? (*m_tr)(healthStatusKey(s)) : formatDisplayValue(s);
    });
    status.kind = CellKind::Badge;
    status.color = [](const Row &r) {
        return toneColor(healthStatusTone(text(r, "status")), Theme::current());
    };
    auto date = TableColumn::keyed("th_date", [this](const Row &r) {
        // The formatter is built for each cell with the current language, so after a language
        // switch the dates follow once the rows are re-read.
        return DateFormats(m_ctx.lang.language()).shortDate(text(r, "date"));
    });
    auto vet = TableColumn::keyed("th_vet", [](const Row &r) {
        const QString v = text(r, "vet_name");
        return v.isEmpty() ? kDash : v;
    });
    // Diagnosis, prescription and description on one line; the whole of it in the tooltip.
    auto describe = [this](const Row &r) {
        // Each part is added only when non-empty; a row with none of the three shows a dash in the
        // cell.
        QStringList lines;
        if (const QString d = text(r, "diagnosis"); !d.isEmpty())
            lines << QStringLiteral("🔍 %1: %2").arg((*m_tr)("sante_vet_diagnosis"), d);
        if (const QString p = text(r, "prescription"); !p.isEmpty())
            lines << QStringLiteral("💊 %1: %2").arg((*m_tr)("sante_prescription"), p);
        if (const QString d = text(r, "description"); !d.isEmpty())
            lines << d;
        return lines;
    };
    auto description = TableColumn::keyed("th_description", [describe](const Row &r) {
        const QStringList lines = describe(r);
        return lines.isEmpty() ? kDash : lines.join(QStringLiteral(" · "));
    });
    description.toolTip = [describe](const Row &r) { return describe(r).join(QLatin1Char('\n')); };
    auto sync = TableColumn::keyed("th_sync", [this](const Row &r) {
        // Any non-zero is_synced shows a check mark; zero or a missing value shows the translated
        // pending text.
        return r.value(QLatin1String("is_synced")).toInt() != 0 ? QStringLiteral("✓")
                                                                : (*m_tr)("status_pending");
    });
    sync.kind = CellKind::Badge;
    sync.color = [](const Row &r) {
        return toneColor(r.value(QLatin1String("is_synced")).toInt() != 0 ? Tone::Green : Tone::Gold,
                         Theme::current());
    };
    auto actions = TableColumn::buttons(
        QStringLiteral("Actions"),
        {{QStringLiteral("edit"), QStringLiteral("edit"), QStringLiteral("Modifier l'événement")},
         {QStringLiteral("delete"), QStringLiteral("trash"), QStringLiteral("Supprimer cet événement ?"),
          true}});
    // The model pulls pages through filter(), so each page uses the current search and chip; the
    // third argument is empty because the total is counted in reloadHistory().
    m_model = new RecordTableModel(
        {animal, type, status, date, vet, description, sync, actions},
        [this](const PageRequest &page) -> Result<Rows> {
            SanteListOptions o = filter();
            o.offset = page.offset;
            o.limit = page.limit;
            return m_ctx.store.sante.list(o);
        },
        // The count of every matching event comes from reloadHistory(), off the GUI thread.
        {}, m_table);
    m_model->setTranslator(m_tr);
    m_table->setRecordModel(m_model);
    // The columns fit each first page when it arrives; sized to their contents at every layout
    // pass, they measured every loaded cell again each time.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    // Index 5 is the description column's place in the column list above; reordering the columns
    // means changing both this check and the stretch above.
    connect(m_model, &QAbstractItemModel::modelReset, m_table, [this] {
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (c != 5)
                m_table->resizeColumnToContents(c);
    });
    // With the last section not stretched, the actions column keeps its size and the description
    // column takes the spare width.
    m_table->horizontalHeader()->setStretchLastSection(false);
    connect(m_model, &RecordTableModel::readFailed, this, [](const Error &e) {
        qWarning().noquote() << "Health events could not be read:" << e.message();
    });
    connect(m_table, &RecordTableView::actionTriggered, this, [this](const QString &key, int row) {
        // The clicked row index is turned back into its Row through the model before acting.
        const Row event = m_model->rowAt(row);
        if (key == QLatin1String("edit"))
            openEditor(event);
        else if (key == QLatin1String("delete"))
            removeEvent(event);
    });
    m_historyPages->addWidget(m_table);
    card->body()->addWidget(m_historyPages, 1);
    return card;
}

// Builds the filter from the widgets; the null checks cover any call made before buildFilters()
// has created them.
SanteListOptions HealthScreen::filter() const
{
    SanteListOptions o;
    o.text = m_search ? m_search->debouncedText().trimmed() : QString();
    if (m_types && m_types->current() != QLatin1String("all"))
        o.type = m_types->current();
    return o;
}

void HealthScreen::reload()
{
    // The counters run over the whole register: they are read off the GUI thread, on a connection
    // of their own, so the screen paints at once; the figures shown stay until the new ones come.
    const QString database = m_ctx.store.db().path();
    const Clock &clock = m_ctx.clock;
    // Each call takes a new generation number; only the result whose number is still current is
    // applied.
    const int read = ++m_countsRead;
    m_countsLoading = true;
    m_async.run(
        this,
        [database, &clock]() -> SanteCounts {
            // The worker opens its own store on the database path and reads only the counters.
            return readOwnStore(database, clock, [&](RecordStore &store) { return store.sante.counts(); });
        },
        [this, read](const Result<SanteCounts> &counts) {
            // For example, two reloads take numbers 1 and 2; if read 1 finishes after read 2 has
            // started, m_countsRead is 2 and read 1 is dropped.
            if (read != m_countsRead)
                return;
            m_countsLoading = false;
            m_countsKnown = true;
            if (!counts.ok())
                qWarning().noquote() << "Health counts could not be read:" << counts.error().message();
            // A failed read counts as known but zero, so the figures show 0 instead of staying
            // blank.
            m_counts = counts.ok() ? counts.value() : SanteCounts{};
            refreshCounts();
        });
    reloadHistory();
}

void HealthScreen::reloadHistory()
{
    // The row count and canFetchMore are checked right after this call, so this code expects the
    // first page to be loaded by then.
    m_model->reload();
    // A first page shorter than a page is the whole answer; else the events are counted on a
    // connection of their own while the page shows, and the count follows.
    const int read = ++m_matchingRead;
    // When no more pages exist, the loaded rows are the full answer: a filter matching 12 events
    // that all fit in the first page sets m_matching to 12 without any count query.
    if (!m_model->canFetchMore({})) {
        m_matching = m_model->rowCount();
    } else {
        // -1 marks the count as unknown, so refreshHistory() leaves the previous label in place.
        m_matching = -1;
        const QString database = m_ctx.store.db().path();
        const Clock &clock = m_ctx.clock;
        m_async.run(
            this,
            [database, &clock, filter = filter()]() -> qint64 {
                return readOwnStore(database, clock,
                                    [&](RecordStore &store) { return store.sante.count(filter); });
            },
            [this, read](const Result<qint64> &count) {
                if (read != m_matchingRead)
                    return;
                if (!count.ok())
                    qWarning().noquote() << "Health events could not be counted:" << count.error().message();
                // If counting fails, the number of rows loaded so far is shown in its place.
                m_matching = count.ok() ? count.value() : m_model->rowCount();
                refreshHistory();
            });
    }
    // Runs at once, so the page choice and the export button follow the new first page without
    // waiting for the count.
    refreshHistory();
}

void HealthScreen::refreshCounts()
{
    // Does nothing until the figure cards exist.
    if (!m_total)
        return;
    // Before the first counts arrive the figures stay blank and the share hidden.
    if (!m_countsKnown) {
        for (FigureCard *f : {m_total, m_vaccinations, m_treatments, m_unsynced})
            f->setValue(QString());
        m_shareCard->setVisible(false);
        return;
    }
    m_total->setValue(QString::number(m_counts.total));
    // Looks up the stored type values; a type with no events is absent from byType and reads as 0.
    m_vaccinations->setValue(QString::number(m_counts.byType.value(QStringLiteral("VACCINATION"))));
    m_treatments->setValue(QString::number(m_counts.byType.value(QStringLiteral("TREATMENT"))));
    m_unsynced->setValue(QString::number(m_counts.unsynced));
    m_unsynced->setTone(m_counts.unsynced > 0 ? Tone::Red : Tone::Green);
    // The share of each type of the table; events of another type have no part.
    QList<ShareBar::Part> parts;
    // One part per listed type, in the same order as the legend labels; a type with 0 events keeps
    // its part but hides its legend label.
    for (int i = 0; i < healthTypes().size(); ++i) {
        const HealthType &t = healthTypes().at(i);
        const QString value = QString::fromLatin1(t.value);
        const int n = m_counts.byType.value(value);
        // The part's text uses the raw stored value and its count, for example "VACCINATION: 3".
        parts.append({double(n), t.colour, QStringLiteral("%1: %2").arg(value).arg(n)});
        m_legend[i]->setVisible(n > 0);
        m_legend[i]->setText(
            QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(t.emoji), (*m_tr)(healthTypeKey(value))).arg(n));
    }
    m_share->setParts(parts);
    // Hidden when the register is empty; events of unlisted types add to the total but have no
    // part in the bar.
    m_shareCard->setVisible(m_counts.total > 0);
}

void HealthScreen::refreshHistory()
{
    if (!m_model)
        return;
    // Until the count arrives the label keeps the one before.
    if (m_matching >= 0) {
        // The label uses a fixed French text and is hidden when nothing matches.
        m_historyCount->setText(QStringLiteral("%1 événements").arg(m_matching));
        m_historyCount->setVisible(m_matching > 0);
    }
    const bool rows = m_model->rowCount() > 0;
    m_historyPages->setCurrentIndex(rows ? 1 : 0);
    // Export needs at least one row and no export already running.
    m_export->setEnabled(rows && !m_exporting);
}

void HealthScreen::refreshPending()
{
    const int pending = m_ctx.state.pendingSyncCount();
    m_pending->setVisible(pending > 0);
    // The text is set even while the tag is hidden, so it is already correct when the tag next
    // appears.
    m_pending->setText(QStringLiteral("%1 %2").arg(pending).arg((*m_tr)("sync_wait_badge")));
}

void HealthScreen::openEditor(const std::optional<Row> &event)
{
    // Everything is reloaded only when the editor reports a save; a cancelled form changes
    // nothing.
    if (editHealthEvent(this, m_ctx, *m_tr, event))
        afterWrite();
}

void HealthScreen::removeEvent(const Row &event)
{
    // Declining the confirmation leaves the event and the screen unchanged.
    if (!confirm(this, (*m_tr)("health_delete_confirm"), {}, (*m_tr)("action_delete"), (*m_tr)("btn_cancel")))
        return;
    try {
        // The id comes from the trimmed text of the row's id column.
        m_ctx.store.sante.remove(text(event, "id"));
    } catch (const Error &e) {
        // The event stays shown: nothing was deleted.
        qWarning().noquote() << "Health event could not be deleted:" << e.message();
        return;
    }
    afterWrite();
}

void HealthScreen::afterWrite()
{
    reload();
    // The change waits in the change log: the pending count follows.
    refreshPendingCount(m_ctx);
}

void HealthScreen::exportCsv()
{
    // Ignores clicks while an export is running.
    if (m_exporting)
        return;
    const SanteListOptions events = filter();
    // The export built on the screen's store is used only for its format, which gives the
    // suggested file name; the worker builds the export again on its own store.
    const CsvFormat format = santeExport(m_ctx.store, events).format;
    const QString path =
        askSavePath(this, (*m_tr)("health_export_csv"), CsvExport::fileName(format, m_ctx.clock));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    setExporting(true);
    // The export reads on a connection of its own: the window's stays with the GUI thread.
    const QString database = m_ctx.store.db().path();
    const Clock &clock = m_ctx.clock;
    m_async.run(
        this,
        [database, &clock, events, path]() -> Result<qint64> {
            return readOwnStore(database, clock, [&](RecordStore &store) {
                return writeExport(santeExport(store, events), path);
            });
        },
        [this](const Result<qint64> &written) {
            // The busy state is cleared before either outcome is reported, which re-enables the
            // button.
            setExporting(false);
            if (!written.ok()) {
                qWarning().noquote() << "Health export failed:" << written.error().message();
                // Failure is signalled as a count of -1 with the error message; success carries
                // the written count and an empty message.
                Q_EMIT exportFinished(-1, written.error().message());
                return;
            }
            Q_EMIT exportFinished(written.value(), {});
        });
}

void HealthScreen::setExporting(bool busy)
{
    m_exporting = busy;
    if (busy)
        m_exportSpinner->start();
    else
        m_exportSpinner->stop();
    // Recomputes whether the export button is enabled for the new busy state.
    refreshHistory();
}

} // namespace hestal::ui

/*
 * Builds the card behind one record tab of the animal detail screen. The two factories, health and
 * milk, each describe the table's columns. Each hands a RecordTableModel two callbacks into the
 * RecordStore: one reads a page by offset and limit, the other counts every row for the animal.
 * The screen passes in a count it has already read through setCount, which chooses between the
 * table and the empty state. The first page is read only once the card has a positive count and is
 * visible, whichever of setCount and showEvent comes last.
 */
#include "ui/animals/AnimalDetailRecords.h"

#include "core/db/RecordStore.h"
#include "ui/animals/AnimalDetailLook.h"
#include "ui/animals/AnimalLook.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/Label.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// Shown in any cell whose value is empty, through orDash below.
const QString kDash = QStringLiteral("—");

QString orDash(const QString &text)
{
    return text.isEmpty() ? kDash : text;
}
} // namespace

AnimalDetailRecords::AnimalDetailRecords(const QString &name, const QString &title,
                                         const QString &emptyPicture, const QString &emptyText,
                                         RecordTableModel *model, QWidget *parent)
    : Card(name, parent), m_model(model),
      m_countLabel(makeLabel(this, name + QStringLiteral("Count"), QStringLiteral("muted"))),
      m_pages(new QStackedWidget(this)), m_view(new RecordTableView(m_pages)),
      m_empty(new EmptyState(name + QStringLiteral("Empty"), emptyPicture, m_pages))
{
    // The model is parented to the card, so its lifetime follows the card that the factory built
    // it for.
    m_model->setParent(this);
    // Asks the model for pages of 50 rows.
    m_model->setPageSize(50);
    this->title()->setText(title);
    m_empty->heading()->setText(emptyText);
    // Only the heading carries the empty message; the secondary text line stays hidden.
    m_empty->text()->hide();
    m_view->setObjectName(name + QStringLiteral("Table"));
    m_view->setMinimumHeight(280);
    m_view->setRecordModel(m_model);
    // The empty state is added first, so it is the page shown until setCount chooses one.
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_view);
    body()->addWidget(m_countLabel);
    body()->addWidget(m_pages, 1);
}

AnimalDetailRecords *AnimalDetailRecords::health(RecordStore &store, const QString &animalId, QWidget *parent)
{
    using namespace animal_detail;
    // Badge column: the label comes from healthStatusLabel and the colour from the raw status. An
    // empty status is muted, exactly "closed" is green, and any other value, even an unknown one,
    // is gold.
    auto status = TableColumn::fixed(QStringLiteral("Statut"), [](const Row &r) {
        const QString s = rowText(r, "status");
        return s.isEmpty() ? kDash : healthStatusLabel(s);
    });
    status.kind = CellKind::Badge;
    status.color = [](const Row &r) {
        const QString s = rowText(r, "status");
        const Tone tone = s.isEmpty() ? Tone::Muted : s == QLatin1String("closed") ? Tone::Green : Tone::Gold;
        return toneColor(tone, Theme::current());
    };
    QList<TableColumn> columns{
        TableColumn::fixed(QStringLiteral("Date"),
                           [](const Row &r) {
                               // The consultation date wins; the plain date is used only when it
                               // is empty.
                               const QString consulted = rowText(r, "consultation_date");
                               return longDate(consulted.isEmpty() ? rowText(r, "date") : consulted);
                           }),
        TableColumn::fixed(QStringLiteral("Type"),
                           [](const Row &r) {
                               // Falls back from disease_type to type, then to the dash when both
                               // are empty.
                               const QString disease = rowText(r, "disease_type");
                               return orDash(disease.isEmpty() ? rowText(r, "type") : disease);
                           }),
        TableColumn::fixed(QStringLiteral("Description"),
                           [](const Row &r) { return orDash(rowText(r, "description")); }),
        TableColumn::fixed(QStringLiteral("Traitement"),
                           [](const Row &r) { return orDash(rowText(r, "treatment")); }),
        status,
    };
    // The filter carries only the animal id. The page lambda keeps its own mutable copy and
    // overwrites offset and limit on each call. The count lambda's copy keeps the defaults, so the
    // count covers all of the animal's records.
    SanteListOptions options;
    options.animalId = animalId;
    auto *model = new RecordTableModel(
        columns,
        [&store, options](const PageRequest &page) mutable -> Result<Rows> {
            options.offset = page.offset;
            options.limit = page.limit;
            return store.sante.list(options);
        },
        [&store, options]() -> Result<qint64> { return store.sante.count(options); });
    return new AnimalDetailRecords(QStringLiteral("animalDetailHealth"), QStringLiteral("Dossier Santé"),
                                   QStringLiteral(":/images/No health records.svg"),
                                   QStringLiteral("Aucun dossier santé enregistré"), model, parent);
}

// Same shape as health, over the milk store; it passes no empty picture, only the message.
AnimalDetailRecords *AnimalDetailRecords::milk(RecordStore &store, const QString &animalId, QWidget *parent)
{
    using namespace animal_detail;
    QList<TableColumn> columns{
        TableColumn::fixed(QStringLiteral("Date"), [](const Row &r) { return longDate(rowText(r, "date")); }),
        TableColumn::fixed(QStringLiteral("Quantité"), [](const Row &r) { return quantityText(r); }),
        TableColumn::fixed(QStringLiteral("Session"), [](const Row &r) { return sessionLabel(r); }),
        TableColumn::fixed(QStringLiteral("Type"),
                           [](const Row &r) { return orDash(rowText(r, "milking_type")); }),
    };
    // As with health, the count lambda's copy of the filter never gets an offset or a limit.
    MilkListOptions options;
    options.animalId = animalId;
    auto *model = new RecordTableModel(
        columns,
        [&store, options](const PageRequest &page) mutable -> Result<Rows> {
            options.offset = page.offset;
            options.limit = page.limit;
            return store.milk.list(options);
        },
        [&store, options]() -> Result<qint64> { return store.milk.count(options); });
    return new AnimalDetailRecords(QStringLiteral("animalDetailMilk"),
                                   QStringLiteral("Productions Laitières"), QString(),
                                   QStringLiteral("Aucune production laitière enregistrée"), model, parent);
}

// A count of zero or below shows the empty state; only a positive count shows the table. For
// example, setCount(0) leaves the table unread, while setCount(12) on a visible card reads its
// first page.
void AnimalDetailRecords::setCount(qint64 count)
{
    m_count = count;
    m_countLabel->setText(animal_detail::entriesText(count));
    m_pages->setCurrentWidget(count > 0 ? static_cast<QWidget *>(m_view) : m_empty);
    loadIfShown();
}

// Covers the other order: the count arrived while the tab was hidden, so the table is read when
// the tab is opened.
void AnimalDetailRecords::showEvent(QShowEvent *event)
{
    Card::showEvent(event);
    loadIfShown();
}

void AnimalDetailRecords::loadIfShown()
{
    // A tab never opened reads nothing: the page opens on its overview.
    if (m_loaded || m_count <= 0 || !isVisible())
        return;
    // Set before reloading and never cleared, so the table reads only once. A later setCount
    // updates the label and the page but does not reload.
    m_loaded = true;
    m_model->reload();
}

} // namespace hestal::ui

/*
 * Holds the farm list's current ElevageListOptions and rebuilds it in query() on each trigger: the
 * search settling, a sort key or direction change, or the pop-over applying, resetting or losing a
 * chip. Each rebuild emits queryChanged. The pop-over owns the chosen levels, and refreshLevels
 * mirrors them into the count badge on the filter button and into the chip row. The sort direction
 * lives only in m_filter and is flipped by the direction button.
 */
#include "ui/farms/FarmFilterBar.h"

#include "ui/farms/FarmLocationPopover.h"
#include "ui/kit/FilterChipRow.h"
#include "ui/kit/Icons.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hestal::ui {

FarmFilterBar::FarmFilterBar(Tr &tr, RecordStore &store, QWidget *parent) : QWidget(parent), m_tr(tr)
{
    // These match the sort box's first entry and the down arrow, so the filter and the controls
    // agree before any change.
    m_filter.sortBy = QStringLiteral("updated_at");
    m_filter.sortOrder = QStringLiteral("desc");

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);

    m_search = new SearchBox(kSearchDebounceMs, this);
    m_search->setObjectName(QStringLiteral("farmsSearch"));
    tr.placeholder(m_search, "elevage_search");
    row->addWidget(m_search, 1);

    m_filterButton = new QPushButton(this);
    m_filterButton->setObjectName(QStringLiteral("farmsFilterButton"));
    tr.text(m_filterButton, "elevage_filter_btn");
    row->addWidget(m_filterButton);
    // The badge is a child of the button so it can sit over the button's top-right corner.
    m_badge = new QLabel(m_filterButton);
    m_badge->setObjectName(QStringLiteral("farmsFilterBadge"));
    m_badge->setProperty("role", QStringLiteral("countBubble"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->hide();

    m_sort = new QComboBox(this);
    m_sort->setObjectName(QStringLiteral("farmsSort"));
    // Rebuilt on each language change with signals blocked, so no query fires. The index is kept;
    // on the first pass the index is -1, so entry 0 is selected.
    tr.bind(m_sort, [this] {
        const int current = m_sort->currentIndex();
        const QSignalBlocker block(m_sort);
        m_sort->clear();
        m_sort->addItem(m_tr("elevage_sort_updated"), QStringLiteral("updated_at"));
        m_sort->addItem(m_tr("elevage_sort_created"), QStringLiteral("created_at"));
        m_sort->addItem(m_tr("elevage_sort_name"), QStringLiteral("name"));
        m_sort->setCurrentIndex(std::max(current, 0));
    });
    row->addWidget(m_sort);

    m_direction = new QToolButton(this);
    m_direction->setObjectName(QStringLiteral("farmsDirection"));
    tr.bind(m_direction, [this] { refreshDirection(); });
    row->addWidget(m_direction);
    column->addLayout(row);

    m_chips = new FilterChipRow(QStringLiteral("farmsChips"), this);
    column->addWidget(m_chips);

    // The pop-over reads daïras and communes through the store captured by reference, so the store
    // must outlive this bar.
    m_popover = new FarmLocationPopover(
        tr, [&store](const QString &w) { return store.elevages.distinctDairas(w); },
        [&store](const QString &d) { return store.elevages.distinctBaladiyas(d); }, this);

    connect(m_search, &SearchBox::debouncedTextChanged, this, [this](const QString &text) {
        // A search that was empty and stays empty asks for no new read.
        if (m_filter.search.isEmpty() && text.isEmpty())
            return;
        query();
    });
    connect(m_filterButton, &QPushButton::clicked, this, &FarmFilterBar::openPopover);
    connect(m_sort, &QComboBox::activated, this, [this] { query(); });
    connect(m_direction, &QToolButton::clicked, this, [this] {
        m_filter.sortOrder =
            m_filter.sortOrder == QLatin1String("asc") ? QStringLiteral("desc") : QStringLiteral("asc");
        refreshDirection();
        query();
    });
    connect(m_popover, &FarmLocationPopover::levelsChanged, this, &FarmFilterBar::refreshLevels);
    connect(m_popover, &FarmLocationPopover::applyRequested, this, [this] { query(); });
    connect(m_popover, &FarmLocationPopover::resetRequested, this, [this] {
        // The pop-over has already cleared its levels. Reset also returns the sort to its first
        // key, descending, and reads with all levels blank; the search text is kept.
        m_sort->setCurrentIndex(0);
        m_filter.sortOrder = QStringLiteral("desc");
        refreshDirection();
        refreshLevels();
        query(false);
    });
    connect(m_chips, &FilterChipRow::removed, this, [this](const QString &key) {
        // Maps the chip key to the levels kept: wilaya gives 0 and clears all, daira gives 1 and
        // keeps the wilaya, commune gives 2 and keeps wilaya and daïra.
        m_popover->keepLevels(key == QLatin1String("wilaya") ? 0 : key == QLatin1String("daira") ? 1 : 2);
        query();
    });
    refreshLevels();
}

void FarmFilterBar::openPopover()
{
    m_popover->openBelow(m_filterButton);
}

// Reads every part except the direction, which the toggle writes straight into m_filter.
// withLevels false sends empty levels whatever the pop-over holds.
void FarmFilterBar::query(bool withLevels)
{
    m_filter.search = m_search->debouncedText();
    m_filter.wilaya = withLevels ? m_popover->wilaya() : QString();
    m_filter.daira = withLevels ? m_popover->daira() : QString();
    m_filter.baladiya = withLevels ? m_popover->commune() : QString();
    m_filter.sortBy = m_sort->currentData().toString();
    Q_EMIT queryChanged(m_filter);
}

void FarmFilterBar::refreshLevels()
{
    const int levels = m_popover->chosenLevels();
    m_badge->setText(QString::number(levels));
    m_badge->setVisible(levels > 0);
    if (levels > 0) {
        m_badge->setFixedSize(18, 18);
        // The badge is placed relative to the button's width at this moment: an 18 px badge 2 px
        // from the top and right edges.
        m_badge->move(m_filterButton->width() - 20, 2);
        m_badge->raise();
    }
    QList<FilterChipRow::Chip> chips;
    if (!m_popover->wilaya().isEmpty())
        chips.append({QStringLiteral("wilaya"), m_popover->wilaya()});
    if (!m_popover->daira().isEmpty())
        chips.append({QStringLiteral("daira"), m_popover->daira()});
    if (!m_popover->commune().isEmpty())
        chips.append({QStringLiteral("commune"), m_popover->commune()});
    m_chips->setChips(chips);
}

void FarmFilterBar::refreshDirection()
{
    const bool asc = m_filter.sortOrder == QLatin1String("asc");
    m_direction->setText(asc ? QStringLiteral("↑") : QStringLiteral("↓"));
    m_direction->setToolTip(m_tr(asc ? "elevage_sort_asc" : "elevage_sort_desc"));
}

} // namespace hestal::ui

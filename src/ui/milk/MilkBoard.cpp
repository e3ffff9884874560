/*
 * Builds the milk entry board: a heading, stage chips, a debounced search box and a three-page
 * stack holding the empty state (0), the card grid (1) and grey loading cards (2). The grid is an
 * icon-mode QListView over a MilkBoardModel whose cards a MilkCardDelegate paints. A chosen chip
 * or settled search text re-applies the model's filter and then calls refresh(), which updates
 * chip counts and picks the empty or grid page. Each way of opening a form ends in enterRequested.
 */
#include "ui/milk/MilkBoard.h"

#include "core/util/Error.h"
#include "ui/kit/ChoiceChips.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/Label.h"
#include "ui/kit/Placeholder.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/Tr.h"
#include "ui/milk/MilkBoardModel.h"
#include "ui/milk/MilkCardDelegate.h"

#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// Each pair is a chip key, which is also the stage text passed to the model's filter and counts,
// and its translation key.
const char *const kStages[][2] = {{"all", "milk_stage_all"},
                                  {"early", "milk_stage_early"},
                                  {"mid", "milk_stage_mid"},
                                  {"late", "milk_stage_late"}};
} // namespace

MilkBoard::MilkBoard(Tr &tr, int searchDebounceMs, QWidget *parent) : QWidget(parent), m_tr(tr)
{
    setObjectName(QStringLiteral("milkBoard"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto *title = makeLabel(this, QStringLiteral("milkBoardTitle"), QStringLiteral("heading"));
    m_tr.text(title, "milk_cockpit_title");
    v->addWidget(title);
    auto *sub = makeLabel(this, QStringLiteral("milkBoardSub"), QStringLiteral("muted"));
    sub->setWordWrap(true);
    m_tr.text(sub, "milk_cockpit_sub");
    v->addWidget(sub);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(12);
    m_stages = new ChoiceChips(QStringLiteral("milkStageChips"), this);
    for (const auto &stage : kStages)
        m_stages->addChip(QString::fromLatin1(stage[0]));
    filters->addWidget(m_stages);
    filters->addStretch(1);
    m_search = new SearchBox(searchDebounceMs, this);
    m_search->setObjectName(QStringLiteral("milkBoardSearch"));
    m_search->setPlaceholderText(QStringLiteral("Rechercher une vache…"));
    m_search->setMinimumWidth(220);
    filters->addWidget(m_search);
    v->addLayout(filters);

    m_pages = new QStackedWidget(this);
    auto *empty = new EmptyState(QStringLiteral("milkBoardEmpty"),
                                 QStringLiteral(":/images/empty/animals.svg"), m_pages);
    m_tr.text(empty->heading(), "milk_no_lactating");
    empty->text()->hide();
    m_tr.text(empty->action(), "milk_add_first");
    connect(empty, &EmptyState::actionClicked, this, [this] { Q_EMIT enterRequested({}); });
    m_pages->addWidget(empty);

    m_model = new MilkBoardModel(this);
    m_grid = new QListView(m_pages);
    m_grid->setObjectName(QStringLiteral("milkBoardGrid"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setFlow(QListView::LeftToRight);
    m_grid->setWrapping(true);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setUniformItemSizes(true);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setFrameShape(QFrame::NoFrame);
    // Room for at least two rows of cards.
    m_grid->setMinimumHeight(MilkCardDelegate::kCellHeight * 2);
    m_delegate = new MilkCardDelegate(m_tr, m_grid);
    m_grid->setItemDelegate(m_delegate);
    m_grid->setModel(m_model);
    m_pages->addWidget(m_grid);
    // Added third, so the loading page has index 2, the value showLoading() and isLoading() use.
    m_pages->addWidget(Placeholder::cards(6, QStringLiteral("milkBoardLoading"), m_pages));
    v->addWidget(m_pages, 1);

    auto enter = [this](const QModelIndex &index) {
        // An invalid index emits nothing; otherwise the shown row maps through the model's filter
        // to the cow's id.
        if (index.isValid())
            Q_EMIT enterRequested(m_model->cowAt(index.row()).id);
    };
    connect(m_delegate, &MilkCardDelegate::enterRequested, this, enter);
    // Enter on a card from the keyboard opens its form too.
    connect(m_grid, &QListView::activated, this, enter);
    auto filter = [this] {
        m_model->setFilter(m_stages->current(), m_search->debouncedText());
        refresh();
    };
    connect(m_stages, &ChoiceChips::chosen, this, filter);
    connect(m_search, &SearchBox::debouncedTextChanged, this, filter);
    // On a language change, relabels the chips and repaints the grid, because the delegate reads
    // its translated button text on each paint.
    m_tr.bind(this, [this] {
        for (const auto &stage : kStages)
            m_stages->setLabel(QString::fromLatin1(stage[0]), m_tr(stage[1]));
        m_grid->viewport()->update();
    });
}

void MilkBoard::showLoading()
{
    m_pages->setCurrentIndex(2);
}

bool MilkBoard::isLoading() const
{
    return m_pages->currentIndex() == 2;
}

void MilkBoard::showRows(const Result<Rows> &rows, const QDateTime &now)
{
    // Clearing first means a failed read leaves an empty model, and refresh() then shows the empty
    // page.
    m_model->clear();
    if (rows.ok())
        m_model->setRows(rows.value(), now);
    else
        qWarning().noquote() << "Cows in lactation could not be read:" << rows.error().message();
    // Re-applies the current chip and search text, so a fresh read keeps the filter the user set.
    m_model->setFilter(m_stages->current(), m_search->debouncedText());
    refresh();
}

void MilkBoard::refresh()
{
    for (const auto &stage : kStages) {
        const QString key = QString::fromLatin1(stage[0]);
        // Counts come from every cow in lactation, not just the filtered ones, so a chip's count
        // does not move with the search.
        m_stages->setCount(key, m_model->stageCount(key));
    }
    // The empty page shows both when nothing was read and when the filter leaves no card.
    m_pages->setCurrentIndex(m_model->rowCount() > 0 ? 1 : 0);
}

} // namespace hestal::ui

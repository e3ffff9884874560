/*
 * Keeps a card listing finished cycles. setCycles rebuilds a QStandardItemModel with one item per
 * cycle and fills the roles read by AnimalCyclesHistoryDelegate: the cycle itself, its "#n" mark,
 * the detail line, the abortion flag and an accessible summary. A click and Enter both go through
 * choose(), which emits cycleChosen with the cycle stored in the item. The list has no scroll bars
 * and is sized to the height of its rows.
 */
#include "ui/animals/AnimalCyclesHistory.h"

#include "core/db/RecordStore.h"
#include "core/util/DisplayFormat.h"
#include "ui/animals/AnimalCyclesHistoryDelegate.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/Label.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <functional>

namespace hestal::ui {

namespace {
using Delegate = AnimalCyclesHistoryDelegate;

// Accepts the lowercase French and uppercase English spellings; any other value goes through
// formatDisplayValue unchanged in meaning.
QString calfSex(const QString &sex)
{
    if (sex == QStringLiteral("femelle") || sex == QStringLiteral("FEMALE"))
        return QStringLiteral("♀ Femelle");
    if (sex == QStringLiteral("mâle") || sex == QStringLiteral("MALE"))
        return QStringLiteral("♂ Mâle");
    return formatDisplayValue(sex);
}

// Enter on the focused row opens it, as a click does (the view's own "activated" also follows
// double clicks, which would open the dialog twice).
class HistoryView : public QListView {
public:
    using QListView::QListView;
    // Set in the card's constructor, before the view can get key presses.
    std::function<void(const QModelIndex &)> onEnter;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Only when a row is current; otherwise Enter goes to QListView's own handling.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
            onEnter(currentIndex());
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }
};
} // namespace

AnimalCyclesHistory::AnimalCyclesHistory(QWidget *parent) : Card(QStringLiteral("cycleHistory"), parent)
{
    title()->setText(QStringLiteral("Historique des Cycles"));
    m_count = makeLabel(this, QStringLiteral("cycleHistoryCount"), QStringLiteral("muted"));
    body()->addWidget(m_count);
    auto *view = new HistoryView(this);
    view->onEnter = [this](const QModelIndex &index) { choose(index); };
    m_view = view;
    m_view->setObjectName(QStringLiteral("cycleHistoryList"));
    m_view->setItemDelegate(new Delegate(m_view));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are never selected; the delegate shows the focused row with its focus border instead.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse tracking and the pointing cursor make the rows feel clickable, since a single click
    // opens them.
    m_view->setMouseTracking(true);
    m_view->viewport()->setCursor(Qt::PointingHandCursor);
    m_model = new QStandardItemModel(this);
    m_view->setModel(m_model);
    body()->addWidget(m_view);
    connect(m_view, &QListView::clicked, this, &AnimalCyclesHistory::choose);
}

QString AnimalCyclesHistory::details(const Row &cycle)
{
    // The calving type always comes first; the sex and the name are added only when non-blank
    // after trimming.
    QStringList parts{formatDisplayValue(cycle.value(QLatin1String("calving_type")))};
    const QString sex = cycle.value(QLatin1String("calf_sex")).toString().trimmed();
    if (!sex.isEmpty())
        parts << calfSex(sex);
    const QString name = cycle.value(QLatin1String("calf_name")).toString().trimmed();
    if (!name.isEmpty())
        parts << name;
    return parts.join(QStringLiteral(" • "));
}

void AnimalCyclesHistory::setCycles(const Rows &finished)
{
    const qsizetype n = finished.size();
    // "1 cycle terminé" for one cycle, the plural for any other count, zero included.
    m_count->setText(n == 1 ? QStringLiteral("1 cycle terminé")
                            : QStringLiteral("%1 cycles terminés").arg(n));
    // Clears the earlier rows so repeated calls do not pile up.
    m_model->clear();
    const DateFormats dates(QStringLiteral("fr"));
    for (qsizetype i = 0; i < n; ++i) {
        const Row &cycle = finished.at(i);
        const bool abortion = store::truthy(cycle.value(QLatin1String("abortion")));
        auto *item = new QStandardItem(dates.longDate(cycle.value(QLatin1String("calving_date")).toString()));
        item->setData(cycle, Delegate::CycleRole);
        // Marks count down in the given order: three cycles are marked "#3", "#2", "#1".
        item->setData(QStringLiteral("#%1").arg(n - i), Delegate::MarkRole);
        item->setData(details(cycle), Delegate::DetailRole);
        item->setData(abortion, Delegate::AbortionRole);
        // A screen reader hears the mark, the date, "Avortement • " for an abortion, then the
        // details.
        item->setData(
            QStringLiteral("#%1 %2 %3%4")
                .arg(n - i)
                .arg(item->text(), abortion ? QStringLiteral("Avortement • ") : QString(), details(cycle)),
            Qt::AccessibleTextRole);
        m_model->appendRow(item);
    }
    // The tab scrolls as a whole: the list is as tall as its rows.
    m_view->setFixedHeight(int(n) * Delegate::kRowHeight + 2 * m_view->frameWidth());
}

void AnimalCyclesHistory::choose(const QModelIndex &index)
{
    // An invalid index emits nothing.
    if (index.isValid())
        Q_EMIT cycleChosen(index.data(Delegate::CycleRole).toJsonObject());
}

} // namespace hestal::ui

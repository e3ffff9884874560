#include "ui/kit/RecordTableView.h"

#include "ui/kit/RecordTableModel.h"
#include "ui/kit/Theme.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>

namespace hestal::ui {

namespace {
CellKind kindOf(const QModelIndex &index)
{
    return static_cast<CellKind>(index.data(RecordTableModel::KindRole).toInt());
}

// A font a little smaller than `base`, which the stylesheet sizes in pixels or points.
void shrink(QFont &f, const QFont &base)
{
    if (base.pixelSize() > 0)
        f.setPixelSize(qMax(1, base.pixelSize() * 9 / 10));
    else if (base.pointSizeF() > 0)
        f.setPointSizeF(base.pointSizeF() * 0.9);
}

QFont monoFont(const QFont &base)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    shrink(f, base);
    return f;
}
} // namespace

void RecordTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const CellKind kind = kindOf(index);
    if (kind == CellKind::Text) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Background (alternating row, selection) as for any cell, then our own text or tag.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const QVariant fg = index.data(Qt::ForegroundRole);
    const QColor colour = fg.canConvert<QColor>() ? fg.value<QColor>() : Theme::current().text;
    const QRect cell = option.rect.adjusted(8, 0, -8, 0);
    const Qt::Alignment align = QStyle::visualAlignment(option.direction, opt.displayAlignment);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (kind == CellKind::Mono) {
        painter->setFont(monoFont(option.font));
        painter->setPen(fg.isValid() ? colour : Theme::current().muted);
        const QString elided = painter->fontMetrics().elidedText(text, Qt::ElideRight, cell.width());
        painter->drawText(cell, int(align), elided);
    } else {
        QFont f = option.font;
        f.setBold(true);
        shrink(f, option.font);
        painter->setFont(f);
        const QFontMetrics fm(f);
        const int w = qMin(fm.horizontalAdvance(text) + 16, cell.width());
        const int h = fm.height() + 6;
        QRect tag(0, 0, w, h);
        tag.moveTop(cell.top() + (cell.height() - h) / 2);
        if (align & Qt::AlignRight)
            tag.moveRight(cell.right());
        else if (align & Qt::AlignHCenter)
            tag.moveLeft(cell.left() + (cell.width() - w) / 2);
        else
            tag.moveLeft(cell.left());
        QColor fill = colour;
        fill.setAlphaF(0.16);
        QPainterPath path;
        path.addRoundedRect(QRectF(tag), 6, 6);
        painter->fillPath(path, fill);
        painter->setPen(colour);
        painter->drawText(tag, Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, tag.width() - 8));
    }
    painter->restore();
}

QSize RecordTableDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (kindOf(index) == CellKind::Badge)
        s.setWidth(s.width() + 16);
    return s;
}

RecordTableView::RecordTableView(QWidget *parent) : QTableView(parent)
{
    setProperty("record", true);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new RecordTableDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(true);
    // No indicator until a column is chosen: enabling sorting must not sort on column 0.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    fitRowHeight();
}

void RecordTableView::setRecordModel(RecordTableModel *model)
{
    m_model = model;
    setModel(model);
    bool sortable = false;
    for (const TableColumn &c : model->columns())
        sortable = sortable || !c.sortKey.isEmpty();
    setSortingEnabled(sortable);
    horizontalHeader()->setSortIndicatorShown(sortable);
}

void RecordTableView::fitRowHeight()
{
    // Row height from the font: one line plus the padding of the house look.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 16);
}

void RecordTableView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitRowHeight();
    QTableView::changeEvent(event);
}

} // namespace hestal::ui

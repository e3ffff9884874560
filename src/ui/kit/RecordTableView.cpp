/*
 * A table view and its delegate that paint cells according to the KindRole the model gives each
 * one. Actions cells show a row of icon buttons in fixed square slots. Text cells with a
 * DetailRole string show the main text followed by a smaller monospace detail, Mono cells show
 * monospace text, and the remaining kinds show a tinted rounded tag. Plain Text cells with no
 * detail use the stock painting. The view builds a grid-less, read-only table with single-row
 * selection and installs the delegate. Click, hover, tooltip and key handling all go through
 * actionAt, which reuses the delegate's actionRect so hit areas match the painted buttons, and
 * every hit emits actionTriggered with the action key and row.
 */
#include "ui/kit/RecordTableView.h"

#include "ui/kit/Icons.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/Theme.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace hestal::ui {

namespace {
// Side in pixels of each square action slot. paint, sizeHint and actionRect all use it, so the
// painted buttons and the clickable areas stay in step.
constexpr int kActionSlot = 28;

CellKind kindOf(const QModelIndex &index)
{
    // A missing role converts to 0, so the cell gets the CellKind enumerator whose value is 0.
    return static_cast<CellKind>(index.data(RecordTableModel::KindRole).toInt());
}

// A font a little smaller than `base`, which the stylesheet sizes in pixels or points.
void shrink(QFont &f, const QFont &base)
{
    // Example: a 14px base gives 14*9/10 = 12px, and qMax keeps very small sizes at 1px or more.
    // If the base has neither a pixel size nor a point size, `f` keeps its own size.
    if (base.pixelSize() > 0)
        f.setPixelSize(qMax(1, base.pixelSize() * 9 / 10));
    else if (base.pointSizeF() > 0)
        f.setPointSizeF(base.pointSizeF() * 0.9);
}

QFont monoFont(const QFont &base)
{
    // Uses the system fixed-pitch family but sizes it from the cell's font rather than from the
    // system default size.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    shrink(f, base);
    return f;
}
} // namespace

void RecordTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const CellKind kind = kindOf(index);
    if (kind == CellKind::Actions) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Clears the text so the style paints only the background and selection, not the display
        // text under the icons.
        opt.text.clear();
        const QWidget *widget = option.widget;
        if (QStyle *style = widget ? widget->style() : nullptr)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const auto *model = qobject_cast<const RecordTableModel *>(index.model());
        // Without a RecordTableModel there is no action list, so only the background is painted.
        if (!model)
            return;
        const Palette &p = Theme::current();
        // The buttons come from the column definition, so every row of this column shows the same
        // set.
        const QList<TableAction> &actions = model->columns().at(index.column()).actions;
        for (int i = 0; i < actions.size(); ++i) {
            const QRect r = actionRect(option.rect, i, option.direction);
            const QColor ink = actions.at(i).danger ? p.failureInk : p.muted;
            const int icon = 16;
            // Centres the 16px icon in the 28px slot. Example: for a slot at x=8 (right edge 35),
            // center().x() is 21, so the icon spans x 14..29, leaving a 6px margin on each side.
            painter->drawPixmap(
                QRect(r.center().x() - icon / 2 + 1, r.center().y() - icon / 2 + 1, icon, icon),
                Icons::pixmap(actions.at(i).icon, ink, icon));
        }
        return;
    }
    const QString detail = index.data(RecordTableModel::DetailRole).toString();
    // Falling back here lets the base delegate handle the text, colours and elision of ordinary
    // cells.
    if (kind == CellKind::Text && detail.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Background (alternating row, selection) as for any cell, then our own text or tag.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Keeps the text before clearing it, so the style call below draws only the background and the
    // text is painted by hand afterwards.
    const QString text = opt.text;
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const QVariant fg = index.data(Qt::ForegroundRole);
    const QColor colour = fg.canConvert<QColor>() ? fg.value<QColor>() : Theme::current().text;
    // Leaves 8px of inner padding on each side.
    const QRect cell = option.rect.adjusted(8, 0, -8, 0);
    // visualAlignment mirrors the alignment in right to left, so a leading badge or mono text
    // lands on the right edge there.
    const Qt::Alignment align = QStyle::visualAlignment(option.direction, opt.displayAlignment);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (kind == CellKind::Text) {
        // The main text, then the detail in small monospace, both on the reading side.
        const QFontMetrics fm(option.font);
        const QFont mono = monoFont(option.font);
        // Caps the detail at half the cell and gives the main text what remains after an 8px gap.
        // Example: in a 200px cell, a 60px detail takes 62px, and 180px of main text is cut to
        // min(180, 200-62-8) = 130px and elided.
        const int detailWidth = qMin(QFontMetrics(mono).horizontalAdvance(detail) + 2, cell.width() / 2);
        const int mainWidth = qMin(fm.horizontalAdvance(text), cell.width() - detailWidth - 8);
        const bool rtl = option.direction == Qt::RightToLeft;
        QRect mainRect = cell, detailRect = cell;
        // In right to left the main text hugs the right edge and the detail sits 8px to its left.
        if (rtl) {
            mainRect.setLeft(cell.right() - mainWidth);
            detailRect.setRight(mainRect.left() - 8);
            detailRect.setLeft(detailRect.right() - detailWidth);
        } else {
            mainRect.setWidth(mainWidth + 1);
            detailRect.setLeft(mainRect.right() + 8);
            detailRect.setWidth(detailWidth);
        }
        painter->setFont(option.font);
        painter->setPen(fg.isValid() ? colour : Theme::current().text);
        painter->drawText(mainRect, int(Qt::AlignVCenter | Qt::AlignLeading),
                          fm.elidedText(text, Qt::ElideRight, mainRect.width()));
        painter->setFont(mono);
        painter->setPen(Theme::current().muted);
        // The painter's metrics are taken after switching to the mono font, so the detail is
        // elided by monospace widths.
        painter->drawText(detailRect, int(Qt::AlignVCenter | Qt::AlignLeading),
                          painter->fontMetrics().elidedText(detail, Qt::ElideRight, detailRect.width()));
    } else if (kind == CellKind::Mono) {
        painter->setFont(monoFont(option.font));
        // Mono text defaults to the muted colour rather than the normal text colour.
        painter->setPen(fg.isValid() ? colour : Theme::current().muted);
        const QString elided = painter->fontMetrics().elidedText(text, Qt::ElideRight, cell.width());
        painter->drawText(cell, int(align), elided);
    } else {
        QFont f = option.font;
        f.setBold(true);
        shrink(f, option.font);
        painter->setFont(f);
        const QFontMetrics fm(f);
        // The tag is the text width plus 16px of padding, never wider than the padded cell.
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
        // The fill is the ink colour at 16% opacity, so each tag is a light tint of its own text
        // colour.
        QColor fill = colour;
        fill.setAlphaF(0.16);
        QPainterPath path;
        path.addRoundedRect(QRectF(tag), 6, 6);
        painter->fillPath(path, fill);
        painter->setPen(colour);
        // Elides 8px inside the tag, leaving room for its rounded ends.
        painter->drawText(tag, Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, tag.width() - 8));
    }
    // Pairs with the save above, so the font, pen and antialiasing set here do not carry over to
    // later cells.
    painter->restore();
}

QSize RecordTableDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Starts from the stock hint and widens it. Badges get 16px for the tag padding, and a detail
    // adds a 12px gap plus its monospace width.
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (kindOf(index) == CellKind::Badge)
        s.setWidth(s.width() + 16);
    if (const QString detail = index.data(RecordTableModel::DetailRole).toString(); !detail.isEmpty())
        s.setWidth(s.width() + 12 + QFontMetrics(monoFont(option.font)).horizontalAdvance(detail));
    if (kindOf(index) == CellKind::Actions) {
        const auto *model = qobject_cast<const RecordTableModel *>(index.model());
        const int n = model ? int(model->columns().at(index.column()).actions.size()) : 0;
        // Replaces the width outright. Example: three actions give 8 + 3*28 + 8 = 100px; with no
        // RecordTableModel, n is 0 and the width is 16.
        s.setWidth(8 + n * kActionSlot + 8);
    }
    return s;
}

QRect RecordTableDelegate::actionRect(const QRect &cell, int slot, Qt::LayoutDirection direction)
{
    // Centres each slot vertically and steps 28px per slot from the leading edge. Example in right
    // to left: a cell spanning x 0..199 puts slot 0 at 199+1-8-28 = 164, covering 164..191 and
    // leaving 8px before the right edge.
    const int top = cell.top() + (cell.height() - kActionSlot) / 2;
    const int offset = 8 + slot * kActionSlot;
    const int left =
        direction == Qt::RightToLeft ? cell.right() + 1 - offset - kActionSlot : cell.left() + offset;
    return {left, top, kActionSlot, kActionSlot};
}

RecordTableView::RecordTableView(QWidget *parent) : QTableView(parent)
{
    // A dynamic property that stylesheet rules can select the table by.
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
    // The delegate is parented to the view, so Qt deletes it together with the view.
    setItemDelegate(new RecordTableDelegate(this));
    // Without mouse tracking, mouseMoveEvent would fire only while a button is held, and the hand
    // cursor would not follow hovering.
    setMouseTracking(true);
    verticalHeader()->hide();
    // With Fixed mode, rows take the default section size that fitRowHeight sets.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // Sets an invalid section so no column is marked as sorted yet.
    horizontalHeader()->setStretchLastSection(true);
    // No indicator until a column is chosen: enabling sorting must not sort on column 0.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    fitRowHeight();
}

void RecordTableView::setRecordModel(RecordTableModel *model)
{
    // The model must not be null, because its columns are read below. m_model is what actionAt and
    // keyPressEvent consult, so a model set through setModel alone gets no actions.
    m_model = model;
    setModel(model);
    bool sortable = false;
    // Sorting is turned on only if at least one column has a sortKey.
    for (const TableColumn &c : model->columns())
        sortable = sortable || !c.sortKey.isEmpty();
    setSortingEnabled(sortable);
    horizontalHeader()->setSortIndicatorShown(sortable);
}

std::pair<QString, int> RecordTableView::actionAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!m_model || !index.isValid())
        return {};
    const TableColumn &column = m_model->columns().at(index.column());
    if (column.kind != CellKind::Actions)
        return {};
    // visualRect gives the same rectangle the delegate painted in, so the slots computed here
    // coincide with the drawn icons. This holds as long as the painting direction and
    // layoutDirection() agree.
    const QRect cell = visualRect(index);
    for (int i = 0; i < column.actions.size(); ++i)
        if (RecordTableDelegate::actionRect(cell, i, layoutDirection()).contains(pos))
            return {column.actions.at(i).key, index.row()};
    return {};
}

void RecordTableView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first. An action fires only on a left-button release over a slot.
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const auto [key, row] = actionAt(event->position().toPoint());
    if (!key.isEmpty())
        Q_EMIT actionTriggered(key, row);
}

void RecordTableView::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    // A hand over a button.
    const bool onButton = !actionAt(event->position().toPoint()).first.isEmpty();
    // Sets the cursor on the viewport, which is the widget under the mouse. Every other spot
    // resets it to the arrow.
    viewport()->setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool RecordTableView::viewportEvent(QEvent *event)
{
    // Each button of an Actions cell has its own tooltip.
    if (event->type() == QEvent::ToolTip && m_model) {
        const QPoint pos = static_cast<QHelpEvent *>(event)->pos();
        const auto [key, row] = actionAt(pos);
        if (!key.isEmpty()) {
            // Looks up the tooltip by key among the actions of the column under the pointer.
            for (const TableAction &a : m_model->columns().at(indexAt(pos).column()).actions)
                if (a.key == key)
                    QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), a.toolTip, viewport());
            // Returning true consumes the event, so the item's own tooltip does not replace the
            // button's.
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

void RecordTableView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (m_model && current.isValid()) {
        const QList<TableColumn> &columns = m_model->columns();
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            columns.at(current.column()).kind == CellKind::Actions &&
            !columns.at(current.column()).actions.isEmpty()) {
            // Return or Enter on an Actions cell runs only the column's first action.
            Q_EMIT actionTriggered(columns.at(current.column()).actions.first().key, current.row());
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            // Delete works from any cell: it searches every column and fires the first action
            // keyed "delete". If there is none, the key falls through to the default handling.
            for (const TableColumn &c : columns)
                for (const TableAction &a : c.actions)
                    if (a.key == QLatin1String("delete")) {
                        Q_EMIT actionTriggered(a.key, current.row());
                        return;
                    }
        }
    }
    // Every other key goes to QTableView for navigation and selection.
    QTableView::keyPressEvent(event);
}

void RecordTableView::fitRowHeight()
{
    // Row height from the font: one line plus the padding of the house look.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 16);
}

void RecordTableView::changeEvent(QEvent *event)
{
    // The row height is recomputed whenever the font or style changes, because it is derived from
    // the font metrics.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitRowHeight();
    QTableView::changeEvent(event);
}

} // namespace hestal::ui

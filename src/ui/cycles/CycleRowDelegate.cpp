/*
 * Paints four of the cycles list's columns itself and hands the rest to RecordTableDelegate. Each
 * painted cell gets the style's background without text, then the mother's name over her tag, the
 * calf dot and names, the insemination markers and alert tag, or the bin icon. paint, sizeHint and
 * helpEvent all place markers through markerRect over the full cell rect, so tooltips hit what was
 * painted and the width hint leaves room for it.
 */
#include "ui/cycles/CycleRowDelegate.h"

#include "ui/cycles/CycleColumns.h"
#include "ui/kit/Icons.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QJsonArray>
#include <QPainter>
#include <QToolTip>

namespace hestal::ui {

namespace {
constexpr int kGap = 4;

QString str(const QJsonObject &o, const char *name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    return v.isString() ? v.toString().trimmed() : QString();
}

// Left edge of the k-th marker in reading order.
QRect markerRect(const QRect &cell, int k, Qt::LayoutDirection dir)
{
    // e.g. k = 2 with 22-pixel markers: offset = 8 + 2 × 26 = 60, so left-to-right the marker
    // starts 60 pixels after the left edge; right-to-left it starts at right − 82 and ends 60
    // before the right edge. Vertically it is centred.
    const int size = CycleRowDelegate::kMarkerSize;
    const int top = cell.top() + (cell.height() - size) / 2;
    const int offset = 8 + k * (size + kGap);
    const int left = dir == Qt::RightToLeft ? cell.right() - offset - size : cell.left() + offset;
    return {left, top, size, size};
}

} // namespace

void CycleRowDelegate::drawBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    // initStyleOption fills selection, hover and alternate-row state from the index; clearing text
    // and icon leaves only the background for the style to draw. Without a widget nothing is
    // drawn.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.icon = {};
    if (const QWidget *w = option.widget)
        w->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

QColor CycleRowDelegate::markerColor(const QString &status)
{
    // Any other status, an empty or missing one included, counts as pending and gets amber.
    if (status == QStringLiteral("réussie"))
        return QColor(QStringLiteral("#16a34a"));
    if (status == QStringLiteral("échouée"))
        return QColor(QStringLiteral("#dc2626"));
    return QColor(QStringLiteral("#f59e0b"));
}

void CycleRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const int column = index.column();
    // The indices come from CycleColumn, so the column order in cycleColumns must match it.
    if (column != Mother && column != Calves && column != Marks && column != Delete) {
        RecordTableDelegate::paint(painter, option, index);
        return;
    }
    drawBackground(painter, option, index);
    const Palette &pal = Theme::current();
    const QJsonObject row = index.data(RecordTableModel::RowRole).toJsonObject();
    const QRect cell = option.rect.adjusted(8, 2, -8, -2);
    const Qt::Alignment lead = QStyle::visualAlignment(option.direction, Qt::AlignLeading | Qt::AlignVCenter);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (column == Mother) {
        const QString tag = str(row, "boucle_number");
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(pal.text);
        // With a tag the name fills the upper half aligned to its bottom and the tag the lower
        // half aligned to its top, meeting at the middle; without one the name is centred in the
        // whole cell. The bold font is set first so elision measures bold text.
        const QRect top = tag.isEmpty() ? cell : cell.adjusted(0, 0, 0, -cell.height() / 2);
        painter->drawText(top, int(tag.isEmpty() ? lead : (lead & ~Qt::AlignVCenter) | Qt::AlignBottom),
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
        if (!tag.isEmpty()) {
            painter->setFont(option.font);
            painter->setPen(pal.muted);
            painter->drawText(cell.adjusted(0, cell.height() / 2, 0, 0),
                              int((lead & ~Qt::AlignVCenter) | Qt::AlignTop),
                              painter->fontMetrics().elidedText(tag, Qt::ElideRight, cell.width()));
        }
    } else if (column == Calves) {
        QRect textRect = cell;
        const QVariant fg = index.data(Qt::ForegroundRole);
        if (fg.isValid()) {
            const int d = 8;
            const QRect dot = option.direction == Qt::RightToLeft
                                  ? QRect(cell.right() - d, cell.center().y() - d / 2, d, d)
                                  : QRect(cell.left(), cell.center().y() - d / 2, d, d);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fg.value<QColor>());
            painter->drawEllipse(dot);
            textRect = option.direction == Qt::RightToLeft ? cell.adjusted(0, 0, -(d + 6), 0)
                                                           : cell.adjusted(d + 6, 0, 0, 0);
        }
        painter->setPen(pal.text);
        painter->drawText(textRect, int(lead),
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    } else if (column == Marks) {
        const QJsonArray list = row.value(QLatin1String("inseminations")).toArray();
        QFont small = option.font;
        // 80% of the item font, at least 7 points; a pixel-sized font reports a point size of −1,
        // which also ends at 7.
        small.setPointSizeF(std::max(7.0, option.font.pointSizeF() * 0.8));
        small.setBold(true);
        painter->setFont(small);
        for (int k = 0; k < int(list.size()); ++k) {
            // option.rect, not the inset cell, as in helpEvent, so hit tests match the drawing.
            const QRect r = markerRect(option.rect, k, option.direction);
            const QColor c = markerColor(str(list.at(k).toObject(), "status"));
            painter->setPen(QPen(c, 1.5));
            painter->setBrush(tint(c, 0.18));
            painter->drawEllipse(r);
            painter->setPen(readableOn(c, blend(c, 0.18, pal.surface)));
            painter->drawText(r, Qt::AlignCenter, QStringLiteral("#%1").arg(k + 1));
        }
        // Relies on the column text ending with the alert; changing that text in cycleColumns
        // hides the tag here and drops its width in sizeHint.
        if (text.endsWith(QStringLiteral("IA prévue"))) {
            const QString alert = QStringLiteral("⚡ IA prévue");
            // The tag takes the slot a next marker would have, text advance + 14 wide;
            // right-to-left it grows leftward from that slot's right edge.
            const QRect after = markerRect(option.rect, int(list.size()), option.direction);
            const int w = painter->fontMetrics().horizontalAdvance(alert) + 14;
            const QRect tag(option.direction == Qt::RightToLeft ? after.right() - w : after.left(),
                            after.top(), w, after.height());
            const QColor red(QStringLiteral("#dc2626"));
            painter->setPen(Qt::NoPen);
            painter->setBrush(tint(red, 0.16));
            painter->drawRoundedRect(tag, 6, 6);
            painter->setPen(readableOn(red, blend(red, 0.16, pal.surface)));
            painter->drawText(tag, Qt::AlignCenter, alert);
        }
    } else {
        const int size = 18;
        const QRect icon(cell.center().x() - size / 2, cell.center().y() - size / 2, size, size);
        painter->drawPixmap(icon,
                            Icons::pixmap(QStringLiteral("trash"),
                                          readableOn(QColor(QStringLiteral("#dc2626")), pal.surface), size));
    }
    painter->restore();
}

QSize CycleRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = RecordTableDelegate::sizeHint(option, index);
    if (index.column() == Marks) {
        // e.g. 3 markers with a due alert: 16 + 3 × 26 = 94 pixels, plus the alert's width in the
        // item font plus 20.
        const int n = int(index.data(RecordTableModel::RowRole)
                              .toJsonObject()
                              .value(QLatin1String("inseminations"))
                              .toArray()
                              .size());
        const bool due = index.data(Qt::DisplayRole).toString().endsWith(QStringLiteral("IA prévue"));
        s.setWidth(16 + n * (kMarkerSize + kGap) +
                   (due ? option.fontMetrics.horizontalAdvance(QStringLiteral("⚡ IA prévue")) + 20 : 0));
    } else if (index.column() == Calves) {
        s.setWidth(s.width() + 16);
    } else if (index.column() == Delete) {
        s.setWidth(40);
    }
    // At least two text lines plus 8, so the mother's name and tag fit in every row.
    s.setHeight(std::max(s.height(), 2 * option.fontMetrics.height() + 8));
    return s;
}

bool CycleRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.column() == Marks && event->type() == QEvent::ToolTip) {
        const QJsonArray list = index.data(RecordTableModel::RowRole)
                                    .toJsonObject()
                                    .value(QLatin1String("inseminations"))
                                    .toArray();
        // The tooltip shows the raw "date" field of the insemination under the cursor.
        for (int k = 0; k < int(list.size()); ++k)
            if (markerRect(option.rect, k, option.direction).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), str(list.at(k).toObject(), "date"), view);
                return true;
            }
        // Outside every marker the tooltip is hidden and the event still counts as handled, so the
        // marks column never shows the base delegate's tooltip.
        QToolTip::hideText();
        return true;
    }
    return RecordTableDelegate::helpEvent(event, view, option, index);
}

} // namespace hestal::ui

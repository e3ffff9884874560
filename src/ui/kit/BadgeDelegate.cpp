/*
 * Paints table cells that carry a tone as badges over the style's usual item background, and
 * leaves other cells to the base delegate. sizeHint widens and heightens such cells so the badge
 * and its margins fit.
 */
#include "ui/kit/BadgeDelegate.h"

#include "ui/kit/Badge.h"

#include <QApplication>
#include <QPainter>

namespace hestal::ui {

void BadgeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    const QVariant tone = index.data(ToneRole);
    if (!tone.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's background and selection as the style draws them, then the badge on top.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The text is cleared so the style draws only the background, selection and focus, not the
    // plain label under the badge.
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // Insets of 8 px on each side; sizeHint adds the matching 16 px to the width.
    const QRect area = option.rect.adjusted(8, 0, -8, 0);
    Badge::paint(*painter, area, index.data(Qt::DisplayRole).toString(), static_cast<Tone>(tone.toInt()),
                 option.direction, option.font);
}

QSize BadgeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    if (!index.data(ToneRole).isValid())
        return base;
    const QSize badge = Badge::sizeFor(index.data(Qt::DisplayRole).toString(), option.font);
    // Never smaller than the base hint: a badge 46 by 20 asks for at least 62 by 28.
    return {std::max(base.width(), badge.width() + 16), std::max(base.height(), badge.height() + 8)};
}

} // namespace hestal::ui

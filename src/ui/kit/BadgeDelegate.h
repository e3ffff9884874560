#pragma once
// Draws a table cell as a badge when the model gives the cell a tone (ToneRole holding an int of
// `Tone`); other cells are drawn as usual. One delegate per view, no widget per cell.
#include "ui/kit/Tone.h"

#include <QStyledItemDelegate>

namespace hestal::ui {

class BadgeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ToneRole = Qt::UserRole + 40;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace hestal::ui

#pragma once
// Paints the cells of the cycles list that are more than text: the mother's name over her ear
// tag, the calf's sex as a coloured dot before the calves' names, one round "#k" marker per
// insemination (green successful, red failed, amber pending; the date as tooltip) followed by
// the "⚡ IA prévue" tag, and the delete button. Other cells go to the table's own delegate.
#include "ui/kit/RecordTableView.h"

namespace hestal::ui {

class CycleRowDelegate : public RecordTableDelegate {
    Q_OBJECT
public:
    using RecordTableDelegate::RecordTableDelegate;

    static constexpr int kMarkerSize = 22;
    // Marker colour of an insemination status.
    [[nodiscard]] static QColor markerColor(const QString &status);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    // The cell's background (alternating row, selection) without its text.
    void drawBackground(QPainter *painter, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const;
};

} // namespace hestal::ui

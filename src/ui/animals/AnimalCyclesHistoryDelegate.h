#pragma once
// Paints one finished cycle of the cycles tab's history: a round mark "#m", the calving date,
// under it the details line ("Avortement •" in red for an abortion, then the calving type and
// the calf), a grey chip "Terminé" on the far side, on a red tint for an abortion and a green
// one otherwise. Colours are read from the theme when painting.
#include <QStyledItemDelegate>

namespace hestal::ui {

class AnimalCyclesHistoryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role {
        CycleRole = Qt::UserRole + 1, // the cycle view record (QJsonObject)
        MarkRole,                     // "#m"
        DetailRole,                   // the details after the abortion mark
        AbortionRole,                 // bool
    };
    static constexpr int kRowHeight = 60;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace hestal::ui

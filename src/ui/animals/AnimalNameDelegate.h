#pragma once
// The "Animal" cell of the herd table: the round avatar (breed drawing or 🐄), the name (or
// "Sans nom" in italics) and under it "⟳ EN ATTENTE" while the animal is not synchronised.
#include "ui/kit/RecordTableView.h"

namespace hestal::ui {

class Tr;

class AnimalNameDelegate : public RecordTableDelegate {
    Q_OBJECT
public:
    AnimalNameDelegate(const Tr &tr, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const Tr &m_tr;
};

} // namespace hestal::ui

#pragma once
// Paints an animal of the herd as a card of the grid: the breed photo faded in the lower corner
// on a diagonal tint of the status colour, the round avatar (breed drawing or 🐄), the sex badge
// with the pending mark under it, the name, the tag chip, the status chip and a foot with the
// breed, the age and the farm. No widget per card: ten thousand animals cost one view.
#include "core/db/Database.h"

#include <QDate>
#include <QHash>
#include <QStyledItemDelegate>
#include <functional>

namespace hestal::ui {

class Tr;

// What a card says, as painted.
struct AnimalCardTexts {
    QString name;         // the name, or "Sans nom"
    bool unnamed = false; // painted in italics
    QString tag;          // empty: no chip
    QString sex;          // "♀ Femelle", "♂ Mâle", "—"
    QString pending;      // "⟳ en attente" while not synchronised, else empty
    QString status;       // the chip's label
    QString breed;        // empty when none
    QString foot;         // "<age>" followed by " • <farm>" when the farm is known
    QString photo;        // the breed photo, empty when none
    QString drawing;      // the avatar drawing, empty: the cow emoji
};

class AnimalCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMinCardWidth = 260;
    static constexpr int kCardHeight = 168;

    AnimalCardDelegate(const Tr &tr, std::function<QDate()> today, QObject *parent = nullptr);

    // Farm id → name, for the foot.
    void setFarmNames(const QHash<QString, QString> &names) { m_farms = names; }
    [[nodiscard]] AnimalCardTexts texts(const Row &animal) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const Tr &m_tr;
    std::function<QDate()> m_today;
    QHash<QString, QString> m_farms;
};

} // namespace hestal::ui

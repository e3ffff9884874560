#pragma once
#include "core/db/Database.h"

#include <QStyledItemDelegate>
#include <functional>

namespace hestal::ui {

// Draws one farm card: the name and code, the location box, the three animal figures, the
// owner block (when the farm has an owner) and the footer with the creation date and the sync
// badge. The e-mail and phone of the owner are links: linkAt() tells a click on them apart from
// a click on the card.
class FarmCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 268;
    static constexpr int kGap = 12;

    // Texts by dictionary key, and the creation date as shown.
    using TextFn = std::function<QString(const char *key)>;
    using DateFn = std::function<QString(const QString &stored)>;
    FarmCardDelegate(TextFn text, DateFn date, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The mailto:/tel: address under `pos` on the card drawn in `cell`, or none.
    [[nodiscard]] QString linkAt(const QRect &cell, const Row &farm, const QPoint &pos,
                                 const QFont &font) const;

private:
    struct Layout;
    [[nodiscard]] Layout layout(const QRect &cell, const Row &farm, const QFont &font) const;

    TextFn m_text;
    DateFn m_date;
};

} // namespace hestal::ui

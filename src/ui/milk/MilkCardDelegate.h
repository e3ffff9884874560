#pragma once
// Paints a cow of the entry board as a card (no widget per cow): a 3-pixel top bar in the stage
// colour, the name and tag, the "J<DIM>" badge when the DIM is known, the latest yield with its
// day and month, and the "Saisir production" button. A click on the button asks for the form.
#include <QStyledItemDelegate>

namespace hestal::ui {

class Tr;

class MilkCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 240; // cells are at least 220 pixels wide
    static constexpr int kCellHeight = 150;

    explicit MilkCardDelegate(Tr &tr, QObject *parent = nullptr);

    // Where the card and its button lie in a cell.
    [[nodiscard]] static QRect cardRect(const QRect &cell);
    [[nodiscard]] static QRect buttonRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void enterRequested(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    Tr &m_tr;
};

} // namespace hestal::ui

#pragma once
// Paints one terminal line: time, direction mark and text, each in its colour; the text keeps
// its line breaks. A line's measure is kept by its id: the list measures every row each time one
// is added, and a line never changes.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

namespace hestal::ui::monitor {

class TerminalDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Mark colour: cyan #22d3ee for TX, green #4ade80 for RX, amber #f59e0b for SYS, grey
    // otherwise. Text colour: cyan for TX, amber for SYS, light grey otherwise.
    [[nodiscard]] static QColor markColor(const QString &direction);
    [[nodiscard]] static QColor textColor(const QString &direction);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // The fixed-pitch font at the size of `base`.
    [[nodiscard]] const QFont &monoFont(const QFont &base) const;

    mutable QFont m_base;
    mutable QFont m_mono;
    mutable bool m_haveMono = false;
    mutable QHash<qint64, QSize> m_sizes;
};

} // namespace hestal::ui::monitor

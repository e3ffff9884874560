/*
 * Draws each TerminalLog row as three left-to-right cells (time, direction mark, data) in a
 * fixed-pitch font, and answers row sizes from a cache keyed by the row's IdRole. Both paint and
 * sizeHint go through monoFont, which rebuilds the font only when the view's font changes and then
 * empties the cache, because every kept size was measured with the old font. Keying by id lets a
 * row keep its measure across filter changes and row shifts.
 */
#include "ui/monitor/TerminalDelegate.h"

#include "ui/monitor/TerminalLog.h"

#include <QFontDatabase>
#include <QPainter>

namespace hestal::ui::monitor {

namespace {
const QColor kCyan(0x22, 0xd3, 0xee);
const QColor kGreen(0x4a, 0xde, 0x80);
const QColor kAmber(0xf5, 0x9e, 0x0b);
const QColor kLightGrey(0xd1, 0xd5, 0xdb);
const QColor kGrey(0x9c, 0xa3, 0xaf);
constexpr int kPad = 4;
constexpr int kGap = 8;
// Lines measured and kept; past this the oldest measures are dropped with the rest.
constexpr qsizetype kKeptSizes = 2 * TerminalLog::kMaxLines;
} // namespace

const QFont &TerminalDelegate::monoFont(const QFont &base) const
{
    // m_haveMono covers the first call, when m_base holds nothing yet; after that, only a
    // different view font causes a rebuild.
    if (!m_haveMono || base != m_base) {
        m_base = base;
        m_mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // pointSizeF() is -1 when the view font was set in pixels, and in that case the system
        // fixed font keeps its own point size.
        m_mono.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() : m_mono.pointSizeF());
        m_haveMono = true;
        m_sizes.clear();
    }
    return m_mono;
}

QColor TerminalDelegate::markColor(const QString &direction)
{
    if (direction == QLatin1String("TX"))
        return kCyan;
    if (direction == QLatin1String("RX"))
        return kGreen;
    if (direction == QLatin1String("SYS"))
        return kAmber;
    return kGrey;
}

QColor TerminalDelegate::textColor(const QString &direction)
{
    if (direction == QLatin1String("TX"))
        return kCyan;
    if (direction == QLatin1String("SYS"))
        return kAmber;
    return kLightGrey;
}

void TerminalDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const QString direction = index.data(TerminalLog::DirectionRole).toString();
    const QFont font = monoFont(option.font);
    const QFontMetrics fm(font);
    painter->save();
    painter->setFont(font);
    const QRect r = option.rect.adjusted(kPad, 0, -kPad, 0);
    const QString time = index.data(TerminalLog::TimeRole).toString();
    const QString mark = index.data(TerminalLog::MarkRole).toString();
    const int timeW = fm.horizontalAdvance(time);
    // The mark cell is always one dot wide, whichever mark is drawn, so the text column starts at
    // the same x on every row.
    const int markW = fm.horizontalAdvance(QStringLiteral("\u25cf"));
    // A log reads left to right whatever the interface language.
    QRect timeRect(r.left(), r.top(), timeW, fm.height());
    QRect markRect(timeRect.right() + kGap, r.top(), markW, fm.height());
    // The time and mark cells are one line tall, but the text cell spans the whole row height so
    // that multi-line or wrapped data stays inside it; its width is whatever remains after the
    // mark cell and one gap.
    QRect textRect(markRect.right() + kGap, r.top(), r.right() - markRect.right() - kGap, r.height());
    painter->setPen(kGrey);
    painter->drawText(timeRect, Qt::AlignLeft | Qt::AlignTop, time);
    painter->setPen(markColor(direction));
    painter->drawText(markRect, Qt::AlignLeft | Qt::AlignTop, mark);
    painter->setPen(textColor(direction));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere,
                      index.data(TerminalLog::DataRole).toString());
    painter->restore();
}

QSize TerminalDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFont &font = monoFont(option.font);
    const QVariant id = index.data(TerminalLog::IdRole);
    if (id.isValid())
        if (const auto it = m_sizes.constFind(id.toLongLong()); it != m_sizes.cend())
            return *it;
    const QFontMetrics fm(font);
    // Height counts the explicit line breaks in the data: "a\nb\nc" gives 3 lines, so with a line
    // spacing of 15 the row is 3*15+2 = 47 pixels.
    const int lines = int(index.data(TerminalLog::DataRole).toString().count(u'\n')) + 1;
    const QSize size(fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()),
                     lines * fm.lineSpacing() + 2);
    if (id.isValid()) {
        // At kKeptSizes entries the cache is emptied all at once rather than trimmed; rows that
        // are asked for again are then simply measured again.
        if (m_sizes.size() >= kKeptSizes)
            m_sizes.clear();
        m_sizes.insert(id.toLongLong(), size);
    }
    return size;
}

} // namespace hestal::ui::monitor

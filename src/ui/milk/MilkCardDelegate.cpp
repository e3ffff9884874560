/*
 * Paints each cow of the milk board as a card and turns a left click on its button into
 * enterRequested. Two static helpers hold the geometry: cardRect() insets the fixed cell by
 * kMargin, and buttonRect() sets the button kPad inside the card's bottom, so paint() and
 * editorEvent() share one rectangle. paint() draws, top to bottom, the outline with a
 * stage-coloured strip, the name with its DIM badge, the tag, the latest yield with its day, and
 * the button, mirroring horizontal placement for right-to-left layouts.
 */
#include "ui/milk/MilkCardDelegate.h"

#include "core/i18n/LanguageState.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"
#include "ui/kit/Tr.h"
#include "ui/milk/MilkBoardModel.h"
#include "ui/milk/MilkRules.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace hestal::ui {

namespace {
constexpr int kMargin = 6;
constexpr int kPad = 12;
constexpr int kButtonHeight = 30;

// The font a little smaller, whether it was given in points or in pixels.
QFont smaller(const QFont &font)
{
    QFont out = font;
    // A font set in pixels reports a point size of -1, so it takes the pixel branch, shrinking to
    // no less than 9 pixels.
    if (font.pointSizeF() > 0)
        out.setPointSizeF(font.pointSizeF() * 0.85);
    else
        out.setPixelSize(qMax(9, int(font.pixelSize() * 0.85)));
    return out;
}
} // namespace

MilkCardDelegate::MilkCardDelegate(Tr &tr, QObject *parent) : QStyledItemDelegate(parent), m_tr(tr) {}

QRect MilkCardDelegate::cardRect(const QRect &cell)
{
    return cell.adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

QRect MilkCardDelegate::buttonRect(const QRect &cell)
{
    const QRect card = cardRect(cell);
    // QRect::bottom() is top + height - 1, hence the + 1: a card whose bottom is y 193 puts the
    // 30-pixel button at 152 to 181, leaving 12 pixels below.
    return QRect(card.left() + kPad, card.bottom() - kPad - kButtonHeight + 1, card.width() - 2 * kPad,
                 kButtonHeight);
}

QSize MilkCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {kCellWidth, kCellHeight};
}

void MilkCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // cowAt() belongs to MilkBoardModel, so any other model paints nothing.
    const auto *model = qobject_cast<const MilkBoardModel *>(index.model());
    if (!model)
        return;
    const MilkCow &cow = model->cowAt(index.row());
    const Palette &p = Theme::current();
    const bool rtl = option.direction == Qt::RightToLeft;
    const QColor stage = milk::stageColour(cow.stage);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRect card = cardRect(option.rect);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter->fillPath(outline, p.surface);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->setPen(QPen(focused ? p.focus : p.border, focused ? 2 : 1));
    painter->drawPath(outline);
    // A nested save clips the 3-pixel stage strip to the rounded outline so its corners follow the
    // card's curve, then restores the unclipped state.
    painter->save();
    painter->setClipPath(outline);
    painter->fillRect(QRect(card.left(), card.top(), card.width(), 3), stage);
    painter->restore();

    const Qt::Alignment leading = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const Qt::Alignment trailing = Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight);
    QRect line(card.left() + kPad, card.top() + kPad, card.width() - 2 * kPad, 22);

    // The DIM badge on the trailing side of the name's line.
    int badgeWidth = 0;
    const QFont small = smaller(option.font);
    if (cow.dim) {
        const QString dim = QStringLiteral("J%1").arg(*cow.dim);
        painter->setFont(small);
        // The pill is the text width plus 7 pixels on each side, e.g. a 25-pixel "J45" gives a
        // 39-pixel badge.
        badgeWidth = painter->fontMetrics().horizontalAdvance(dim) + 14;
        const QRect badge(rtl ? line.left() : line.right() - badgeWidth + 1, line.top() + 1, badgeWidth,
                          line.height() - 2);
        QPainterPath pill;
        pill.addRoundedRect(QRectF(badge), badge.height() / 2.0, badge.height() / 2.0);
        painter->fillPath(pill, tint(stage, 0.18));
        painter->setPen(readableOn(stage, p.surface));
        painter->drawText(badge, Qt::AlignCenter, dim);
    }
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(p.text);
    // The name gives up the badge width plus a 6-pixel gap on the badge's side; with no DIM,
    // badgeWidth stays 0 and only the gap is lost.
    const QRect nameRect = line.adjusted(rtl ? badgeWidth + 6 : 0, 0, rtl ? 0 : -(badgeWidth + 6), 0);
    painter->drawText(nameRect, leading,
                      painter->fontMetrics().elidedText(cow.name.isEmpty() ? QStringLiteral("—") : cow.name,
                                                        Qt::ElideRight, nameRect.width()));
    // Each line is 22 pixels high; the tag line follows the name directly and the yield line comes
    // 4 pixels further down.
    line.translate(0, line.height());
    QFont mono = small;
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    painter->setFont(mono);
    painter->setPen(p.muted);
    painter->drawText(line, leading,
                      painter->fontMetrics().elidedText(cow.tag, Qt::ElideRight, line.width()));

    // The latest yield and its day.
    line.translate(0, line.height() + 4);
    // A cow with no quantity leaves the yield line blank; setRows sets no quantity when the last
    // date is empty.
    if (cow.lastQuantity) {
        painter->setFont(bold);
        painter->setPen(p.text);
        painter->drawText(line, leading, QStringLiteral("%1 L").arg(*cow.lastQuantity, 0, 'f', 1));
        painter->setFont(small);
        painter->setPen(p.muted);
        const QDate day = QDate::fromString(cow.lastDate, Qt::ISODate);
        painter->drawText(
            line, trailing,
            DateFormats(m_tr.language().language()).locale().toString(day, QStringLiteral("dd MMM")));
    }

    // The button: the accent with its text and a plus.
    const QRect button = buttonRect(option.rect);
    QPainterPath buttonPath;
    buttonPath.addRoundedRect(QRectF(button), 8, 8);
    painter->fillPath(buttonPath, p.accent);
    painter->setFont(option.font);
    const QString label = m_tr("milk_enter_prod");
    const int textWidth = painter->fontMetrics().horizontalAdvance(label);
    const int iconSize = 14;
    const int total = iconSize + 6 + textWidth;
    // The plus icon, a 6-pixel gap and the label are centred as one group; in right-to-left the
    // icon moves to the group's right end.
    const int start = button.center().x() - total / 2;
    const QRect icon(rtl ? start + total - iconSize : start, button.center().y() - iconSize / 2, iconSize,
                     iconSize);
    painter->drawPixmap(icon, Icons::icon(QStringLiteral("plus"), p.accentText, iconSize).pixmap(iconSize));
    painter->setPen(p.accentText);
    painter->drawText(QRect(rtl ? start : start + iconSize + 6, button.top(), textWidth, button.height()),
                      Qt::AlignCenter, label);
    painter->restore();
}

bool MilkCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            buttonRect(option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT enterRequested(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace hestal::ui

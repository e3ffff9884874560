/*
 * Paints each finished-cycle row of the history list from the roles the history card sets. The
 * rounded frame is tinted by colors::failure for an abortion and by colors::success otherwise. A
 * round "#n" mark sits on the reading side and a fixed "Terminé" chip on the far side. Between
 * them the date fills the top half and the details the bottom half, with "Avortement •" in front
 * for an abortion. All rows share the height kRowHeight.
 */
#include "ui/animals/AnimalCyclesHistoryDelegate.h"

#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"

#include <QPainter>
#include <QPainterPath>

namespace hestal::ui {

namespace {
const QString kAbortion = QStringLiteral("Avortement •");
const QString kDone = QStringLiteral("Terminé");
} // namespace

QSize AnimalCyclesHistoryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Before the view has given a width, rows ask for 320 px.
    return {option.rect.width() > 0 ? option.rect.width() : 320, kRowHeight};
}

void AnimalCyclesHistoryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const Palette &pal = Theme::current();
    const bool abortion = index.data(AbortionRole).toBool();
    const QColor hue = QColor(QLatin1String(abortion ? colors::failure : colors::success));
    const bool rtl = option.direction == Qt::RightToLeft;
    // A 3 px gap above and below separates neighbouring rows.
    const QRect row = option.rect.adjusted(0, 3, 0, -3);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // The half-pixel inset puts a 1 px pen on whole pixels so the border stays sharp.
    frame.addRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->fillPath(frame, blend(hue, 0.08, pal.surface));
    const bool focused = option.state & QStyle::State_HasFocus;
    // The focused row gets a 2 px focus border; any other row gets a 1 px border in its own hue.
    painter->setPen(QPen(focused ? pal.focus : tint(hue, 0.45), focused ? 2 : 1));
    painter->drawPath(frame);

    // The round mark on the reading side.
    const int d = 34;
    // The 34 px disc is 10 px in from the reading edge and vertically centred.
    const QRect mark(rtl ? row.right() - 10 - d : row.left() + 10, row.center().y() - d / 2, d, d);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint(hue, 0.2));
    painter->drawEllipse(mark);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(readableOn(hue, blend(hue, 0.2, pal.surface)));
    painter->drawText(mark, Qt::AlignCenter, index.data(MarkRole).toString());

    // The chip on the far side.
    QFont small = option.font;
    // The chip and the details use 90% of the view font's point size.
    small.setPointSizeF(option.font.pointSizeF() * 0.9);
    const QFontMetrics sm(small);
    const int chipW = sm.horizontalAdvance(kDone) + 20;
    // 22 px tall with an 11 px radius, so the chip is a pill, 10 px in from the far edge.
    const QRect chip(rtl ? row.left() + 10 : row.right() - 10 - chipW, row.center().y() - 11, chipW, 22);
    painter->setPen(Qt::NoPen);
    painter->setBrush(pal.surfaceAlt);
    painter->drawRoundedRect(chip, 11, 11);
    painter->setFont(small);
    painter->setPen(pal.muted);
    painter->drawText(chip, Qt::AlignCenter, kDone);

    // The date and the details between them.
    QRect text = row.adjusted(10 + d + 10, 6, -(10 + chipW + 10), -6);
    // The text lies between the mark (10 + 34 + 10 = 54 px) and the chip (chipW + 20 px); the two
    // gaps swap sides for right-to-left.
    if (rtl)
        text = row.adjusted(10 + chipW + 10, 6, -(10 + d + 10), -6);
    const Qt::Alignment lead = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    // The date takes the top half; the bottom half starts on its last line.
    const QRect top(text.left(), text.top(), text.width(), text.height() / 2);
    const QRect bottom(text.left(), top.bottom(), text.width(), text.height() - top.height());
    painter->setFont(bold);
    painter->setPen(pal.text);
    painter->drawText(
        top, lead,
        QFontMetrics(bold).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, top.width()));
    painter->setFont(small);
    QRect rest = bottom;
    if (abortion) {
        // The details move past "Avortement •" plus a space, so the two never overlap.
        const int w = sm.horizontalAdvance(kAbortion + QLatin1Char(' '));
        painter->setPen(pal.failureInk);
        painter->drawText(bottom, lead, kAbortion);
        rest = rtl ? bottom.adjusted(0, 0, -w, 0) : bottom.adjusted(w, 0, 0, 0);
    }
    painter->setPen(pal.muted);
    painter->drawText(rest, lead,
                      sm.elidedText(index.data(DetailRole).toString(), Qt::ElideRight, rest.width()));
    painter->restore();
}

} // namespace hestal::ui

/*
 * Paints farm rows as fixed-height cards and reports which owner link lies under a point. layout()
 * computes every rectangle of a card from its cell, its farm row and the font. paint() and
 * linkAt() both call it, so the clickable e-mail and phone areas match what is drawn when the
 * caller passes the font used for painting. Texts come from the injected TextFn and dates from
 * DateFn. Farm values are read from the row that the model exposes under FarmListModel::FarmRole.
 */
#include "ui/farms/FarmCardDelegate.h"

#include "ui/farms/FarmListModel.h"
#include "ui/farms/FarmTexts.h"
#include "ui/kit/Badge.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"

#include <QPainter>
#include <QPainterPath>

namespace hestal::ui {

using farms::text;

namespace {
// The font `factor` times larger, whether it was set in points or in pixels.
QFont scaled(const QFont &base, qreal factor, bool bold)
{
    // pointSizeF() is -1 for a font sized in pixels, so the pixel branch covers those. For
    // example, 10 pt times 1.15 gives 11.5 pt, and 13 px times 1.2 gives 16 px after rounding.
    QFont f = base;
    if (base.pointSizeF() > 0)
        f.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        f.setPixelSize(qRound(base.pixelSize() * factor));
    f.setBold(bold);
    return f;
}
} // namespace

// Rectangles of one card in view coordinates. A part that is not shown stays a default, invalid
// QRect.
struct FarmCardDelegate::Layout {
    QRect card, name, code, location, figures, owner, email, phone, footer;
};

FarmCardDelegate::FarmCardDelegate(TextFn text, DateFn date, QObject *parent)
    : QStyledItemDelegate(parent), m_text(std::move(text)), m_date(std::move(date))
{
}

QSize FarmCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Width follows the view but never drops below 240. The height is fixed, so every card in the
    // list is the same size.
    return {std::max(option.rect.width(), 240), kCardHeight};
}

FarmCardDelegate::Layout FarmCardDelegate::layout(const QRect &cell, const Row &farm, const QFont &font) const
{
    Layout l;
    // Half the gap on each side leaves kGap between two neighbouring cards.
    l.card = cell.adjusted(kGap / 2, kGap / 2, -kGap / 2, -kGap / 2);
    const QRect inner = l.card.adjusted(14, 12, -14, -10);
    // With a 16 px line and the inner area starting at y = 0: name 0–20, code 20–36, location
    // 44–88, figures 96–138, owner 146–162. The links sit at 178 when an owner name is shown, and
    // at 162 otherwise.
    const int line = QFontMetrics(font).height();
    int y = inner.top();
    l.name = {inner.left(), y, inner.width(), line + 4};
    y += line + 4;
    l.code = {inner.left(), y, inner.width(), line};
    y += line + 8;
    l.location = {inner.left(), y, inner.width(), 2 * line + 12};
    y += l.location.height() + 8;
    l.figures = {inner.left(), y, inner.width(), 2 * line + 10};
    y += l.figures.height() + 8;
    if (farms::hasOwner(farm)) {
        l.owner = {inner.left(), y, inner.width(), line};
        y += line;
        const QString email = text(farm, "owner_email");
        const QString phone = text(farm, "owner_phone");
        const QFontMetrics fm(font);
        // paint() draws the owner name one line below the caption, so the links move down one more
        // line only when that name exists.
        const int afterName = text(farm, "owner_name").isEmpty() ? 0 : line;
        int x = inner.left();
        if (!email.isEmpty()) {
            // Widths are the text advance, capped, so only the text itself is clickable. The phone
            // starts 12 px after the e-mail.
            l.email = {x, y + afterName, std::min(fm.horizontalAdvance(email) + 2, inner.width()), line};
            x = l.email.right() + 12;
        }
        if (!phone.isEmpty())
            l.phone = {x, y + afterName, std::min(fm.horizontalAdvance(phone) + 2, inner.right() - x), line};
    }
    // Anchored to the bottom of the inner area rather than to the running y, so the footer stays
    // in place whether or not an owner block is shown.
    l.footer = {inner.left(), inner.bottom() - line - 4, inner.width(), line + 4};
    return l;
}

QString FarmCardDelegate::linkAt(const QRect &cell, const Row &farm, const QPoint &pos,
                                 const QFont &font) const
{
    // Rebuilt from the same inputs as in paint(), so the hit areas coincide with the drawn links.
    const Layout l = layout(cell, farm, font);
    // An absent e-mail or phone leaves an invalid rectangle, which is skipped.
    if (l.email.isValid() && l.email.contains(pos))
        return QStringLiteral("mailto:") + text(farm, "owner_email");
    if (l.phone.isValid() && l.phone.contains(pos))
        return QStringLiteral("tel:") + text(farm, "owner_phone");
    return {};
}

void FarmCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Row farm = index.data(FarmListModel::FarmRole).value<Row>();
    const Palette &pal = Theme::current();
    const QFont base = option.font;
    const Layout l = layout(option.rect, farm, base);
    const bool rtl = option.direction == Qt::RightToLeft;
    const int align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;

    // Pens, fonts and hints change below. restore() at the end hands the painter back to the view
    // unchanged.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool hovered = option.state & QStyle::State_MouseOver;
    QPainterPath cardPath;
    // Inset by half a pixel so the 1 px antialiased border falls on pixel centres.
    cardPath.addRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p->fillPath(cardPath, pal.surface);
    // The border turns to the accent colour on hover or keyboard focus.
    p->setPen(QPen(hovered || (option.state & QStyle::State_HasFocus) ? pal.accent : pal.border, 1));
    p->drawPath(cardPath);

    const QFont bold = scaled(base, 1.15, true);
    p->setFont(bold);
    p->setPen(pal.text);
    p->drawText(l.name, align,
                QFontMetrics(bold).elidedText(text(farm, "name"), Qt::ElideRight, l.name.width()));

    QFont mono = base;
    mono.setFamily(QStringLiteral("monospace"));
    // The style hint lets Qt pick a monospace font even where no family named "monospace" exists.
    mono.setStyleHint(QFont::Monospace);
    p->setFont(mono);
    p->setPen(readableOn(pal.muted, pal.surface));
    p->drawText(l.code, align, farms::codeOrShortId(farm));

    // Location box.
    p->setFont(base);
    QPainterPath box;
    box.addRoundedRect(QRectF(l.location), 6, 6);
    p->fillPath(box, pal.surfaceAlt);
    const QRect locInner = l.location.adjusted(10, 6, -10, -6);
    // The box holds two half-height rows. The top row is the wilaya, or the undefined-wilaya text.
    // Below it are daira and baladiya joined and elided to fit.
    const int half = locInner.height() / 2;
    const QString wilaya = text(farm, "wilaya");
    p->setPen(readableOn(pal.text, pal.surfaceAlt));
    p->drawText(QRect(locInner.left(), locInner.top(), locInner.width(), half), align,
                wilaya.isEmpty() ? m_text("elevage_wilaya_undef") : wilaya);
    p->setPen(readableOn(pal.muted, pal.surfaceAlt));
    p->drawText(QRect(locInner.left(), locInner.top() + half, locInner.width(), half), align,
                QFontMetrics(base).elidedText(farms::joined(farm, {"daira", "baladiya"}), Qt::ElideRight,
                                              locInner.width()));

    // Three figures side by side.
    const struct {
        const char *column, *key;
        Tone tone;
    } figures[] = {{"animals_count", "elevage_total", Tone::Green},
                   {"archived_animals_count", "elevage_archived", Tone::Gold},
                   {"purchased_animals_count", "elevage_purchased", Tone::Blue}};
    // Three equal tiles with two 8 px gaps: a 300 px row gives w = 94 and tiles at x offsets 0,
    // 102 and 204.
    const int w = (l.figures.width() - 2 * 8) / 3;
    for (int i = 0; i < 3; ++i) {
        // In right-to-left layouts the slots are mirrored, so the total stays on the reading-start
        // side.
        const int slot = rtl ? 2 - i : i;
        const QRect r(l.figures.left() + slot * (w + 8), l.figures.top(), w, l.figures.height());
        const QColor tone = toneColor(figures[i].tone, pal);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(r), 6, 6);
        p->fillPath(tile, tint(tone, 0.12));
        // back mixes the tone into the surface at the same 0.12 as the fill. Both text colours are
        // checked for readability against it.
        const QColor back = blend(tone, 0.12, pal.surface);
        const QFont big = scaled(base, 1.2, true);
        p->setFont(big);
        p->setPen(readableOn(tone, back));
        // The count fills the upper half and the caption the lower half. A missing count reads as
        // 0.
        p->drawText(r.adjusted(0, 3, 0, -r.height() / 2), Qt::AlignCenter,
                    QString::number(farm.value(QLatin1String(figures[i].column)).toInt()));
        p->setFont(base);
        p->setPen(readableOn(pal.muted, back));
        p->drawText(r.adjusted(2, r.height() / 2, -2, -3), Qt::AlignCenter,
                    QFontMetrics(base).elidedText(m_text(figures[i].key), Qt::ElideRight, r.width() - 4));
    }

    // Owner block.
    if (l.owner.isValid()) {
        // The caption goes on the first owner line and the name on the next one, which matches the
        // afterName shift in layout().
        p->setPen(readableOn(pal.muted, pal.surface));
        p->drawText(l.owner, align, m_text("elevage_owner"));
        const QString owner = text(farm, "owner_name");
        if (!owner.isEmpty()) {
            p->setPen(pal.text);
            p->drawText(l.owner.translated(0, l.owner.height()), align,
                        QFontMetrics(base).elidedText(owner, Qt::ElideRight, l.owner.width()));
        }
        QFont link = base;
        link.setUnderline(true);
        p->setFont(link);
        p->setPen(pal.accentInk);
        // Links are drawn underlined in the accent ink. The e-mail is elided to its rectangle.
        if (l.email.isValid())
            p->drawText(
                l.email, align,
                QFontMetrics(link).elidedText(text(farm, "owner_email"), Qt::ElideRight, l.email.width()));
        if (l.phone.isValid())
            p->drawText(l.phone, align, text(farm, "owner_phone"));
        p->setFont(base);
    }

    // Footer: creation date and sync badge.
    p->setPen(readableOn(pal.muted, pal.surface));
    // A farm counts as synced as soon as synced_at holds any text.
    const bool synced = !text(farm, "synced_at").isEmpty();
    const QString badge = m_text(synced ? "badge_synced" : "badge_offline");
    const QSize badgeSize = Badge::sizeFor(badge, base);
    // The date gives up the badge width plus 8 px on the badge's side: the right in left-to-right
    // layouts, the left in right-to-left.
    const QRect dateRect =
        l.footer.adjusted(rtl ? badgeSize.width() + 8 : 0, 0, rtl ? 0 : -badgeSize.width() - 8, 0);
    p->drawText(dateRect, align, m_date(text(farm, "created_at")));
    const QRect badgeRect(rtl ? l.footer.left() : l.footer.right() - badgeSize.width(), l.footer.top(),
                          badgeSize.width(), l.footer.height());
    Badge::paint(*p, badgeRect, badge, synced ? Tone::Green : Tone::Gold, option.direction, base);
    p->restore();
}

} // namespace hestal::ui

/*
 * Paints one animal record as a card in a list view, drawing every part with the painter instead
 * of creating widgets. paint reads the record through RecordTableModel::RowRole and turns it into
 * an AnimalCardTexts through texts(). It then draws in layers: the surface, the status-tinted
 * diagonal, the border, the faded breed photo, the avatar, the far-side sex chip and pending mark,
 * the name/tag/status column and the foot. Rectangles are built for left-to-right layout and
 * mirrored with QStyle::visualRect when the option's direction is right-to-left. Besides the row,
 * texts() reads only m_tr, the farm names given to setFarmNames and the today callback.
 */
#include "ui/animals/AnimalCardDelegate.h"

#include "ui/animals/AnimalLook.h"
#include "ui/kit/Pictures.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"
#include "ui/kit/Tr.h"

#include <QApplication>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QPainterPath>

namespace hestal::ui {

namespace {
constexpr int kMargin = 6;   // between cards
constexpr int kPadding = 14; // inside a card
// Side of the round avatar in pixels; the breed drawing inside it is rendered 8 px smaller, at 36.
constexpr int kAvatar = 44;

// A rounded chip with `text`, its fill a tint of `color`, laid from `x` (reading side) on `y`;
// returns its rectangle.
QRect chip(QPainter &p, const QRect &area, int y, const QString &text, const QColor &color, bool dot,
           const QFont &font, Qt::LayoutDirection dir, int leading = 0)
{
    // The painter's own metrics: those of the device the text is drawn on.
    p.setFont(font);
    const QFontMetrics fm = p.fontMetrics();
    // The dot takes 12 px on the reading side. For example, a 50 px text with a dot gives a chip
    // 50 + 18 + 12 = 80 px wide, unless the area minus `leading` is narrower.
    const int dotSpace = dot ? 12 : 0;
    // Two pixels over the rounded advance, so a whole text is never elided.
    const int w = qMin(fm.horizontalAdvance(text) + 18 + dotSpace, area.width() - leading);
    // The ends are rounded with a radius of h/2, so the chip is a pill whatever the font height.
    const int h = fm.height() + 6;
    QRect r(area.left() + leading, y, w, h);
    // Mirrors the rectangle inside `area` for right-to-left, so `leading` is then counted from the
    // right edge.
    r = QStyle::visualRect(dir, area, r);
    QPainterPath path;
    path.addRoundedRect(QRectF(r), h / 2.0, h / 2.0);
    p.fillPath(path, tint(color, 0.12));
    // The ink is chosen against the colour blended at 0.12 into the theme surface, which matches
    // the 0.12 tint the chip is filled with.
    const QColor ink = readableOn(color, blend(color, 0.12, Theme::current().surface));
    QRect textRect = r.adjusted(8, 0, -8, 0);
    if (dot) {
        // The dot's centre sits 11 px in from the reading edge, inside the 12 px kept for it.
        const int cx = dir == Qt::RightToLeft ? r.right() - 11 : r.left() + 11;
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPoint(cx, r.center().y() + 1), 3, 3);
        textRect = dir == Qt::RightToLeft ? textRect.adjusted(0, 0, -dotSpace, 0)
                                          : textRect.adjusted(dotSpace, 0, 0, 0);
    }
    p.setFont(font);
    p.setPen(ink);
    // The text is elided because the width may have been capped to the area.
    p.drawText(textRect, int(Qt::AlignVCenter | Qt::AlignLeading),
               fm.elidedText(text, Qt::ElideRight, textRect.width()));
    // Callers stack the next line under this rectangle; the tag chip uses its bottom to place the
    // status chip.
    return r;
}
} // namespace

// m_tr is kept by reference, so the object behind `tr` must outlive the delegate. `today` is
// called on every texts() call, so each repaint uses the current date.
AnimalCardDelegate::AnimalCardDelegate(const Tr &tr, std::function<QDate()> today, QObject *parent)
    : QStyledItemDelegate(parent), m_tr(tr), m_today(std::move(today))
{
}

// Builds only strings and picture keys. paint lays them out, and tests can check a card's wording
// without painting.
AnimalCardTexts AnimalCardDelegate::texts(const Row &a) const
{
    // When the name is empty, the "no_name" text takes its place and `unnamed` switches the name
    // to muted italics.
    AnimalCardTexts t;
    t.name = rowText(a, "name");
    t.unnamed = t.name.isEmpty();
    if (t.unnamed)
        t.name = m_tr("no_name");
    t.tag = rowText(a, "boucle_number");
    t.sex = sexLabel(m_tr, rowText(a, "sex"));
    // The pending mark is set only when is_synced reads as 0; any other number leaves it empty.
    if (a.value(QLatin1String("is_synced")).toInt() == 0)
        t.pending = QStringLiteral("⟳ ") + m_tr("sync_wait_badge");
    t.status = statusLabel(m_tr, rowText(a, "status"));
    const QString race = rowText(a, "race");
    t.breed = race;
    t.foot = ageText(m_tr, rowText(a, "birth_date"), m_today());
    // QHash::value gives an empty string for an unknown id, so the farm and its " • " are added
    // only when a non-empty name is known.
    if (const QString farm = m_farms.value(rowText(a, "elevage_id")); !farm.isEmpty())
        t.foot += QStringLiteral(" • ") + farm;
    // The photo and the drawing are both chosen by breed; an empty key means that picture is
    // skipped.
    t.photo = Pictures::breedPhoto(race);
    t.drawing = Pictures::breedDrawing(race);
    return t;
}

// When the widget is not a QListView or has no valid grid size, the card falls back to
// kMinCardWidth × kCardHeight, 260 × 168.
QSize AnimalCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // A card fills its cell of the grid.
    if (const auto *view = qobject_cast<const QListView *>(option.widget); view && view->gridSize().isValid())
        return view->gridSize();
    return {kMinCardWidth, kCardHeight};
}

void AnimalCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // The whole record comes from the model's RowRole, not from DisplayRole.
    const Row animal = index.data(RecordTableModel::RowRole).value<Row>();
    const AnimalCardTexts t = texts(animal);
    const Palette &pal = Theme::current();
    const Qt::LayoutDirection dir = option.direction;
    // One status colour drives the diagonal tint, the avatar disc and the status chip.
    const QColor statusInk = statusColor(rowText(animal, "status"));
    // Pictures are rendered at the device's pixel ratio, taken as 1.0 when the painter has no
    // device, so they stay sharp on high-density screens.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    // Paired with the restore at the end, so the pen, font, clip and opacity changes here do not
    // reach the next item.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A 260 × 168 cell gives a 248 × 156 card, leaving 12 px between neighbouring cards.
    const QRect card = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(card), 12, 12);
    painter->fillPath(frame, pal.surface);
    // The status colour fades from the card's upper reading corner across it.
    QLinearGradient diagonal(dir == Qt::RightToLeft ? card.topRight() : card.topLeft(),
                             dir == Qt::RightToLeft ? card.bottomLeft() : card.bottomRight());
    diagonal.setColorAt(0, tint(statusInk, 0.14));
    // The tint fades to nothing 70% of the way along the diagonal, so the far corner shows the
    // plain surface.
    diagonal.setColorAt(0.7, tint(statusInk, 0.0));
    painter->fillPath(frame, diagonal);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // A selected card gets a 2 px accent border, a hovered one a 1 px focus border, and any other
    // card a 1 px border.
    painter->setPen(QPen(selected ? pal.accent : (hovered ? pal.focus : pal.border), selected ? 2 : 1));
    painter->drawPath(frame);

    // The photo is pushed 8 px past the lower corner; the clip trims it to the rounded frame.
    painter->setClipPath(frame);
    if (!t.photo.isEmpty()) {
        // The square photo is the card height minus 30; a 156 px card gives 126 px.
        const int side = card.height() - 30;
        const QPixmap photo = Pictures::render(t.photo, QSize(side, side), dpr);
        if (!photo.isNull()) {
            // Divides by the pixmap's ratio to get its size in logical pixels, the units `where`
            // is laid out in.
            const QSize s = photo.size() / photo.devicePixelRatio();
            QRect where(QPoint(), s);
            where.moveBottomRight(card.bottomRight() + QPoint(8, 8));
            where = QStyle::visualRect(dir, card, where);
            // The photo is drawn at 16% opacity, and full opacity is restored before anything else
            // is drawn.
            painter->setOpacity(0.16);
            painter->drawPixmap(where, photo);
            painter->setOpacity(1.0);
        }
    }
    painter->setClipping(false);

    // A 248 × 156 card gives an inner area of 220 × 128.
    const QRect inner = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // Avatar.
    const QRect avatar = QStyle::visualRect(dir, inner, QRect(inner.topLeft(), QSize(kAvatar, kAvatar)));
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint(statusInk, 0.18));
    painter->drawEllipse(avatar);
    // When there is no drawing key, or rendering gives a null pixmap, the avatar shows the cow
    // emoji at 22 px instead.
    const QPixmap drawing =
        t.drawing.isEmpty() ? QPixmap() : Pictures::render(t.drawing, QSize(kAvatar - 8, kAvatar - 8), dpr);
    if (!drawing.isNull()) {
        const QSize s = drawing.size() / drawing.devicePixelRatio();
        painter->drawPixmap(QRect(avatar.center() - QPoint(s.width() / 2, s.height() / 2), s), drawing);
    } else {
        QFont emoji = option.font;
        emoji.setPixelSize(22);
        painter->setFont(emoji);
        painter->setPen(pal.text);
        painter->drawText(avatar, Qt::AlignCenter, QStringLiteral("🐄"));
    }

    // Sex badge and pending mark on the far side.
    QFont small = option.font;
    small.setPixelSize(11);
    small.setBold(true);
    painter->setFont(small);
    const QFontMetrics smallFm = painter->fontMetrics();
    // The sex chip's width is measured with the same small bold font that chip() draws it with, so
    // the chip exactly fills sexArea.
    const int sexWidth = smallFm.horizontalAdvance(t.sex) + 18;
    const QRect sexArea = QStyle::visualRect(
        dir, inner, QRect(inner.right() - sexWidth + 1, inner.top(), sexWidth, smallFm.height() + 6));
    chip(*painter, sexArea, sexArea.top(), t.sex, sexColor(rowText(animal, "sex")), false, small, dir);
    // Whichever is wider, the sex chip or the pending mark, is kept clear of the name column.
    int farSideWidth = sexWidth;
    if (!t.pending.isEmpty()) {
        const int w = smallFm.horizontalAdvance(t.pending) + 4;
        farSideWidth = qMax(farSideWidth, w);
        const QRect r = QStyle::visualRect(
            dir, inner, QRect(inner.right() - w + 1, sexArea.bottom() + 4, w, smallFm.height()));
        painter->setFont(small);
        painter->setPen(pal.pendingInk);
        painter->drawText(r, int(Qt::AlignVCenter | Qt::AlignTrailing), t.pending);
    }

    // Name, tag and status beside the avatar.
    const int textStart = kAvatar + 12;
    // Example: an inner width of 220 and a 70 px far side leave 220 − 56 − 70 − 8 = 86 px for the
    // name.
    QRect textArea(inner.left() + textStart, inner.top(), inner.width() - textStart - farSideWidth - 8,
                   inner.height());
    textArea = QStyle::visualRect(dir, inner, textArea);
    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    // An unnamed animal is drawn in italics, not bold, and in the muted colour.
    nameFont.setBold(!t.unnamed);
    nameFont.setItalic(t.unnamed);
    painter->setFont(nameFont);
    const QFontMetrics nameFm = painter->fontMetrics();
    painter->setPen(t.unnamed ? pal.muted : pal.text);
    painter->drawText(QRect(textArea.left(), textArea.top(), textArea.width(), nameFm.height()),
                      int(Qt::AlignVCenter | Qt::AlignLeading),
                      nameFm.elidedText(t.name, Qt::ElideRight, textArea.width()));
    // The chips start 4 px under the name line.
    int y = textArea.top() + nameFm.height() + 4;
    if (!t.tag.isEmpty()) {
        QFont mono = small;
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        const QRect r =
            chip(*painter, inner, y, t.tag, QColor(0xd9, 0x77, 0x06), false, mono, dir, textStart);
        // The status chip goes 5 px under the tag chip, or straight under the name when there is
        // no tag.
        y = r.bottom() + 5;
    }
    QFont statusFont = small;
    chip(*painter, inner, y, t.status, statusInk, true, statusFont, dir, textStart);

    // Foot: breed, then age and farm.
    QFont footFont = option.font;
    footFont.setPixelSize(12);
    painter->setFont(footFont);
    const QFontMetrics footFm = painter->fontMetrics();
    // The foot line is the last text line at the bottom of `inner`; the breed line sits one line
    // height and 2 px above it.
    const QRect footAge(inner.left(), inner.bottom() - footFm.height() + 1, inner.width(), footFm.height());
    painter->setPen(pal.muted);
    painter->drawText(footAge, int(Qt::AlignVCenter | Qt::AlignLeading),
                      footFm.elidedText(t.foot, Qt::ElideRight, footAge.width()));
    if (!t.breed.isEmpty()) {
        QFont breedFont = footFont;
        breedFont.setBold(true);
        painter->setFont(breedFont);
        painter->setPen(pal.text);
        const QRect breed = footAge.translated(0, -footFm.height() - 2);
        painter->drawText(breed, int(Qt::AlignVCenter | Qt::AlignLeading), t.breed);
    }
    // Undoes every state change made since the save at the start.
    painter->restore();
}

} // namespace hestal::ui

/*
 * Paints the name column of the herd table. The style first draws the item background with its
 * text removed; then come a round avatar tinted from the status and carrying the breed drawing,
 * the name, and an optional pending-sync line. avatarPixmap renders each avatar into the global
 * QPixmapCache under a key built from every input that changes the image, so rows that look the
 * same reuse one pixmap. sizeHint widens the style's hint so the column leaves room for the
 * avatar.
 */
#include "ui/animals/AnimalNameDelegate.h"

#include "ui/animals/AnimalLook.h"
#include "ui/kit/Pictures.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"
#include "ui/kit/Tr.h"

#include <QPainter>
#include <QPixmapCache>

namespace hestal::ui {

namespace {
constexpr int kAvatar = 28;

// The round avatar: the status tint and the breed drawing, or 🐄 for a breed without one. Drawn
// once per look and kept in the pixmap cache: an antialiased disc and a colour emoji, laid out
// again at every frame, cost more than the rest of the row while the table scrolls.
QPixmap avatarPixmap(const QColor &fill, const QString &drawing, const QFont &font, const QColor &ink,
                     qreal dpr)
{
    // The key holds the fill, drawing, font, ink and device pixel ratio. Leaving any of them out
    // would let a pixmap drawn for one look or screen be returned for another.
    const QString key = QStringLiteral("hestal-animal-avatar:%1:%2:%3:%4:%5")
                            .arg(fill.rgba())
                            .arg(drawing, font.key())
                            .arg(ink.rgba())
                            .arg(dpr);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    // The pixmap is allocated at physical size and tagged with the ratio: a 28-pixel avatar on a
    // 2x screen is 56 device pixels and still paints as 28 logical pixels.
    pm = QPixmap(QSize(kAvatar, kAvatar) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect avatar(0, 0, kAvatar, kAvatar);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(avatar);
    // An empty drawing skips the render. A render that returns a null pixmap also falls through to
    // the emoji branch.
    const QPixmap pix = drawing.isEmpty() ? QPixmap() : Pictures::render(drawing, QSize(22, 22), dpr);
    if (!pix.isNull()) {
        // The rendered size is brought back to logical pixels before centring; otherwise a
        // high-DPI drawing would be placed off centre and drawn too large.
        const QSize s = pix.size() / pix.devicePixelRatio();
        p.drawPixmap(QRect(avatar.center() - QPoint(s.width() / 2, s.height() / 2), s), pix);
    } else {
        QFont emoji = font;
        emoji.setPixelSize(15);
        p.setFont(emoji);
        p.setPen(ink);
        p.drawText(avatar, Qt::AlignCenter, QStringLiteral("🐄"));
    }
    p.end();
    // The cache may evict older entries when it is full; a later miss simply redraws the avatar.
    QPixmapCache::insert(key, pm);
    return pm;
}
} // namespace

AnimalNameDelegate::AnimalNameDelegate(const Tr &tr, QObject *parent) : RecordTableDelegate(parent), m_tr(tr)
{
}

QSize AnimalNameDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The style's hint measures only the text, so the avatar width and 24 pixels of spacing are
    // added on top.
    s.setWidth(s.width() + kAvatar + 24);
    return s;
}

void AnimalNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString name = opt.text;
    // The text is cleared so the style paints only the background, selection and focus; the name
    // is drawn by hand beside the avatar afterwards.
    opt.text.clear();
    const QWidget *widget = option.widget;
    // Without a widget there is no style, so the background is skipped but the avatar and the name
    // are still drawn.
    if (QStyle *style = widget ? widget->style() : nullptr)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const Row animal = index.data(RecordTableModel::RowRole).value<Row>();
    const Palette &pal = Theme::current();
    const Qt::LayoutDirection dir = option.direction;
    const QRect cell = option.rect.adjusted(8, 0, -8, 0);
    // Saving and restoring the painter keeps the font, pen and antialiasing changes below from
    // leaking into other cells.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRect avatar(cell.left(), cell.top() + (cell.height() - kAvatar) / 2, kAvatar, kAvatar);
    // visualRect mirrors the rectangle in a right-to-left layout, which moves the avatar to the
    // right edge of the cell.
    avatar = QStyle::visualRect(dir, cell, avatar);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The avatar fill is the status colour passed through tint at 0.18. An empty or unknown status
    // gives the grey from AnimalLook.
    painter->drawPixmap(avatar.topLeft(), avatarPixmap(tint(statusColor(rowText(animal, "status")), 0.18),
                                                       Pictures::breedDrawing(rowText(animal, "race")),
                                                       option.font, pal.text, dpr));

    QRect text = cell.adjusted(kAvatar + 10, 0, 0, 0);
    text = QStyle::visualRect(dir, cell, text);
    const bool unnamed = rowText(animal, "name").isEmpty();
    // A row without is_synced also reads as 0 and shows the pending badge.
    const bool pending = animal.value(QLatin1String("is_synced")).toInt() == 0;
    QFont nameFont = option.font;
    nameFont.setItalic(unnamed);
    nameFont.setBold(!unnamed);
    const QFontMetrics fm(nameFont);
    QFont small = option.font;
    small.setPixelSize(10);
    small.setBold(true);
    const QFontMetrics smallFm(small);
    // The name line and, when the animal is pending, the badge line are stacked and centred as one
    // block. For example, a 16-pixel name and a 12-pixel badge in a 40-pixel cell make a 28-pixel
    // block that starts 6 pixels down.
    const int block = fm.height() + (pending ? smallFm.height() : 0);
    const int top = text.top() + (text.height() - block) / 2;
    painter->setFont(nameFont);
    painter->setPen(unnamed ? pal.muted : pal.text);
    painter->drawText(QRect(text.left(), top, text.width(), fm.height()),
                      int(Qt::AlignVCenter | Qt::AlignLeading),
                      fm.elidedText(name, Qt::ElideRight, text.width()));
    if (pending) {
        painter->setFont(small);
        painter->setPen(pal.pendingInk);
        painter->drawText(QRect(text.left(), top + fm.height(), text.width(), smallFm.height()),
                          int(Qt::AlignVCenter | Qt::AlignLeading),
                          QStringLiteral("⟳ ") + m_tr("sync_wait_badge").toUpper());
    }
    painter->restore();
}

} // namespace hestal::ui

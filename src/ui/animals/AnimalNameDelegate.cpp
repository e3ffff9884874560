#include "ui/animals/AnimalNameDelegate.h"

#include "ui/animals/AnimalLook.h"
#include "ui/kit/Pictures.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"
#include "ui/kit/Tr.h"

#include <QPainter>

namespace hestal::ui {

namespace {
constexpr int kAvatar = 28;
}

AnimalNameDelegate::AnimalNameDelegate(const Tr &tr, QObject *parent) : RecordTableDelegate(parent), m_tr(tr)
{
}

QSize AnimalNameDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setWidth(s.width() + kAvatar + 24);
    return s;
}

void AnimalNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString name = opt.text;
    opt.text.clear();
    const QWidget *widget = option.widget;
    if (QStyle *style = widget ? widget->style() : nullptr)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const Row animal = index.data(RecordTableModel::RowRole).value<Row>();
    const Palette &pal = Theme::current();
    const Qt::LayoutDirection dir = option.direction;
    const QRect cell = option.rect.adjusted(8, 0, -8, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRect avatar(cell.left(), cell.top() + (cell.height() - kAvatar) / 2, kAvatar, kAvatar);
    avatar = QStyle::visualRect(dir, cell, avatar);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint(statusColor(rowText(animal, "status")), 0.18));
    painter->drawEllipse(avatar);
    const QString drawing = Pictures::breedDrawing(rowText(animal, "race"));
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pix = drawing.isEmpty() ? QPixmap() : Pictures::render(drawing, QSize(22, 22), dpr);
    if (!pix.isNull()) {
        const QSize s = pix.size() / pix.devicePixelRatio();
        painter->drawPixmap(QRect(avatar.center() - QPoint(s.width() / 2, s.height() / 2), s), pix);
    } else {
        QFont emoji = option.font;
        emoji.setPixelSize(15);
        painter->setFont(emoji);
        painter->setPen(pal.text);
        painter->drawText(avatar, Qt::AlignCenter, QStringLiteral("🐄"));
    }

    QRect text = cell.adjusted(kAvatar + 10, 0, 0, 0);
    text = QStyle::visualRect(dir, cell, text);
    const bool unnamed = rowText(animal, "name").isEmpty();
    const bool pending = animal.value(QLatin1String("is_synced")).toInt() == 0;
    QFont nameFont = option.font;
    nameFont.setItalic(unnamed);
    nameFont.setBold(!unnamed);
    const QFontMetrics fm(nameFont);
    QFont small = option.font;
    small.setPixelSize(10);
    small.setBold(true);
    const QFontMetrics smallFm(small);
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

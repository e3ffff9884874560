/*
 * Lists one row per collar with its live heat status. A flat model holds the statuses, a delegate
 * paints every row itself, and a QListView wires the two together. setStatuses swaps the whole
 * list under a model reset. The delegate fetches the full status through StatusRole and builds
 * three texts: cow line, collar with last reading, and score. It then paints the card, texts,
 * trend line and score chip, mirroring their positions in right-to-left layouts.
 */
#include "ui/heat/HeatOverviewList.h"

#include "ui/kit/DateFormats.h"
#include "ui/kit/SemanticPalette.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"
#include "ui/kit/Tr.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace hestal::ui {

namespace {
// This fixed row height lets the view use uniform item sizes.
constexpr int kRowHeight = 64;
constexpr int kTrendWidth = 120;
constexpr int kChipWidth = 132;
} // namespace

void HeatOverviewModel::setStatuses(QList<CollarHeatStatus> statuses)
{
    beginResetModel();
    m_statuses = std::move(statuses);
    endResetModel();
}

int HeatOverviewModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: child indexes have no rows.
    return parent.isValid() ? 0 : int(m_statuses.size());
}

QVariant HeatOverviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_statuses.size())
        return {};
    const CollarHeatStatus &s = m_statuses[index.row()];
    if (role == StatusRole)
        return QVariant::fromValue(s);
    // The display and accessible text is the animal name, or animalNumber when the name is empty.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return s.animalName.isEmpty() ? s.animalNumber : s.animalName;
    return {};
}

HeatOverviewDelegate::HeatOverviewDelegate(Tr &tr, std::function<QString()> language, QObject *parent)
    : QStyledItemDelegate(parent), m_tr(tr), m_language(std::move(language))
{
}

QStringList HeatOverviewDelegate::texts(const CollarHeatStatus &s) const
{
    const QString collar = m_tr("heatlive_collar").replace(QLatin1String("{n}"), s.animalNumber);
    QString cow = m_tr("heatlive_no_cow");
    // With both name and boucle the cow line is "name · boucle". With one, it is that one. With
    // neither, it is the heatlive_no_cow text.
    if (!s.animalName.isEmpty() || !s.boucleNumber.isEmpty())
        cow = s.boucleNumber.isEmpty() ? s.animalName
              : s.animalName.isEmpty() ? s.boucleNumber
                                       : s.animalName + QStringLiteral(" · ") + s.boucleNumber;
    QString last = QStringLiteral("—");
    // lastReading is epoch seconds read as UTC and shown in local time; zero or less shows a dash.
    if (s.lastReading > 0) {
        const DateFormats f(m_language());
        const QDateTime at = QDateTime::fromSecsSinceEpoch(s.lastReading, Qt::UTC).toLocalTime();
        last = f.shortDate(at.date()) + QLatin1Char(' ') + f.time(at.time());
    }
    const QString reading = m_tr("heatlive_last_reading").replace(QLatin1String("{t}"), last);
    QString score;
    // A status that is not ready shows the learning text. Otherwise 0.82 with inHeat gives "82% ·
    // " plus the in-heat text.
    if (!s.ready)
        score = m_tr("heatlive_learning");
    else
        score = QString::number(std::lround(100 * s.score)) + QLatin1Char('%') +
                (s.inHeat ? QStringLiteral(" · ") + m_tr("heatlive_in_heat") : QString());
    return {cow, collar + QStringLiteral(" · ") + reading, score};
}

QSize HeatOverviewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The width follows the view; the height is always kRowHeight.
    return {option.rect.width(), kRowHeight};
}

void HeatOverviewDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const auto s = index.data(HeatOverviewModel::StatusRole).value<CollarHeatStatus>();
    const Palette &pal = Theme::current();
    const SemanticPalette semantic = SemanticPalette::forTheme(pal.name);
    const QStringList t = texts(s);
    const bool rtl = option.direction == Qt::RightToLeft;
    // The content area is inset 12 px sideways and 6 px vertically, inside the card drawn 4 and 3
    // px in.
    const QRect r = option.rect.adjusted(12, 6, -12, -6);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(pal.border, 1));
    p->setBrush(pal.surface);
    p->drawRoundedRect(QRectF(option.rect.adjusted(4, 3, -4, -3)), 8, 8);

    // Score chip at the trailing end, trend before it, texts at the leading end.
    QRect chip(0, r.top() + (r.height() - 26) / 2, kChipWidth, 26);
    QRect trend(0, r.top() + 8, kTrendWidth, r.height() - 16);
    if (rtl) {
        chip.moveLeft(r.left());
        trend.moveLeft(chip.right() + 12);
    } else {
        chip.moveRight(r.right());
        trend.moveRight(chip.left() - 12);
    }
    const QRect text = rtl ? QRect(trend.right() + 12, r.top(), r.right() - trend.right() - 12, r.height())
                           : QRect(r.left(), r.top(), trend.left() - 12 - r.left(), r.height());

    QFont bold = option.font;
    bold.setBold(true);
    p->setFont(bold);
    p->setPen(pal.text);
    const Qt::Alignment side = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const QFontMetrics fmBold(bold);
    // The name goes in the upper half in bold and the collar line in the lower half, muted. Each
    // is elided to the text width.
    p->drawText(text.adjusted(0, 0, 0, -text.height() / 2), side,
                fmBold.elidedText(t[0], Qt::ElideRight, text.width()));
    p->setFont(option.font);
    p->setPen(pal.muted);
    p->drawText(text.adjusted(0, text.height() / 2, 0, 0), side,
                QFontMetrics(option.font).elidedText(t[1], Qt::ElideRight, text.width()));

    // The trend: the last hours' scores on 0–1, with the alert line.
    if (s.trend.size() >= 2) {
        p->setPen(QPen(pal.border, 1, Qt::DashLine));
        const double alertY = trend.bottom() - 0.65 * trend.height();
        p->drawLine(QPointF(trend.left(), alertY), QPointF(trend.right(), alertY));
        QPainterPath path;
        for (qsizetype i = 0; i < s.trend.size(); ++i) {
            const double x = trend.left() + trend.width() * double(i) / double(s.trend.size() - 1);
            const QPointF pt(rtl ? trend.right() - (x - trend.left()) : x,
                             trend.bottom() - std::clamp(s.trend[i], 0.0, 1.0) * trend.height());
            i == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        p->setPen(QPen(semantic.heatScore(heatScoreClass(s.score)), 2));
        p->setBrush(Qt::NoBrush);
        p->drawPath(path);
    }

    // The chip: the score's class colour, or muted while learning.
    const QColor tone = s.ready ? semantic.heatScore(heatScoreClass(s.score)) : pal.muted;
    p->setPen(Qt::NoPen);
    p->setBrush(tint(tone, 0.14));
    p->drawRoundedRect(QRectF(chip), 13, 13);
    p->setPen(readableOn(tone, pal.surface));
    QFont small = option.font;
    small.setBold(s.ready);
    p->setFont(small);
    p->drawText(chip.adjusted(8, 0, -8, 0), Qt::AlignCenter,
                QFontMetrics(small).elidedText(t[2], Qt::ElideRight, chip.width() - 16));
    // Restoring the saved painter state keeps the pen, brush and font changes from leaking into
    // other items.
    p->restore();
}

HeatOverviewList::HeatOverviewList(Tr &tr, std::function<QString()> language, QWidget *parent)
    : QListView(parent), m_model(new HeatOverviewModel(this)),
      m_delegate(new HeatOverviewDelegate(tr, std::move(language), this))
{
    setObjectName(QStringLiteral("heatOverviewList"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    // No selection, because the rows are painted as cards and have no selected look.
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

} // namespace hestal::ui

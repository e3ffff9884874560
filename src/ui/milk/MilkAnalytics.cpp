/*
 * Builds the milk analytics tab as a two-page stack: page 0 holds three figure cards, a seven-day
 * bar chart and a morning/evening share card, while page 1 holds grey placeholder cards. show()
 * stores the stats and the reference day, runs refresh() and flips to page 0; showLoading() flips
 * to page 1. refresh() is also bound to the translator, so labels, dates and units are rebuilt
 * from the stored stats without a new read.
 */
#include "ui/milk/MilkAnalytics.h"

#include "core/i18n/LanguageState.h"
#include "ui/kit/BarChart.h"
#include "ui/kit/Card.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/Label.h"
#include "ui/kit/Placeholder.h"
#include "ui/kit/ShareBar.h"
#include "ui/kit/Tr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace hestal::ui {

namespace {
// Fixed colours of the two split parts, morning first.
const QColor kMorning(0x3b, 0x82, 0xf6);
const QColor kEvening(0xf5, 0x9e, 0x0b);

// Example: litres(12.345, 1) gives "12.3 L".
QString litres(double value, int decimals)
{
    return QStringLiteral("%1 L").arg(value, 0, 'f', decimals);
}
} // namespace

MilkAnalytics::MilkAnalytics(Tr &tr, QWidget *parent) : QWidget(parent), m_tr(tr)
{
    setObjectName(QStringLiteral("milkAnalytics"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);
    auto *content = new QWidget(m_pages);
    // The content page is added first, so it has index 0 and the loading page gets 1, the indices
    // showLoading(), isLoading() and show() rely on.
    m_pages->addWidget(content);
    auto *loading = new QWidget(m_pages);
    auto *grey = new QVBoxLayout(loading);
    grey->setContentsMargins(0, 0, 0, 0);
    grey->addWidget(Placeholder::cards(3, QStringLiteral("milkAnalyticsLoading"), loading));
    grey->addStretch(1);
    m_pages->addWidget(loading);

    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(12);
    auto figure = [&](const QString &name, const char *labelKey, Tone tone) {
        auto *f = new FigureCard(name, QString(), content);
        m_tr.text(f->label(), labelKey);
        f->setTone(tone);
        figures->addWidget(f, 1);
        return f;
    };
    m_todayFigure = figure(QStringLiteral("milkFigureToday"), "milk_today", Tone::Green);
    m_tr.text(m_todayFigure->subText(), "milk_today_sub");
    m_week = figure(QStringLiteral("milkFigureWeek"), "milk_total_week", Tone::Blue);
    m_tr.text(m_week->subText(), "milk_last_7days");
    m_average = figure(QStringLiteral("milkFigureAverage"), "milk_avg", Tone::Gold);
    v->addLayout(figures);

    auto *week = new Card(QStringLiteral("milkWeekCard"), content);
    m_tr.text(week->title(), "milk_last_7days");
    m_chart = new BarChart(week);
    m_chart->setObjectName(QStringLiteral("milkWeekChart"));
    m_chart->setMinimumHeight(200);
    week->body()->addWidget(m_chart);
    v->addWidget(week);

    auto *split = new Card(QStringLiteral("milkSplitCard"), content);
    m_splitCard = split;
    m_tr.text(split->title(), "milk_sessions_split");
    m_split = new ShareBar(split);
    m_split->setObjectName(QStringLiteral("milkSplitBar"));
    m_split->setBarHeight(12);
    split->body()->addWidget(m_split);
    auto *legend = new QHBoxLayout;
    m_morning = makeLabel(split, QStringLiteral("milkSplitMorning"), QStringLiteral("muted"));
    m_evening = makeLabel(split, QStringLiteral("milkSplitEvening"), QStringLiteral("muted"));
    legend->addWidget(m_morning);
    legend->addStretch(1);
    legend->addWidget(m_evening);
    split->body()->addLayout(legend);
    v->addWidget(split);
    v->addStretch(1);
    // Re-runs refresh() whenever the translator's language changes, so dated labels and units
    // follow the new locale.
    m_tr.bind(this, [this] { refresh(); });
}

void MilkAnalytics::showLoading()
{
    m_pages->setCurrentIndex(1);
}

bool MilkAnalytics::isLoading() const
{
    return m_pages->currentIndex() == 1;
}

void MilkAnalytics::show(const MilkStats &stats, const QDate &today)
{
    m_stats = stats;
    m_today = today;
    refresh();
    m_pages->setCurrentIndex(0);
}

void MilkAnalytics::refresh()
{
    const DateFormats dates(m_tr.language().language());
    QList<double> values;
    QStringList labels, valueTexts;
    double week = 0;
    // Walks from six days before m_today up to m_today itself, looking each day up in byDay by its
    // YYYY-MM-DD text, so the last bar, index 6, is today.
    for (int i = 6; i >= 0; --i) {
        const QDate day = m_today.addDays(-i);
        const double sum = m_stats.byDay.value(day.toString(Qt::ISODate));
        week += sum;
        values << sum;
        labels << dates.locale().toString(day, QStringLiteral("d MMM"));
        // Bar captions are whole litres and blank for days without yield, e.g. 41.6 becomes "42L".
        valueTexts << (sum > 0 ? QStringLiteral("%1L").arg(std::round(sum), 0, 'f', 0) : QString());
    }
    m_chart->setData(values, labels, valueTexts);
    // Index 6 is the last bar, which the loop made today's.
    m_chart->setHighlighted(6);
    m_chart->setEmptyText(m_tr("milk_no_data"));
    m_chart->setAccessibleName(m_tr("milk_last_7days"));

    // values.last() is today's sum because the loop ends at i = 0.
    m_todayFigure->setValue(litres(values.last(), 1));
    // The week total is rounded before formatting, so it shows with no decimals.
    m_week->setValue(litres(std::round(week), 0));
    // With no records the mean shows as 0.0 L, whatever m_stats.average holds.
    m_average->setValue(litres(m_stats.records > 0 ? m_stats.average : 0.0, 1));
    m_average->subText()->setText(QStringLiteral("%1 %2").arg(m_stats.records).arg(m_tr("milk_pending_sub")));

    // Only morning and evening yields enter the split; totals of a whole day do not.
    const double both = m_stats.morning + m_stats.evening;
    m_splitCard->setVisible(m_stats.morning > 0 || m_stats.evening > 0);
    const int morningShare = both > 0 ? int(std::lround(m_stats.morning / both * 100)) : 0;
    // Evening takes the remainder instead of being rounded on its own, so the shares add to 100:
    // morning 1 L and evening 2 L give lround(33.3) = 33 and 67, not 33 and 67 rounded separately
    // to 33 and 67 only by luck.
    const int eveningShare = both > 0 ? 100 - morningShare : 0;
    m_split->setParts({{double(morningShare), kMorning, QStringLiteral("%1 %").arg(morningShare)},
                       {double(eveningShare), kEvening, QStringLiteral("%1 %").arg(eveningShare)}});
    m_morning->setText(QStringLiteral("%1 %2").arg(m_tr("session_morning"), litres(m_stats.morning, 1)));
    m_evening->setText(QStringLiteral("%1 %2").arg(m_tr("session_evening"), litres(m_stats.evening, 1)));
}

} // namespace hestal::ui

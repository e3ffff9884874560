#pragma once
// The analytics tab over every yield: today's production, the seven-day total, the mean per
// record, the seven-day bar chart and the morning/evening split.
// objectNames: "milkAnalytics", "milkFigure{Today,Week,Average}", "milkWeekCard", "milkWeekChart",
// "milkSplitCard", "milkSplitBar", "milkSplitMorning", "milkSplitEvening"; "milkAnalyticsLoading"
// (grey cards while the figures are read).
#include "core/db/RecordStore.h"

#include <QDate>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace hestal::ui {

class BarChart;
class FigureCard;
class ShareBar;
class Tr;

class MilkAnalytics : public QWidget {
    Q_OBJECT
public:
    MilkAnalytics(Tr &tr, QWidget *parent = nullptr);

    // Grey cards in place of the figures until show() gives them.
    void showLoading();
    [[nodiscard]] bool isLoading() const;
    // The figures of `stats`, whose daily sums cover the seven days ending `today`.
    void show(const MilkStats &stats, const QDate &today);
    [[nodiscard]] BarChart *chart() const { return m_chart; }

private:
    void refresh();

    Tr &m_tr;
    MilkStats m_stats;
    QDate m_today;
    QStackedWidget *m_pages = nullptr;
    FigureCard *m_todayFigure = nullptr;
    FigureCard *m_week = nullptr;
    FigureCard *m_average = nullptr;
    BarChart *m_chart = nullptr;
    QWidget *m_splitCard = nullptr;
    ShareBar *m_split = nullptr;
    QLabel *m_morning = nullptr;
    QLabel *m_evening = nullptr;
};

} // namespace hestal::ui

#pragma once
// The herd's collars on the heat screen's overview: for each, its cow, the time of its last
// reading, its latest heat score in the score's class colour and the scores of its last hours
// as a small trend. A collar still learning its cow's habits says so instead of a score.
// objectNames: "heatOverviewList".
#include "core/host/HeatLive.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace hestal::ui {

class Tr;

class HeatOverviewModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int StatusRole = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;
    void setStatuses(QList<CollarHeatStatus> statuses);
    [[nodiscard]] const QList<CollarHeatStatus> &statuses() const { return m_statuses; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<CollarHeatStatus> m_statuses;
};

class HeatOverviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    HeatOverviewDelegate(Tr &tr, std::function<QString()> language, QObject *parent = nullptr);
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The texts a row shows, in reading order (tests read them).
    [[nodiscard]] QStringList texts(const CollarHeatStatus &s) const;

private:
    Tr &m_tr;
    std::function<QString()> m_language;
};

class HeatOverviewList : public QListView {
    Q_OBJECT
public:
    HeatOverviewList(Tr &tr, std::function<QString()> language, QWidget *parent = nullptr);
    [[nodiscard]] HeatOverviewModel *overviewModel() const { return m_model; }
    [[nodiscard]] HeatOverviewDelegate *overviewDelegate() const { return m_delegate; }

private:
    HeatOverviewModel *m_model;
    HeatOverviewDelegate *m_delegate;
};

} // namespace hestal::ui

Q_DECLARE_METATYPE(hestal::CollarHeatStatus)

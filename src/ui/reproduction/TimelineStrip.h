#pragma once
// The painted row of a cycle's milestones: a dot per milestone (filled when completed, outlined
// otherwise), its label, date and detail under it, the badge "Prochain" over the next one, and
// between neighbours a connector with the gap in days. Reading order follows the layout
// direction, so the strip runs right to left in Arabic. Colours of the theme are read at paint
// time.
#include "ui/reproduction/CycleMilestones.h"

#include <QWidget>

namespace hestal::ui {

class TimelineStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlotWidth = 150;
    static constexpr int kMinWidth = 600;

    explicit TimelineStrip(QWidget *parent = nullptr);

    void setMilestones(QList<Milestone> milestones);
    [[nodiscard]] const QList<Milestone> &milestones() const { return m_milestones; }
    // Where milestone `i`'s dot is drawn, in widget coordinates.
    [[nodiscard]] QPoint dotCenter(int i) const;
    // The gap in days drawn between milestones i and i + 1.
    [[nodiscard]] int gapDays(int i) const;
    // The colour of the connector between milestones i and i + 1.
    [[nodiscard]] QColor connectorColor(int i) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QList<Milestone> m_milestones;
};

} // namespace hestal::ui

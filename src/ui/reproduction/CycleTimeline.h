#pragma once
// The milestone timeline of one cycle, under the heading "Chronologie du cycle"; the strip keeps
// 150 pixels per milestone (600 at least) and scrolls sideways when the room is narrower.
// objectNames: "cycleTimeline"; inside "timelineHeading", "timelineScroll", "timelineStrip".
#include "core/db/Database.h"

#include <QDate>
#include <QWidget>

namespace hestal::ui {

class TimelineStrip;

class CycleTimeline : public QWidget {
    Q_OBJECT
public:
    explicit CycleTimeline(QWidget *parent = nullptr);

    // Shows `cycle` (a cycle view record with its inseminations) as seen on `today`.
    void setCycle(const Row &cycle, const QDate &today);
    [[nodiscard]] TimelineStrip *strip() const { return m_strip; }

private:
    TimelineStrip *m_strip;
};

} // namespace hestal::ui

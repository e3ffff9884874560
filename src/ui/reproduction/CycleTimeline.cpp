/*
 * Builds the cycle timeline: a heading above a sideways-scrolling area that hosts the strip. Each
 * setCycle hands the strip the milestones computed from the cycle and the day it is seen on.
 */
#include "ui/reproduction/CycleTimeline.h"

#include "ui/kit/Label.h"
#include "ui/reproduction/CycleMilestones.h"
#include "ui/reproduction/TimelineStrip.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hestal::ui {

CycleTimeline::CycleTimeline(QWidget *parent) : QWidget(parent), m_strip(new TimelineStrip)
{
    setObjectName(QStringLiteral("cycleTimeline"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *heading = makeLabel(this, QStringLiteral("timelineHeading"), QStringLiteral("heading"));
    heading->setText(QStringLiteral("Chronologie du cycle"));
    layout->addWidget(heading);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("timelineScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(m_strip);
    // The area's height is the strip's height at construction plus 16 pixels; vertical scrolling
    // is off, so a strip that grew taller later would be cut.
    scroll->setFixedHeight(m_strip->height() + 16);
    layout->addWidget(scroll);
}

void CycleTimeline::setCycle(const Row &cycle, const QDate &today)
{
    m_strip->setMilestones(cycleMilestones(cycle, today));
}

} // namespace hestal::ui

/*
 * Builds a row of tab buttons, each followed by a count label, kept in m_tabs in the order they
 * were added. The row layout holds them as button–bubble pairs ahead of a trailing stretch. select
 * is the only place that changes m_current. It updates each button's "active" property, repolishes
 * each button so the stylesheet reacts, and emits currentChanged. Clicks, setCurrent and the
 * arrow/Home/End keys caught by the event filter all go through it.
 */
#include "ui/kit/TabStrip.h"

#include "ui/kit/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace hestal::ui {

TabStrip::TabStrip(const QString &name, QWidget *parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setObjectName(name);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(4);
    // The stretch starts at index 0. Tabs are inserted before it, so they stay packed at the
    // leading edge.
    m_row->addStretch(1);
}

QPushButton *TabStrip::addTab(const QString &key)
{
    auto *b = new QPushButton(this);
    b->setObjectName(QStringLiteral("tab_") + key);
    b->setProperty("tab", true);
    b->setProperty("active", false);
    b->setFocusPolicy(Qt::StrongFocus);
    b->installEventFilter(this);
    auto *bubble = new QLabel(this);
    bubble->setObjectName(QStringLiteral("tabCount_") + key);
    bubble->setProperty("role", QStringLiteral("tabCount"));
    bubble->setAlignment(Qt::AlignCenter);
    bubble->hide();
    // Each tab takes two layout slots. Example: with two tabs present, the third button goes in at
    // 4 and its bubble at 5, just ahead of the stretch.
    const int at = int(m_tabs.size()) * 2;
    m_row->insertWidget(at, b);
    m_row->insertWidget(at + 1, bubble);
    m_tabs.append({key, b, bubble});
    const int index = int(m_tabs.size()) - 1;
    // The index is captured when the tab is added. Tabs are never removed here, so it keeps naming
    // the same tab.
    connect(b, &QPushButton::clicked, this, [this, index] { select(index, false); });
    // The first tab added becomes current at once and currentChanged is emitted for it.
    if (m_current < 0)
        select(0, false);
    return b;
}

int TabStrip::indexOf(const QString &key) const
{
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].key == key)
            return i;
    return -1;
}

void TabStrip::setCount(const QString &key, std::optional<int> count)
{
    const int i = indexOf(key);
    // An unknown key is ignored.
    if (i < 0)
        return;
    m_tabs[i].bubble->setVisible(count.has_value());
    m_tabs[i].bubble->setText(count ? QString::number(*count) : QString());
}

void TabStrip::setCurrent(const QString &key)
{
    const int i = indexOf(key);
    if (i >= 0)
        select(i, false);
}

QString TabStrip::current() const
{
    return m_current >= 0 ? m_tabs[m_current].key : QString();
}

void TabStrip::select(int index, bool focus)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    // Focus moves before the early return, so Home on the tab that is already current still moves
    // focus to it.
    if (focus)
        m_tabs[index].button->setFocus(Qt::TabFocusReason);
    if (index == m_current)
        return;
    m_current = index;
    for (int i = 0; i < m_tabs.size(); ++i) {
        m_tabs[i].button->setProperty("active", i == index);
        // The stylesheet's [active="true"] rule is matched at polish time only, so each button is
        // repolished after its property changes.
        Theme::repolish(m_tabs[i].button);
    }
    Q_EMIT currentChanged(m_tabs[index].key);
}

bool TabStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    int from = -1;
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].button == watched)
            from = i;
    if (from < 0)
        return QWidget::eventFilter(watched, event);
    // "Next" is to the right in a left-to-right layout and to the left in Arabic.
    const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    const int last = int(m_tabs.size()) - 1;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Right:
        // Clamped, not wrapped. In left to right, Left on the first tab gives clamp(−1, 0, last) =
        // 0, so focus stays and nothing is emitted.
        select(std::clamp(from + forward, 0, last), true);
        return true;
    case Qt::Key_Left:
        select(std::clamp(from - forward, 0, last), true);
        return true;
    case Qt::Key_Home:
        select(0, true);
        return true;
    case Qt::Key_End:
        select(last, true);
        return true;
    default:
        // Other keys, such as Space and Enter, go on to the button and trigger its click.
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace hestal::ui

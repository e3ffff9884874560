/*
 * Builds the top bar as one row: icon and title, a stretch, then a trailing layout for the
 * screen's buttons. A title key is bound through Tr so it re-translates; otherwise the fixed title
 * is set once. refreshIcon redraws the icon at construction, on setIconColor and on every style
 * change.
 */
#include "ui/kit/TopBar.h"

#include "ui/kit/Icons.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace hestal::ui {

TopBar::TopBar(Tr &tr, const QString &icon, const char *titleKey, const QString &fixedTitle, QWidget *parent)
    : QWidget(parent), m_iconName(icon), m_icon(new QLabel(this)), m_title(new QLabel(this))
{
    setObjectName(QStringLiteral("topBar"));
    // Without this a plain QWidget subclass would not paint the stylesheet background for #topBar.
    setAttribute(Qt::WA_StyledBackground);
    m_icon->setObjectName(QStringLiteral("topBarIcon"));
    m_title->setObjectName(QStringLiteral("topBarTitle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(12);
    row->addWidget(m_icon);
    row->addWidget(m_title);
    row->addStretch(1);
    // Created without a parent; addLayout below adopts it into the row.
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(8);
    row->addLayout(m_trailing);
    // A null or empty key falls back to the fixed title.
    if (titleKey && *titleKey)
        tr.text(m_title, titleKey);
    else
        m_title->setText(fixedTitle);
    refreshIcon();
}

void TopBar::setIconColor(const QColor &color)
{
    m_iconColor = color;
    refreshIcon();
}

void TopBar::changeEvent(QEvent *event)
{
    // A theme switch restyles the app: the icon follows the new accent colour.
    if (event->type() == QEvent::StyleChange)
        refreshIcon();
    QWidget::changeEvent(event);
}

void TopBar::refreshIcon()
{
    // m_iconName is only set in the constructor, so a bar built without an icon keeps the label
    // hidden.
    if (m_iconName.isEmpty()) {
        m_icon->hide();
        return;
    }
    // An invalid (unset) colour means follow the theme accent, read again on each refresh; a
    // colour set explicitly stays through theme switches.
    const QColor c = m_iconColor.isValid() ? m_iconColor : Theme::current().accent;
    m_icon->setPixmap(Icons::pixmap(m_iconName, c, 22));
}

} // namespace hestal::ui

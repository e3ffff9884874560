/*
 * Lays out a framed card as an outer vertical layout that holds an optional header row above a
 * body layout for the caller's content. title and link build the header on first use and insert it
 * at index 0, so the header lands on top even when content was added first. Clicks on the link are
 * forwarded as linkClicked.
 */
#include "ui/kit/Card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hestal::ui {

Card::Card(const QString &name, QWidget *parent) : QFrame(parent), m_outer(new QVBoxLayout(this))
{
    setObjectName(name);
    setProperty("card", true);
    m_outer->setContentsMargins(16, 14, 16, 16);
    m_outer->setSpacing(12);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(8);
    // A stretch of 1 gives the body the card's spare height.
    m_outer->addLayout(m_body, 1);
}

void Card::ensureHeader()
{
    if (m_header)
        return;
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("cardHeader"));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    m_title->setProperty("role", QStringLiteral("heading"));
    row->addWidget(m_title);
    // The stretch after the title pushes a link added later to the far side of the row.
    row->addStretch(1);
    m_outer->insertWidget(0, m_header);
}

QLabel *Card::title()
{
    ensureHeader();
    return m_title;
}

QPushButton *Card::link()
{
    ensureHeader();
    // The button is made only once, so later calls return it and the click connection is never
    // doubled.
    if (!m_link) {
        m_link = new QPushButton(m_header);
        m_link->setObjectName(QStringLiteral("cardLink"));
        m_link->setProperty("link", true);
        m_link->setCursor(Qt::PointingHandCursor);
        m_header->layout()->addWidget(m_link);
        connect(m_link, &QPushButton::clicked, this, &Card::linkClicked);
    }
    return m_link;
}

} // namespace hestal::ui

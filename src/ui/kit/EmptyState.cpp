/*
 * Builds a centred column of picture, heading and wrapped text, and adds a button at the bottom
 * only when action() is first called. Callers fill the heading and text through their getters, and
 * clicks on the button are passed on as actionClicked.
 */
#include "ui/kit/EmptyState.h"

#include "ui/kit/Pictures.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hestal::ui {

EmptyState::EmptyState(const QString &name, const QString &picture, QWidget *parent)
    : QWidget(parent), m_picture(new QLabel(this)), m_heading(new QLabel(this)), m_text(new QLabel(this))
{
    setObjectName(name);
    m_picture->setObjectName(QStringLiteral("emptyPicture"));
    m_heading->setObjectName(QStringLiteral("emptyHeading"));
    m_heading->setProperty("role", QStringLiteral("heading"));
    m_text->setObjectName(QStringLiteral("emptyText"));
    m_text->setProperty("role", QStringLiteral("muted"));
    m_text->setWordWrap(true);
    // Each label is centred, so a short heading or a missing picture still sits on the middle of
    // the column.
    for (QLabel *l : {m_picture, m_heading, m_text})
        l->setAlignment(Qt::AlignCenter);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 24, 16, 24);
    v->setSpacing(6);
    v->addWidget(m_picture);
    v->addWidget(m_heading);
    v->addWidget(m_text);
    // A picture is decoration: without its file the texts stand alone.
    const QPixmap pm = Pictures::render(picture, QSize(112, 112), 2.0);
    m_picture->setPixmap(pm);
    // A hidden widget takes no room and no spacing in the layout, so without a picture the heading
    // moves to the top.
    m_picture->setVisible(!pm.isNull());
}

QPushButton *EmptyState::action()
{
    // The button is made lazily, and every later call returns the same one.
    if (!m_action) {
        m_action = new QPushButton(this);
        m_action->setObjectName(QStringLiteral("emptyAction"));
        m_action->setProperty("primary", true);
        // layout() is the QVBoxLayout made in the constructor, so the cast holds. The button goes
        // after the text, centred.
        static_cast<QVBoxLayout *>(layout())->addWidget(m_action, 0, Qt::AlignHCenter);
        connect(m_action, &QPushButton::clicked, this, &EmptyState::actionClicked);
    }
    return m_action;
}

} // namespace hestal::ui

/*
 * Holds two simple pages. The placeholder screen shows only the top bar named by its registry
 * entry. The not-found page shows "404", a translated message, the unknown address and a button
 * that only emits homeRequested. Each page owns the Tr it creates, so the translator is freed with
 * the page.
 */
#include "ui/shell/PlaceholderScreen.h"

#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/shell/ScreenRegistry.h"
#include "ui/shell/UiContext.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hestal::ui {

PlaceholderScreen::PlaceholderScreen(UiContext &ctx, const ScreenEntry &route, QWidget *parent)
    : Screen(parent)
{
    setObjectName(QStringLiteral("screen"));
    auto *tr = new Tr(ctx.lang, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // TopBar gets both the dictionary key and the literal text; by the registry's rule an empty
    // key means the literal text is used.
    layout->addWidget(
        new TopBar(*tr, route.iconName(), route.titleKey, QString::fromUtf8(route.titleText), this));
    // The stretch keeps the top bar at the top and leaves the rest of the screen empty.
    layout->addStretch(1);
}

NotFoundPage::NotFoundPage(LanguageState &lang, const QString &address, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notFoundPage"));
    auto *tr = new Tr(lang, this);
    auto *layout = new QVBoxLayout(this);
    // Matching stretches above and below centre the contents vertically.
    layout->addStretch(1);
    auto *code = new QLabel(QStringLiteral("404"), this);
    code->setObjectName(QStringLiteral("notFoundCode"));
    // "role" is a dynamic property, which style sheets can select on.
    code->setProperty("role", QStringLiteral("figure"));
    code->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(this);
    tr->text(text, "shell_not_found");
    text->setObjectName(QStringLiteral("notFoundText"));
    text->setAlignment(Qt::AlignCenter);
    m_address = new QLabel(this);
    m_address->setObjectName(QStringLiteral("notFoundAddress"));
    m_address->setProperty("role", QStringLiteral("muted"));
    m_address->setAlignment(Qt::AlignCenter);
    auto *home = new QPushButton(this);
    tr->text(home, "nav_dashboard");
    home->setObjectName(QStringLiteral("notFoundHome"));
    // The button decides nothing itself: the window connects homeRequested to opening the
    // dashboard.
    connect(home, &QPushButton::clicked, this, &NotFoundPage::homeRequested);
    layout->addWidget(code);
    layout->addWidget(text);
    layout->addWidget(m_address);
    layout->addSpacing(16);
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // The window calls the same setter again when it reuses this page for another unknown address.
    setAddress(address);
}

void NotFoundPage::setAddress(const QString &address)
{
    m_address->setText(address);
}

} // namespace hestal::ui

/*
 * Implements a line edit that reports its text only after typing pauses. Each text change restarts
 * a single-shot timer. When the timer fires or Enter is pressed, settle copies the text into
 * m_settled and emits debouncedTextChanged if the text differs. While the typed text differs from
 * m_settled, a spinner action replaces the search icon and a second timer turns it 30 degrees
 * every 80 ms. All icons are rebuilt from the theme's muted colour on style, palette or direction
 * changes.
 */
#include "ui/kit/SearchBox.h"

#include "ui/kit/Icons.h"
#include "ui/kit/Theme.h"

#include <QAction>
#include <QEvent>
#include <QPainter>
#include <QToolButton>
#include <QTransform>

namespace hestal::ui {

namespace {
constexpr int kIconSize = 16;
constexpr int kSpinStepMs = 80;
constexpr int kSpinStepDegrees = 30;

// Builds the icon at device pixel ratios 1 and 2. When the icon must be mirrored or turned, it is
// drawn about the centre of the 16-px square: move to (8, 8), flip x when mirrored, rotate, then
// move back. The image therefore stays in place and only its orientation changes.
QIcon tinted(const QString &name, bool mirrored, int angle = 0)
{
    QIcon icon;
    for (const qreal dpr : {1.0, 2.0}) {
        const QPixmap source = Icons::pixmap(name, Theme::current().muted, kIconSize, dpr);
        if (!mirrored && angle == 0) {
            icon.addPixmap(source);
            continue;
        }
        QPixmap turned(source.size());
        // `turned` takes the source's pixel size. Giving it the same ratio makes the painter work
        // in logical units, which the kIconSize centre below assumes.
        turned.setDevicePixelRatio(dpr);
        // A new QPixmap's contents are undefined, so it is cleared. The corners left uncovered by
        // a rotated image then stay transparent.
        turned.fill(Qt::transparent);
        QPainter p(&turned);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(kIconSize / 2.0, kIconSize / 2.0);
        if (mirrored)
            p.scale(-1, 1);
        p.rotate(angle);
        p.translate(-kIconSize / 2.0, -kIconSize / 2.0);
        p.drawPixmap(0, 0, source);
        p.end();
        icon.addPixmap(turned);
    }
    return icon;
}
} // namespace

SearchBox::SearchBox(int debounceMs, QWidget *parent) : QLineEdit(parent)
{
    // Single-shot, so a pause reports once. Each restart in onTextChanged pushes the report back
    // by the full interval.
    m_timer.setSingleShot(true);
    m_timer.setInterval(debounceMs);
    m_spin.setInterval(kSpinStepMs);

    // The search icon and the spinner share the leading position. onTextChanged keeps exactly one
    // of them visible. Their icons start empty and are filled by refreshIcons below.
    m_searchIcon = addAction(QIcon(), QLineEdit::LeadingPosition);
    m_spinner = addAction(QIcon(), QLineEdit::LeadingPosition);
    m_clear = addAction(QIcon(), QLineEdit::TrailingPosition);
    const std::pair<QAction *, const char *> names[] = {
        {m_searchIcon, "searchBoxIcon"}, {m_spinner, "searchBoxSpinner"}, {m_clear, "searchBoxClear"}};
    // QLineEdit shows each action through a tool button. Both the action and its button get the
    // name, so stylesheet rules and lookups find either. buttonOf can return null, so a missing
    // button is skipped.
    for (const auto &[action, name] : names) {
        action->setObjectName(QLatin1String(name));
        if (QToolButton *b = buttonOf(action))
            b->setObjectName(QLatin1String(name));
    }
    m_spinner->setVisible(false);
    m_clear->setVisible(false);
    refreshIcons();

    connect(this, &QLineEdit::textChanged, this, &SearchBox::onTextChanged);
    connect(&m_timer, &QTimer::timeout, this, &SearchBox::settle);
    connect(&m_spin, &QTimer::timeout, this, &SearchBox::turnSpinner);
    connect(m_clear, &QAction::triggered, this, &SearchBox::clearNow);
    // Enter asks for the search at once instead of waiting for the pause.
    connect(this, &QLineEdit::returnPressed, this, &SearchBox::settle);
}

QToolButton *SearchBox::buttonOf(QAction *action)
{
    // Returns the first QToolButton among the objects the action is attached to, or null when it
    // has none.
    for (QObject *o : action->associatedObjects())
        if (auto *b = qobject_cast<QToolButton *>(o))
            return b;
    return nullptr;
}

void SearchBox::clearNow()
{
    // clear() emits textChanged, which starts the timer because the text now lags. settle then
    // stops that timer and reports the empty text at once, but only if the settled text was not
    // already empty.
    clear();
    settle();
    // Focus returns to the box, since a click on the clear button would otherwise leave it on that
    // button.
    setFocus(Qt::OtherFocusReason);
}

void SearchBox::onTextChanged()
{
    m_clear->setVisible(!text().isEmpty());
    // Typing back to the settled text cancels the pending report: nothing changed.
    if (isLagging())
        m_timer.start();
    else
        m_timer.stop();
    // Read again after the timer change. The value is the same, because the timer does not touch
    // the text or m_settled.
    const bool lagging = isLagging();
    m_searchIcon->setVisible(!lagging);
    m_spinner->setVisible(lagging);
    // A running spinner is not restarted. Restarting on every keystroke would reset its 80-ms
    // period, and the icon would not turn during fast typing.
    if (lagging && !m_spin.isActive())
        m_spin.start();
    else if (!lagging)
        m_spin.stop();
}

void SearchBox::settle()
{
    // The timer is stopped first, so an Enter before the pause is not followed by a second, empty
    // report when the timer fires.
    m_timer.stop();
    // `changed` is taken before m_settled is overwritten. Pressing Enter twice on the same text
    // therefore emits only once.
    const bool changed = m_settled != text();
    m_settled = text();
    // With m_settled now equal to the text, this call stops both timers, hides the spinner and
    // shows the search icon again.
    onTextChanged();
    if (changed)
        Q_EMIT debouncedTextChanged(m_settled);
}

void SearchBox::turnSpinner()
{
    // Example: at 330 degrees the next step gives (330 + 30) % 360 = 0, so the angle stays in
    // 0–330.
    m_angle = (m_angle + kSpinStepDegrees) % 360;
    m_spinner->setIcon(tinted(QStringLiteral("spinner"), false, m_angle));
}

void SearchBox::refreshIcons()
{
    // Only the search icon is mirrored in right to left. The spinner keeps its own angle and the
    // close icon is drawn as is.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_searchIcon->setIcon(tinted(QStringLiteral("search"), rtl));
    m_spinner->setIcon(tinted(QStringLiteral("spinner"), false, m_angle));
    m_clear->setIcon(tinted(QStringLiteral("close"), false));
}

void SearchBox::changeEvent(QEvent *event)
{
    // The base class handles the event first. The icons are then rebuilt for the three kinds of
    // change that can alter their colour or side.
    QLineEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::LayoutDirectionChange:
        refreshIcons();
        break;
    default:
        break;
    }
}

} // namespace hestal::ui

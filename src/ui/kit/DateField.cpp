/*
 * Keeps one QDate as the field's value and shows it in the line edit in the locale's short format.
 * Typed text is read back on editingFinished, and calendar picks arrive through the same setDate.
 * setDate is the single gate: accepts() checks emptiness and the inclusive bounds, the text is
 * redrawn, and valueChanged fires only when the date really changed. The calendar pop-up is built
 * on first opening and reused; its locale, range, direction and selection are refreshed each time
 * it opens.
 */
#include "ui/kit/DateField.h"

#include "ui/kit/Icons.h"
#include "ui/kit/Theme.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// Any code other than "ar" or "en", the empty code included, falls back to French.
QLocale localeFor(const QString &code)
{
    if (code == QLatin1String("ar"))
        return QLocale(QLocale::Arabic, QLocale::Algeria);
    if (code == QLatin1String("en"))
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    return QLocale(QLocale::French, QLocale::France);
}

// Drops the right-to-left (U+200F) and left-to-right (U+200E) marks, so typed text and format are
// compared without invisible characters.
QString withoutMarks(QString text)
{
    text.remove(QChar(0x200F));
    text.remove(QChar(0x200E));
    return text;
}
} // namespace

// m_locale starts as French through the empty code; setLanguage below fills the placeholder once
// m_edit exists.
DateField::DateField(QWidget *parent) : QWidget(parent), m_locale(localeFor({}))
{
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("dateFieldEdit"));
    m_edit->installEventFilter(this);
    // Focus given to the field goes to the text, so Tab lands where the user can type.
    setFocusProxy(m_edit);
    row->addWidget(m_edit, 1);

    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("dateFieldButton"));
    m_button->setFocusPolicy(Qt::NoFocus); // the keyboard opens the calendar from the text
    row->addWidget(m_button);

    refreshIcon();
    setLanguage(QStringLiteral("fr"));
    connect(m_edit, &QLineEdit::editingFinished, this, &DateField::commitTyped);
    connect(m_button, &QToolButton::clicked, this, &DateField::openCalendar);
}

void DateField::setLanguage(const QString &code)
{
    m_locale = localeFor(code);
    m_edit->setPlaceholderText(displayFormat());
    if (m_calendar)
        m_calendar->setLocale(m_locale);
    showValue();
}

QString DateField::displayFormat() const
{
    // Short forms with a four-digit year: "15/03/2024" rather than "15/03/24".
    QString format = m_locale.dateFormat(QLocale::ShortFormat);
    // Example: "dd/MM/yy" becomes "dd/MM/yyyy"; a format that already holds yyyy is left alone,
    // since replacing yy there would give yyyyyyyy.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString DateField::displayText(const QDate &date) const
{
    return date.isValid() ? m_locale.toString(date, displayFormat()) : QString();
}

void DateField::setAllowEmpty(bool allow)
{
    m_allowEmpty = allow;
}

void DateField::setMinimumDate(const QDate &date)
{
    m_min = date;
}

void DateField::setMaximumDate(const QDate &date)
{
    m_max = date;
}

QString DateField::value() const
{
    return m_date.isValid() ? m_date.toString(Qt::ISODate) : QString();
}

bool DateField::accepts(const QDate &date) const
{
    // An invalid date stands for empty, which passes only after setAllowEmpty(true).
    if (!date.isValid())
        return m_allowEmpty;
    return (!m_min.isValid() || date >= m_min) && (!m_max.isValid() || date <= m_max);
}

bool DateField::setValue(const QString &iso)
{
    const QString text = iso.trimmed();
    if (text.isEmpty())
        return setDate(QDate());
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // Non-ISO text is refused without touching the value, while empty text goes through the same
    // checks as a cleared date.
    return date.isValid() && setDate(date);
}

bool DateField::setDate(const QDate &date)
{
    if (!accepts(date))
        return false;
    // Compared before assigning, so setting the same date again redraws the text but emits
    // nothing.
    const bool changed = date != m_date;
    m_date = date;
    showValue();
    if (changed)
        Q_EMIT valueChanged(value());
    return true;
}

void DateField::commitTyped()
{
    const QString text = m_edit->text().trimmed();
    // editingFinished also fires when focus leaves untouched text; if the text matches the shown
    // current date, nothing is parsed again.
    if (text == displayText(m_date))
        return;
    QDate typed;
    if (!text.isEmpty()) {
        // Arabic forms carry right-to-left marks around the separators; nobody types them.
        typed = m_locale.toDate(withoutMarks(text), withoutMarks(displayFormat()));
        if (!typed.isValid())
            typed = QDate::fromString(text, Qt::ISODate);
        if (!typed.isValid()) {
            showValue(); // not a date: back to the last value
            return;
        }
    }
    // Empty text reaches setDate as an invalid date, refused unless empty is allowed; on any
    // refusal the last value is shown again.
    if (!setDate(typed))
        showValue();
}

void DateField::showValue()
{
    m_edit->setText(displayText(m_date));
}

void DateField::openCalendar()
{
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("dateFieldPopup"));
        auto *box = new QVBoxLayout(m_popup);
        box->setContentsMargins(4, 4, 4, 4);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("dateFieldCalendar"));
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        box->addWidget(m_calendar);
        // Picking a date hides the pop-up, then goes through setDate like typed text and gives
        // focus back to the line edit.
        connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &date) {
            m_popup->hide();
            setDate(date);
            m_edit->setFocus(Qt::PopupFocusReason);
        });
        // A single click counts as a choice too, not only a double click or Enter.
        connect(m_calendar, &QCalendarWidget::clicked, m_calendar, &QCalendarWidget::activated);
    }
    m_calendar->setLocale(m_locale);
    m_popup->setLayoutDirection(layoutDirection());
    // Open bounds become 1900-01-01 and 2999-12-31 for the calendar only; m_min and m_max stay
    // invalid.
    m_calendar->setDateRange(m_min.isValid() ? m_min : QDate(1900, 1, 1),
                             m_max.isValid() ? m_max : QDate(2999, 12, 31));
    // An empty field opens the calendar on today.
    m_calendar->setSelectedDate(m_date.isValid() ? m_date : QDate::currentDate());
    m_popup->adjustSize();
    // Under the field, lined up with its reading start.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In right-to-left the pop-up's right edge meets the field's right edge: x = width minus
    // pop-up width, mapped to screen coordinates.
    const QPoint corner =
        rtl ? mapToGlobal(QPoint(width() - m_popup->width(), height())) : mapToGlobal(QPoint(0, height()));
    m_popup->move(corner);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

bool DateField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F4 ||
            (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
            openCalendar();
            // Returning true keeps the key from reaching the line edit.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateField::refreshIcon()
{
    // The icon is tinted with the theme's muted colour, so it is rebuilt when the style or palette
    // changes.
    m_button->setIcon(Icons::icon(QStringLiteral("calendar"), Theme::current().muted, 16));
}

void DateField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        refreshIcon();
}

} // namespace hestal::ui

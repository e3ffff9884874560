#pragma once
#include <QDate>
#include <QLocale>
#include <QString>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

namespace hestal::ui {

// A date input that shows the date the way the interface language writes it (French, British
// English, Algerian Arabic forms of QLocale) and hands dates in and out as ISO "yyyy-MM-dd".
// The user types the date or picks it in a calendar pop-up (the button, Alt+Down or F4). A typed
// text that is no date, lies outside the minimum/maximum or is empty where empty is not allowed
// is refused: the field goes back to its last value. It follows the application's direction, so
// in Arabic the button and the pop-up sit on the left.
//
// Object names: the caller names the field; inside it "dateFieldEdit" (the text),
// "dateFieldButton" (opens the calendar), "dateFieldPopup" and "dateFieldCalendar" (the pop-up
// and its calendar).
class DateField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString value READ value NOTIFY valueChanged USER true)
public:
    explicit DateField(QWidget *parent = nullptr);

    // "fr", "en" or "ar"; any other code writes dates the French way.
    void setLanguage(const QString &code);
    [[nodiscard]] QLocale displayLocale() const { return m_locale; }
    [[nodiscard]] QString displayFormat() const;

    void setAllowEmpty(bool allow);
    [[nodiscard]] bool allowsEmpty() const { return m_allowEmpty; }
    // Bounds, inclusive; an invalid date leaves that side open.
    void setMinimumDate(const QDate &date);
    void setMaximumDate(const QDate &date);

    // ISO date, or the empty text.
    [[nodiscard]] QString value() const;
    [[nodiscard]] QDate date() const { return m_date; }
    // False (and nothing changes) when `iso` is no ISO date, lies outside the bounds, or is empty
    // where empty is not allowed.
    bool setValue(const QString &iso);
    bool setDate(const QDate &date);
    // The text shown for `date` in the current language.
    [[nodiscard]] QString displayText(const QDate &date) const;

    void openCalendar();
    QLineEdit *lineEdit() const { return m_edit; }

Q_SIGNALS:
    void valueChanged(const QString &iso);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] bool accepts(const QDate &date) const;
    void commitTyped();
    void showValue();
    void refreshIcon();

    QLineEdit *m_edit = nullptr;
    QToolButton *m_button = nullptr;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
    QLocale m_locale;
    QDate m_date;
    QDate m_min, m_max;
    bool m_allowEmpty = false;
};

} // namespace hestal::ui

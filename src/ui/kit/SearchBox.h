#pragma once
#include <QLineEdit>
#include <QString>
#include <QTimer>

class QAction;
class QToolButton;

namespace hestal::ui {

// A search line: a search icon at the start, a clear button at the end while it holds text, and
// a debounced copy of its text. debouncedTextChanged fires once the typing has paused for the
// caller's interval, and only when the settled text differs from the last one reported. While the
// settled text lags behind what is typed, a turning spinner stands where the search icon was.
// The icons sit at the reading start and end, so they swap sides in right to left, and are
// re-tinted on every theme change.
//
// Object names: the caller names the box; inside it "searchBoxIcon", "searchBoxSpinner" and
// "searchBoxClear" are the tool buttons of the search icon, the spinner and the clear button.
class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchBox(int debounceMs, QWidget *parent = nullptr);

    // The last text reported by debouncedTextChanged (what the list is filtered on).
    [[nodiscard]] QString debouncedText() const { return m_settled; }
    // True while the typed text has not settled yet.
    [[nodiscard]] bool isLagging() const { return m_settled != text(); }
    [[nodiscard]] int debounceInterval() const { return m_timer.interval(); }

    // Empties the box and reports the empty text at once, as the clear button does.
    void clearNow();

Q_SIGNALS:
    void debouncedTextChanged(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void onTextChanged();
    void settle();
    void refreshIcons();
    void turnSpinner();
    static QToolButton *buttonOf(QAction *action);

    QTimer m_timer;
    QTimer m_spin;
    QString m_settled;
    QAction *m_searchIcon = nullptr;
    QAction *m_spinner = nullptr;
    QAction *m_clear = nullptr;
    int m_angle = 0;
};

} // namespace hestal::ui

#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractButton;

namespace hestal::ui {

// The kit's spinner icon turning on a button while its work runs (a sign-in, a download): the
// button keeps its text, the icon stands before it and is taken away when the work ends.
class ButtonSpinner : public QObject {
    Q_OBJECT
public:
    explicit ButtonSpinner(QAbstractButton *button);

    void start();
    void stop();
    [[nodiscard]] bool isTurning() const { return m_turn.isActive(); }
    // Degrees of the icon shown now.
    [[nodiscard]] int angle() const { return m_angle; }

private:
    void turn();
    void paint();

    QPointer<QAbstractButton> m_button;
    QTimer m_turn;
    int m_angle = 0;
};

} // namespace hestal::ui

#pragma once
#include <QList>
#include <QString>

class QWidget;

namespace hestal::ui {

// Asks the user to confirm an action in a modal box: `okText` accepts, `cancelText` (also Escape
// and closing the box) refuses. True when accepted. While a ConfirmHook is alive the box is not
// shown and the hook answers instead.
[[nodiscard]] bool confirm(QWidget *parent, const QString &title, const QString &text, const QString &okText,
                           const QString &cancelText);

// Object names of the box and its two buttons, for whoever drives a real one.
inline constexpr const char *kConfirmBoxName = "confirmBox";
inline constexpr const char *kConfirmOkName = "confirmOk";
inline constexpr const char *kConfirmCancelName = "confirmCancel";

// Answers confirmations in place of the user, so a test drives a confirmed action without a
// modal loop. Answers are used in the order given; a confirmation with no answer left is refused
// (the safe choice) and logged as a warning. Hooks nest: the newest one answers.
class ConfirmHook {
public:
    struct Question {
        QString title, text, okText, cancelText;
    };

    ConfirmHook();
    ~ConfirmHook();
    ConfirmHook(const ConfirmHook &) = delete;
    ConfirmHook &operator=(const ConfirmHook &) = delete;

    // The answer to the next confirmation: true accepts, false refuses.
    void answerNext(bool accept);
    // The confirmations asked while this hook was installed, oldest first.
    const QList<Question> &asked() const { return m_asked; }
    // Answers given with answerNext() and not used yet.
    qsizetype unusedAnswers() const { return m_answers.size(); }

    // The hook that answers now, or null.
    static ConfirmHook *current();
    bool answer(const Question &question);

private:
    QList<bool> m_answers;
    QList<Question> m_asked;
    ConfirmHook *m_previous;
};

} // namespace hestal::ui

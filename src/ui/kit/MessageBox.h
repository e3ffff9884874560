#pragma once
#include <QList>
#include <QString>
#include <Qt>

class QWidget;

namespace hestal::ui {

// A message the user only acknowledges: a modal box with one button. While a MessageHook is
// alive the box is not shown and the hook records it instead.
struct Message {
    enum class Severity { Information, Warning, Critical };
    Severity severity = Severity::Information;
    QString title, text, detail, buttonText;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};
void showMessage(QWidget *parent, const Message &message);

// Object names of the box and its button, for whoever drives a real one.
inline constexpr const char *kMessageBoxName = "messageBox";
inline constexpr const char *kMessageButtonName = "messageButton";

// Records messages in place of the user, so a test sees what a path would have told. Hooks nest:
// the newest one records.
class MessageHook {
public:
    MessageHook();
    ~MessageHook();
    MessageHook(const MessageHook &) = delete;
    MessageHook &operator=(const MessageHook &) = delete;

    // The messages shown while this hook was installed, oldest first.
    const QList<Message> &shown() const { return m_shown; }

    // The hook that records now, or null.
    static MessageHook *current();
    void record(const Message &message) { m_shown.append(message); }

private:
    QList<Message> m_shown;
    MessageHook *m_previous;
};

} // namespace hestal::ui

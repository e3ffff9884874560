/*
 * Shows a one-button modal message box built from a Message, unless a MessageHook is installed, in
 * which case the newest hook records the message and nothing is shown. Hooks form a stack through
 * one file-level pointer: each constructor pushes itself after remembering the hook before it, and
 * each destructor puts that one back, so hooks must end in the reverse order of their creation.
 */
#include "ui/kit/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace hestal::ui {

namespace {
// The GUI thread's hook: messages are only ever shown from there.
MessageHook *g_hook = nullptr;

// Information, and any value the switch does not name, falls through to the Information icon.
QMessageBox::Icon boxIcon(Message::Severity severity)
{
    switch (severity) {
    case Message::Severity::Warning:
        return QMessageBox::Warning;
    case Message::Severity::Critical:
        return QMessageBox::Critical;
    case Message::Severity::Information:
        break;
    }
    return QMessageBox::Information;
}
} // namespace

MessageHook::MessageHook() : m_previous(g_hook)
{
    g_hook = this;
}

MessageHook::~MessageHook()
{
    // Restores the hook that was current at construction, which is right only when the newest hook
    // is the one ending.
    g_hook = m_previous;
}

MessageHook *MessageHook::current()
{
    return g_hook;
}

void showMessage(QWidget *parent, const Message &message)
{
    // A hook returns before any widget is built, so a test never blocks in exec().
    if (MessageHook *hook = MessageHook::current()) {
        hook->record(message);
        return;
    }
    QMessageBox box(boxIcon(message.severity), message.title, message.text, QMessageBox::NoButton, parent);
    box.setObjectName(QLatin1String(kMessageBoxName));
    box.setLayoutDirection(message.direction);
    box.setInformativeText(message.detail);
    // Paths and causes in the detail can be copied into a support request.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton *button = box.addButton(message.buttonText, QMessageBox::AcceptRole);
    button->setObjectName(QLatin1String(kMessageButtonName));
    // The single button is both default and escape button, so Enter and Escape both close the box.
    box.setDefaultButton(button);
    box.setEscapeButton(button);
    box.exec();
}

} // namespace hestal::ui

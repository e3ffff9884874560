/*
 * Routes each confirm() call either to the newest live ConfirmHook or to a real modal QMessageBox.
 * Hooks form a stack linked through m_previous: each constructor makes itself g_hook and its
 * destructor puts back the hook it replaced, so hooks must end in the reverse order of their
 * creation. A hook records every question and gives back its queued answers first in, first out.
 */
#include "ui/kit/Confirm.h"

#include <QDebug>
#include <QMessageBox>
#include <QPushButton>

namespace hestal::ui {

namespace {
// The GUI thread's hook: confirmations are only ever asked from there.
ConfirmHook *g_hook = nullptr;
} // namespace

ConfirmHook::ConfirmHook() : m_previous(g_hook)
{
    g_hook = this;
}

ConfirmHook::~ConfirmHook()
{
    // Putting back m_previous rather than null lets an outer hook answer again once an inner one
    // ends.
    g_hook = m_previous;
}

void ConfirmHook::answerNext(bool accept)
{
    m_answers.append(accept);
}

ConfirmHook *ConfirmHook::current()
{
    return g_hook;
}

bool ConfirmHook::answer(const Question &question)
{
    m_asked.append(question);
    // The question is already recorded in m_asked, so a refused, unexpected confirmation still
    // shows up in asked().
    if (m_answers.isEmpty()) {
        qWarning().noquote() << "Unexpected confirmation refused:" << question.title << "/" << question.text;
        return false;
    }
    return m_answers.takeFirst();
}

bool confirm(QWidget *parent, const QString &title, const QString &text, const QString &okText,
             const QString &cancelText)
{
    if (ConfirmHook *hook = ConfirmHook::current())
        return hook->answer({title, text, okText, cancelText});
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setObjectName(QLatin1String(kConfirmBoxName));
    QPushButton *ok = box.addButton(okText, QMessageBox::AcceptRole);
    ok->setObjectName(QLatin1String(kConfirmOkName));
    QPushButton *cancel = box.addButton(cancelText, QMessageBox::RejectRole);
    cancel->setObjectName(QLatin1String(kConfirmCancelName));
    // Enter does not confirm by accident; Escape and the close button refuse.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Any ending other than a click on ok, including Escape or closing the box, gives false.
    return box.clickedButton() == ok;
}

} // namespace hestal::ui

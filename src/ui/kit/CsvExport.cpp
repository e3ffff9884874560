/*
 * Lets askSavePath open a CSV save dialog or, while a SaveDialogHook lives, return that hook's
 * fixed answer and record the suggested name. Hooks stack through m_previous, so they must end in
 * reverse order of creation.
 */
#include "ui/kit/CsvExport.h"

#include <QFileDialog>

namespace hestal::ui {

namespace {
SaveDialogHook *g_hook = nullptr;
} // namespace

QString askSavePath(QWidget *parent, const QString &title, const QString &suggestedName)
{
    if (g_hook)
        return g_hook->answer(suggestedName);
    return QFileDialog::getSaveFileName(parent, title, suggestedName, QStringLiteral("CSV (*.csv)"));
}

SaveDialogHook::SaveDialogHook(QString answer) : m_answer(std::move(answer)), m_previous(g_hook)
{
    g_hook = this;
}

SaveDialogHook::~SaveDialogHook()
{
    g_hook = m_previous;
}

SaveDialogHook *SaveDialogHook::current()
{
    return g_hook;
}

QString SaveDialogHook::answer(const QString &suggestedName)
{
    m_suggested << suggestedName;
    return m_answer;
}

} // namespace hestal::ui

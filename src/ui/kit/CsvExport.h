#pragma once
// Where a screen's CSV export goes: the save dialog (answered by a SaveDialogHook in tests). The
// file itself is written by hestal::CsvExport, which the command line shares.
#include "core/db/CsvExport.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace hestal::ui {

using hestal::CsvColumn;
using hestal::CsvExport;
using hestal::CsvFormat;
using hestal::CsvRowSource;

// Asks where to save a file (a save dialog opened on `suggestedName`); empty when cancelled.
// While a SaveDialogHook is alive no dialog opens and the hook answers.
[[nodiscard]] QString askSavePath(QWidget *parent, const QString &title, const QString &suggestedName);

class SaveDialogHook {
public:
    // The answer to give: a path, or empty to cancel.
    explicit SaveDialogHook(QString answer);
    ~SaveDialogHook();
    SaveDialogHook(const SaveDialogHook &) = delete;
    SaveDialogHook &operator=(const SaveDialogHook &) = delete;

    // The names suggested to the dialogs answered so far.
    [[nodiscard]] const QStringList &suggested() const { return m_suggested; }

    static SaveDialogHook *current();
    QString answer(const QString &suggestedName);

private:
    QString m_answer;
    QStringList m_suggested;
    SaveDialogHook *m_previous;
};

} // namespace hestal::ui

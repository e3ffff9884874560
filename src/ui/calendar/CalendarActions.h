#pragma once
// The action list of a period for printing: one line per event (date, animal, kind, detail),
// grouped by day, in the interface language and direction, printed on a QPrinter (a printer or a
// PDF file). While a PrintHook lives, printing writes the PDF it names without any dialog.
#include "core/reproduction/CalendarEngine.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

class QPrinter;
class QWidget;

namespace hestal::ui {

class Tr;

struct ActionDay {
    QDate day;
    QString heading;   // the day in the interface language's long form
    QStringList lines; // "date — animal — kind — detail"
};

// The events of [from, to] (APPOINTMENT left out, `kind` applied), by day then list order.
[[nodiscard]] QList<ActionDay> actionList(const QList<CalendarEvent> &events, const QString &kind,
                                          const QDate &from, const QDate &to, const QTimeZone &zone,
                                          const Tr &tr);

// The HTML the printer renders: a title, then each day's heading and lines.
[[nodiscard]] QString actionListHtml(const QString &title, const QList<ActionDay> &days, const Tr &tr);

// Prints through the platform's print dialog (which also offers a PDF file), or into the hook's
// PDF. False when cancelled or when nothing could be written.
bool printActionList(QWidget *parent, const QString &title, const QList<ActionDay> &days, const Tr &tr);

class PrintHook {
public:
    explicit PrintHook(QString pdfPath);
    ~PrintHook();
    PrintHook(const PrintHook &) = delete;
    PrintHook &operator=(const PrintHook &) = delete;
    [[nodiscard]] const QString &path() const { return m_path; }
    static PrintHook *current();

private:
    QString m_path;
    PrintHook *m_previous;
};

} // namespace hestal::ui

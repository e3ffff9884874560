/*
 * Builds the printable action list and prints it. actionList keeps the events of a date range,
 * grouped by day, as ActionDay headings and lines. actionListHtml turns those into escaped HTML,
 * and printActionList renders that HTML through a QPrinter. The printer targets either the PDF
 * named by the innermost live PrintHook or whatever the print dialog chooses. Hooks form a stack
 * through one file-scope pointer and each restores its predecessor on destruction, so they must be
 * destroyed in reverse order of creation.
 */
#include "ui/calendar/CalendarActions.h"

#include "core/i18n/LanguageState.h"
#include "ui/calendar/CalendarRules.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/Tr.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>
#include <map>

namespace hestal::ui {

namespace {
// Top of the hook stack; null while no hook lives.
PrintHook *g_hook = nullptr;
}

// Pushes this hook: it becomes current and remembers the previous one for the destructor to
// restore.
PrintHook::PrintHook(QString pdfPath) : m_path(std::move(pdfPath)), m_previous(g_hook)
{
    g_hook = this;
}

PrintHook::~PrintHook()
{
    g_hook = m_previous;
}

PrintHook *PrintHook::current()
{
    return g_hook;
}

QList<ActionDay> actionList(const QList<CalendarEvent> &events, const QString &kind, const QDate &from,
                            const QDate &to, const QTimeZone &zone, const Tr &tr)
{
    const DateFormats dates(tr.language().language(), DateFormats::English::British);
    const calendar::DayEvents byDay = calendar::byDay(events, kind, zone);
    // The std::map yields the days in ascending date order, whatever order byDay iterates in; days
    // outside [from, to] are dropped, and both ends are inclusive.
    std::map<QDate, QList<CalendarEvent>> ordered;
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it)
        if (it.key() >= from && it.key() <= to)
            ordered[it.key()] = it.value();
    QList<ActionDay> out;
    for (const auto &[day, list] : ordered) {
        ActionDay d{day, dates.longDate(day), {}};
        for (const CalendarEvent &e : list)
            d.lines << QStringLiteral("%1 — %2 — %3 — %4")
                           .arg(dates.shortDate(day), e.animalName, tr(calendar::typeKey(e.type)), e.title);
        out << d;
    }
    return out;
}

QString actionListHtml(const QString &title, const QList<ActionDay> &days, const Tr &tr)
{
    const QString dir =
        tr.language().direction() == QLatin1String("rtl") ? QStringLiteral("rtl") : QStringLiteral("ltr");
    // The title and every line are escaped, so a name containing < or & prints as text and not as
    // markup.
    QString html =
        QStringLiteral("<html dir=\"%1\"><body dir=\"%1\"><h2>%2</h2>").arg(dir, title.toHtmlEscaped());
    if (days.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(tr("cal_print_empty").toHtmlEscaped());
    for (const ActionDay &d : days) {
        html += QStringLiteral("<h3>%1</h3><ul>").arg(d.heading.toHtmlEscaped());
        for (const QString &line : d.lines)
            html += QStringLiteral("<li>%1</li>").arg(line.toHtmlEscaped());
        html += QStringLiteral("</ul>");
    }
    return html + QStringLiteral("</body></html>");
}

bool printActionList(QWidget *parent, const QString &title, const QList<ActionDay> &days, const Tr &tr)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    if (PrintHook *hook = PrintHook::current()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(hook->path());
    } else {
        QPrintDialog dialog(&printer, parent);
        // A cancelled dialog prints nothing and returns false.
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    QTextDocument doc;
    doc.setHtml(actionListHtml(title, days, tr));
    // The direction is set both in the markup and as the document's default text option.
    QTextOption option = doc.defaultTextOption();
    option.setTextDirection(tr.language().direction() == QLatin1String("rtl") ? Qt::RightToLeft
                                                                              : Qt::LeftToRight);
    doc.setDefaultTextOption(option);
    doc.print(&printer);
    // An error state after printing, such as an unwritable PDF path, reports false.
    return printer.printerState() != QPrinter::Error;
}

} // namespace hestal::ui

/*
 * Shows a serial console over the collar bridge. `TerminalLog` collects incoming sensor log lines
 * plus the TX, RX and SYS lines this widget adds, and a list view shows them. A port picker, fed
 * from the entries' ports, sets the log's filter and the target of every command. Typed commands
 * and quick buttons go through `send`, which calls the bridge asynchronously and logs the reply.
 * Only successful typed commands enter the history browsed with Up and Down. Auto-scroll follows
 * new rows, merged into one scroll per event-loop pass and only while the view is visible.
 */
#include "ui/monitor/SerialTerminal.h"

#include "ui/collars/CollarBridge.h"
#include "ui/kit/FilterSelect.h"
#include "ui/kit/Label.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/monitor/CollarEntries.h"
#include "ui/monitor/TerminalDelegate.h"
#include "ui/monitor/TerminalLog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace hestal::ui::monitor {

SerialTerminal::SerialTerminal(Tr &tr, CollarBridge *bridge, const CollarEntries &entries,
                               std::function<qint64()> nowMs, QWidget *parent)
    : QWidget(parent), m_tr(tr), m_bridge(bridge), m_entries(entries), m_nowMs(std::move(nowMs)),
      m_log(new TerminalLog(this))
{
    setObjectName(QStringLiteral("serialTerminal"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    auto *bar = new QHBoxLayout;
    m_port = new FilterSelect(this);
    m_port->setObjectName(QStringLiteral("terminalPort"));
    bar->addWidget(m_port);
    // Quick commands pass `fromPrompt` false, so they never enter the history or clear the input.
    for (const char *command : kQuickCommands) {
        const QString text = QString::fromLatin1(command);
        auto *b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("quick_") + text);
        b->setProperty("terminalQuick", true);
        connect(b, &QPushButton::clicked, this, [this, text] { send(text, false); });
        bar->addWidget(b);
        m_quick << b;
    }
    bar->addStretch(1);
    m_count = makeLabel(this, QStringLiteral("terminalLineCount"), QStringLiteral("muted"));
    bar->addWidget(m_count);
    m_autoScroll = new QPushButton(this);
    m_autoScroll->setObjectName(QStringLiteral("terminalAutoScroll"));
    m_autoScroll->setCheckable(true);
    // Auto-scroll starts on, so new lines are followed until the user turns it off.
    m_autoScroll->setChecked(true);
    bar->addWidget(m_autoScroll);
    auto *clear = new QPushButton(this);
    clear->setObjectName(QStringLiteral("terminalClear"));
    tr.text(clear, "iot_clear_log");
    bar->addWidget(clear);
    v->addLayout(bar);

    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("terminalView"));
    m_view->setProperty("terminal", true);
    m_view->setModel(m_log);
    m_view->setItemDelegate(new TerminalDelegate(m_view));
    // Rows can differ in height, so the view must measure each one rather than assume one size.
    m_view->setUniformItemSizes(false);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setMinimumHeight(320);
    // Ports, commands and replies read left to right even when the interface language is right to
    // left.
    m_view->setLayoutDirection(Qt::LeftToRight);
    v->addWidget(m_view, 1);
    m_empty = makeLabel(this, QStringLiteral("terminalEmpty"), QStringLiteral("muted"));
    m_empty->setWordWrap(true);
    tr.text(m_empty, "iot_terminal_empty");
    v->addWidget(m_empty);

    auto *promptRow = new QHBoxLayout;
    m_prompt = makeLabel(this, QStringLiteral("terminalPrompt"), QStringLiteral("figure"));
    m_prompt->setLayoutDirection(Qt::LeftToRight);
    promptRow->addWidget(m_prompt);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("terminalInput"));
    tr.placeholder(m_input, "iot_terminal_placeholder");
    // The filter takes Up and Down for the history before the line edit sees them.
    m_input->installEventFilter(this);
    promptRow->addWidget(m_input, 1);
    m_send = new QPushButton(this);
    m_send->setObjectName(QStringLiteral("terminalSend"));
    m_send->setProperty("primary", true);
    tr.text(m_send, "iot_send");
    promptRow->addWidget(m_send);
    v->addLayout(promptRow);

    const auto sendInput = [this] { send(m_input->text(), true); };
    connect(m_send, &QPushButton::clicked, this, sendInput);
    connect(m_input, &QLineEdit::returnPressed, this, sendInput);
    connect(clear, &QPushButton::clicked, m_log, &TerminalLog::clear);
    // Changing the port changes both the lines shown and the target of commands, so counts, prompt
    // and button states are refreshed together.
    connect(m_port, &FilterSelect::valueChanged, this, [this](const QString &port) {
        m_log->setPortFilter(port);
        refreshState();
    });
    connect(m_autoScroll, &QPushButton::toggled, this, [this](bool on) {
        refreshState();
        if (on)
            m_view->scrollToBottom();
    });
    // New rows refresh the count and ask for one scroll. Removals and resets only need the count
    // and visibility redone.
    connect(m_log, &QAbstractItemModel::rowsInserted, this, [this] {
        refreshState();
        scrollSoon();
    });
    connect(m_log, &QAbstractItemModel::rowsRemoved, this, &SerialTerminal::refreshState);
    connect(m_log, &QAbstractItemModel::modelReset, this, &SerialTerminal::refreshState);
    connect(&entries, &CollarEntries::added, this, &SerialTerminal::refreshPorts);
    connect(&entries, &CollarEntries::removed, this, &SerialTerminal::refreshPorts);
    connect(&entries, &CollarEntries::changed, this, &SerialTerminal::refreshPorts);
    // Without a bridge no sensor lines arrive, and `send` logs an error instead of calling.
    if (m_bridge)
        connect(m_bridge, &CollarBridge::sensorLog, m_log,
                qOverload<const QJsonObject &>(&TerminalLog::append));
    tr.bind(this, [this] {
        m_port->setPlaceholder(m_tr("iot_all_ports"));
        refreshState();
    });
    // Fills the picker with the ports already known before any entry signal arrives.
    refreshPorts();
}

void SerialTerminal::refreshPorts()
{
    const QStringList ports = m_entries.ports();
    // An unchanged list returns early, so frequent `changed` signals don't rebuild the options or
    // disturb the choice.
    if (ports == m_port->values())
        return;
    QList<FilterSelect::Option> options;
    for (const QString &p : ports)
        options.append({p, p});
    // The current choice is reapplied after the options are replaced, so a port that is still
    // listed stays selected.
    const QString chosen = m_port->value();
    m_port->setOptions(options);
    m_port->setValue(chosen);
    refreshState();
}

void SerialTerminal::refreshState()
{
    // Counts what the log model exposes, which is what the view lists.
    const int shown = m_log->rowCount();
    m_count->setText(QString::number(shown) + u' ' + m_tr("iot_log_lines"));
    m_autoScroll->setText(m_autoScroll->isChecked() ? QStringLiteral("Auto-scroll ON")
                                                    : QStringLiteral("Auto-scroll OFF"));
    m_empty->setVisible(shown == 0);
    m_view->setVisible(shown > 0);
    const QString port = m_port->value();
    // For example, port "COM3" gives "COM3 $", and no port gives "--- $".
    m_prompt->setText((port.isEmpty() ? QStringLiteral("---") : port) + QStringLiteral(" $"));
    // No command can be sent without a port, so every way to send one is disabled.
    m_input->setEnabled(!port.isEmpty());
    m_send->setEnabled(!port.isEmpty());
    for (QPushButton *b : m_quick)
        b->setEnabled(!port.isEmpty());
}

void SerialTerminal::send(const QString &text, bool fromPrompt)
{
    const QString port = m_port->value();
    // Surrounding spaces are dropped, and a blank or whitespace-only command sends nothing.
    const QString command = text.trimmed();
    if (port.isEmpty() || command.isEmpty())
        return;
    // The TX line is logged before the call, so it stays visible even when the call fails.
    m_log->append(port, QStringLiteral("TX"), command, m_nowMs());
    const auto failed = [this, port](const QString &error) {
        m_log->append(port, QStringLiteral("SYS"), QStringLiteral("Error: ") + error, m_nowMs());
    };
    if (!m_bridge) {
        failed(QStringLiteral("Collar polling is not available"));
        return;
    }
    // The reply arrives later with this widget as context. `port` and `command` are captured
    // because the picker or input may change meanwhile.
    m_bridge->call(QStringLiteral("send_serial_command"),
                   QJsonObject{{QStringLiteral("comPort"), port}, {QStringLiteral("command"), command}}, this,
                   [this, port, command, fromPrompt, failed](const CommandResult &r) {
                       if (!r.ok) {
                           failed(r.error);
                           return;
                       }
                       m_log->append(port, QStringLiteral("RX"), r.value.toString(), m_nowMs());
                       if (!fromPrompt)
                           return;
                       // A repeated command is moved to the end rather than stored twice. Setting
                       // the position to `size` leaves browsing at the empty slot after the newest
                       // entry.
                       m_history.removeAll(command);
                       m_history << command;
                       m_historyPos = m_history.size();
                       // The input is cleared only if it still holds the sent command, so text
                       // typed while waiting for the reply is kept.
                       if (m_input->text().trimmed() == command)
                           m_input->clear();
                   });
}

void SerialTerminal::scrollSoon()
{
    // Scrolling lays out every row at once: once per pass of the event loop, and only while the
    // lines can be seen.
    if (m_scrollPending || !m_autoScroll->isChecked() || !m_view->isVisible())
        return;
    // The flag merges every insertion before the queued call runs into a single scroll.
    m_scrollPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scrollPending = false;
            // Checked again because auto-scroll or visibility may have changed before the queued
            // call ran.
            if (m_autoScroll->isChecked() && m_view->isVisible())
                m_view->scrollToBottom();
        },
        Qt::QueuedConnection);
}

void SerialTerminal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Insertions made while hidden were not scrolled to, so catch up when shown.
    if (m_autoScroll->isChecked())
        m_view->scrollToBottom();
}

bool SerialTerminal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            browseHistory(key == Qt::Key_Up ? -1 : 1);
            // Returning true consumes the key, so the line edit does not also move its cursor.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SerialTerminal::browseHistory(int step)
{
    if (m_history.isEmpty())
        return;
    const qsizetype size = m_history.size();
    // With history [a, b] and position 2, Up shows "b" (1), then "a" (0), and more Up stays at 0.
    // Down goes back to 1, then to 2, which clears the input.
    m_historyPos = std::clamp<qsizetype>(m_historyPos + step, 0, size);
    if (m_historyPos == size)
        m_input->clear();
    else
        m_input->setText(m_history.at(m_historyPos));
}

} // namespace hestal::ui::monitor

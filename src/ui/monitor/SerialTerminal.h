#pragma once
// The "Terminal" tab: the serial log of the ports with its toolbar (port filter, quick commands,
// line count, auto-scroll switch, clear) and a prompt that sends one manual command to the chosen
// port. It stays alive while another tab is shown so that it keeps collecting lines.
// objectNames: "terminalPort", "quick_<command>", "terminalLineCount", "terminalAutoScroll",
// "terminalClear", "terminalView", "terminalEmpty", "terminalPrompt", "terminalInput",
// "terminalSend".
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace hestal::ui {
class CollarBridge;
class FilterSelect;
class Tr;
} // namespace hestal::ui

namespace hestal::ui::monitor {

class CollarEntries;
class TerminalLog;

class SerialTerminal : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kQuickCommands[] = {"bovin_n", "1", "2", "3", "4", "5"};

    SerialTerminal(Tr &tr, CollarBridge *bridge, const CollarEntries &entries, std::function<qint64()> nowMs,
                   QWidget *parent = nullptr);

    [[nodiscard]] TerminalLog &log() const { return *m_log; }
    [[nodiscard]] const QStringList &history() const { return m_history; }
    // Sends `command` to the chosen port; `fromPrompt` commands join the history and clear the
    // input on success.
    void send(const QString &command, bool fromPrompt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Follows the newest line once the lines of this pass are in; nothing while hidden (the
    // terminal scrolls down when shown again).
    void scrollSoon();
    void refreshPorts();
    void refreshState();
    void browseHistory(int step);

    Tr &m_tr;
    CollarBridge *m_bridge;
    const CollarEntries &m_entries;
    std::function<qint64()> m_nowMs;
    TerminalLog *m_log;
    FilterSelect *m_port;
    QLabel *m_count;
    QPushButton *m_autoScroll;
    QListView *m_view;
    QLabel *m_empty;
    QLabel *m_prompt;
    QLineEdit *m_input;
    QPushButton *m_send;
    QList<QPushButton *> m_quick;
    QStringList m_history;
    qsizetype m_historyPos = 0; // == size: not browsing
    bool m_scrollPending = false;
};

} // namespace hestal::ui::monitor

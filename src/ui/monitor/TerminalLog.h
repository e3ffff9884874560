#pragma once
// The terminal's lines: the last 500 serial log lines of every port, shown for one port or all.
// Rows are the lines of the chosen port, oldest first.
#include <QAbstractListModel>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <deque>

namespace hestal::ui::monitor {

struct LogLine {
    qint64 id = 0;
    QString comPort;
    QString direction; // "TX", "RX", "SYS" or anything else
    QString data;
    qint64 timestamp = 0; // milliseconds since 1970-01-01 UTC
    QString time;         // timeText(timestamp), made once
};

class TerminalLog : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 500;
    // IdRole: the line's number, unique for the life of the log.
    enum Role { DirectionRole = Qt::UserRole + 1, PortRole, TimeRole, MarkRole, DataRole, IdRole };

    explicit TerminalLog(QObject *parent = nullptr);

    // A sensor:log payload.
    void append(const QJsonObject &payload);
    void append(const QString &port, const QString &direction, const QString &data, qint64 timestamp);
    void clear();
    // "" shows every port.
    void setPortFilter(const QString &port);
    [[nodiscard]] QString portFilter() const { return m_filter; }
    [[nodiscard]] int totalLines() const { return int(m_lines.size()); }
    [[nodiscard]] const LogLine &line(int row) const;

    // "→" TX, "←" RX, "●" SYS, "·" otherwise.
    [[nodiscard]] static QString mark(const QString &direction);
    // Local time of day as HH:mm:ss.zzz.
    [[nodiscard]] static QString timeText(qint64 timestamp);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    [[nodiscard]] bool shown(const LogLine &line) const;
    void rebuild();

    std::deque<LogLine> m_lines;
    // Ids of the shown lines, oldest first.
    QList<qint64> m_shownIds;
    qint64 m_nextId = 1;
    QString m_filter;
};

} // namespace hestal::ui::monitor

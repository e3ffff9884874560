/*
 * Holds up to kMaxLines lines in a deque with consecutive ids, plus m_shownIds, the ids that pass
 * the port filter, oldest first; each model row is an index into m_shownIds. append drops the
 * oldest line at the cap and adds the newest, and it emits row removals and insertions only for
 * lines that are shown. A change of filter rebuilds m_shownIds and resets the model. m_nextId is
 * never reset, not even by clear, so an id names one line for the life of the log.
 */
#include "ui/monitor/TerminalLog.h"

#include <QJsonObject>

namespace hestal::ui::monitor {

TerminalLog::TerminalLog(QObject *parent) : QAbstractListModel(parent) {}

void TerminalLog::append(const QJsonObject &payload)
{
    append(payload.value(QLatin1String("com_port")).toString(),
           payload.value(QLatin1String("direction")).toString(),
           payload.value(QLatin1String("data")).toString(),
           qint64(payload.value(QLatin1String("timestamp")).toDouble()));
}

void TerminalLog::append(const QString &port, const QString &direction, const QString &data, qint64 timestamp)
{
    // Shown ids run oldest first, so if the oldest line is shown it must be row 0; if it is not
    // shown, dropping it changes no row and needs no signal.
    if (int(m_lines.size()) >= kMaxLines) {
        const LogLine &oldest = m_lines.front();
        if (!m_shownIds.isEmpty() && m_shownIds.first() == oldest.id) {
            beginRemoveRows({}, 0, 0);
            m_shownIds.removeFirst();
            m_lines.pop_front();
            endRemoveRows();
        } else {
            m_lines.pop_front();
        }
    }
    // The time text is formatted once here rather than on every data() call.
    m_lines.push_back(LogLine{m_nextId++, port, direction, data, timestamp, timeText(timestamp)});
    if (shown(m_lines.back())) {
        // The new line is the newest, so it always lands after the last shown row.
        const int row = int(m_shownIds.size());
        beginInsertRows({}, row, row);
        m_shownIds << m_lines.back().id;
        endInsertRows();
    }
}

void TerminalLog::clear()
{
    beginResetModel();
    m_lines.clear();
    m_shownIds.clear();
    endResetModel();
}

void TerminalLog::setPortFilter(const QString &port)
{
    // Setting the same filter again returns here and skips the model reset.
    if (port == m_filter)
        return;
    m_filter = port;
    rebuild();
}

bool TerminalLog::shown(const LogLine &line) const
{
    // An empty filter matches every port.
    return m_filter.isEmpty() || line.comPort == m_filter;
}

void TerminalLog::rebuild()
{
    beginResetModel();
    m_shownIds.clear();
    for (const LogLine &l : m_lines)
        if (shown(l))
            m_shownIds << l.id;
    endResetModel();
}

const LogLine &TerminalLog::line(int row) const
{
    // Ids run without gaps in m_lines, so a shown id finds its line by offset from the oldest.
    const qint64 offset = m_shownIds.at(row) - m_lines.front().id;
    // Example: if the oldest kept line has id 101 and shown row 2 has id 105, the offset is 4.
    // This needs a valid row and a non-empty deque.
    return m_lines.at(std::size_t(offset));
}

QString TerminalLog::mark(const QString &direction)
{
    if (direction == QLatin1String("TX"))
        return QStringLiteral("\u2192");
    if (direction == QLatin1String("RX"))
        return QStringLiteral("\u2190");
    if (direction == QLatin1String("SYS"))
        return QStringLiteral("\u25cf");
    return QStringLiteral("\u00b7");
}

QString TerminalLog::timeText(qint64 timestamp)
{
    // The timestamp is taken as milliseconds since the epoch and shown as local time of day with
    // milliseconds.
    return QDateTime::fromMSecsSinceEpoch(timestamp).toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

int TerminalLog::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_shownIds.size());
}

QVariant TerminalLog::data(const QModelIndex &index, int role) const
{
    // Rows past the shown count get an empty variant instead of reaching line().
    if (!index.isValid() || index.row() >= m_shownIds.size())
        return {};
    const LogLine &l = line(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The display text joins time, mark and data with single spaces; the delegate measures a
        // row's width from it.
        return QString(l.time + u' ' + mark(l.direction) + u' ' + l.data);
    case DirectionRole:
        return l.direction;
    case PortRole:
        return l.comPort;
    case TimeRole:
        return l.time;
    case MarkRole:
        return mark(l.direction);
    case DataRole:
        return l.data;
    case IdRole:
        return l.id;
    default:
        return {};
    }
}

} // namespace hestal::ui::monitor

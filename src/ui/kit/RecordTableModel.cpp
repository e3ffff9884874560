/*
 * Table model that loads rows a page at a time from a read the caller supplies. reload and sort
 * replace every row with a fresh first page, and fetchMore appends the next page when the view
 * asks for it. m_atEnd stops fetching after a short page or once the count is reached. m_failed
 * stops it after a failed read, until reload or a successful sort. readPage turns a thrown Error
 * into a failed Result, so all three paths handle failures alike through fail.
 */
#include "ui/kit/RecordTableModel.h"

#include "ui/kit/Tr.h"

#include <QDebug>

namespace hestal::ui {

RecordTableModel::RecordTableModel(QList<TableColumn> columns, PageRead read, CountRead count,
                                   QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_read(std::move(read)),
      m_count(std::move(count))
{
}

void RecordTableModel::setTranslator(Tr *tr)
{
    m_tr = tr;
    // A language change re-announces every header, so headers given by a key are translated again.
    if (tr)
        tr->bind(this, [this] { Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1); });
}

Result<Rows> RecordTableModel::readPage(int offset, const QString &sortKey, Qt::SortOrder order,
                                        const Row &after) const
{
    try {
        // The limit is the page size at call time, so setPageSize takes effect from the next read.
        return m_read(PageRequest{offset, m_pageSize, sortKey, order, after});
    } catch (const Error &e) {
        return e;
    }
}

void RecordTableModel::fail(const Error &error)
{
    // One report per failure: the view keeps asking for more while the end is in sight.
    m_failed = true;
    qWarning().noquote() << error.message();
    Q_EMIT readFailed(error);
}

void RecordTableModel::reload()
{
    const QString sortKey = m_sortColumn >= 0 ? m_columns.at(m_sortColumn).sortKey : QString();
    // The page is read before anything is reset, so a failed reload leaves the current rows on
    // screen.
    Result<Rows> page = readPage(0, sortKey, m_order);
    if (!page.ok()) {
        fail(page.error());
        return;
    }
    m_total = -1;
    if (m_count) {
        // A count that fails or throws leaves the total unknown (-1).
        try {
            const Result<qint64> total = m_count();
            if (total.ok())
                m_total = total.value();
        } catch (const Error &) {
            // Without a count, fetching ends at the first short page.
        }
    }
    beginResetModel();
    m_rows = std::move(page).value();
    // With a page size of 100: 40 rows means the end; 100 rows with a total of 100 means the end;
    // 100 rows with an unknown total keep fetching until a short page comes.
    m_atEnd = m_rows.size() < m_pageSize || (m_total >= 0 && m_rows.size() >= m_total);
    m_failed = false;
    endResetModel();
}

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const TableColumn &column = m_columns.at(index.column());
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A column without a text function shows an empty string.
        return column.text ? column.text(row) : QString();
    case Qt::TextAlignmentRole:
        return int(column.alignment);
    case Qt::ForegroundRole:
        if (column.color) {
            const QColor c = column.color(row);
            // An invalid colour gives an empty value, so the view uses its default colour.
            if (c.isValid())
                return c;
        }
        return {};
    case Qt::ToolTipRole:
        return column.toolTip ? column.toolTip(row) : QVariant();
    case RowRole:
        return row;
    case KindRole:
        return int(column.kind);
    case DetailRole:
        return column.detail ? column.detail(row) : QString();
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const TableColumn &column = m_columns.at(section);
    if (role == Qt::DisplayRole)
        return column.headerKey && m_tr ? (*m_tr)(column.headerKey) : column.header;
    if (role == Qt::TextAlignmentRole)
        return int(column.alignment);
    return {};
}

bool RecordTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd && !m_failed;
}

void RecordTableModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const QString sortKey = m_sortColumn >= 0 ? m_columns.at(m_sortColumn).sortKey : QString();
    Result<Rows> page =
        readPage(int(m_rows.size()), sortKey, m_order, m_rows.isEmpty() ? Row() : m_rows.last());
    if (!page.ok()) {
        fail(page.error());
        return;
    }
    Rows more = std::move(page).value();
    // An empty page counts as short too, so a read that runs dry ends fetching.
    if (more.size() < m_pageSize)
        m_atEnd = true;
    // Insert notifications are sent only when rows actually arrive.
    if (!more.isEmpty()) {
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + more.size()) - 1);
        m_rows.append(more);
        endInsertRows();
    }
    // With a total of 250 and pages of 100, the third fetch brings the rows to 250 and fetching
    // ends.
    if (m_total >= 0 && m_rows.size() >= m_total)
        m_atEnd = true;
}

void RecordTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size() || m_columns.at(column).sortKey.isEmpty())
        return;
    // Asking again for the current column and order reads nothing.
    if (column == m_sortColumn && order == m_order)
        return;
    // The new order starts from the first page; on failure the rows and the order shown stay.
    Result<Rows> page = readPage(0, m_columns.at(column).sortKey, order);
    if (!page.ok()) {
        fail(page.error());
        return;
    }
    beginResetModel();
    m_sortColumn = column;
    m_order = order;
    m_rows = std::move(page).value();
    m_atEnd = m_rows.size() < m_pageSize || (m_total >= 0 && m_rows.size() >= m_total);
    m_failed = false;
    endResetModel();
}

} // namespace hestal::ui

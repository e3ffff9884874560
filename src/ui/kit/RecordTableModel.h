#pragma once
// A table over record-store reads, fetched a page at a time as the view scrolls.
//
// The caller declares the columns and supplies the read: given an offset, a limit, a sort key
// and an order it returns that page of rows (or fails: a hestal::Error thrown or a failed
// Result). Sorting asks the read for the new order and starts again from the first page; it
// never sorts a loaded page in memory, so the order is the database's over every row.
//
// A read that fails keeps the rows already shown, stops further fetching until reload() and
// reports the error once through readFailed().
#include "core/db/Database.h"
#include "core/util/Result.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <functional>

namespace hestal::ui {

class Tr;

// How the view's delegate paints a cell.
enum class CellKind {
    Text,    // plain text, in the column's colour when it gives one
    Badge,   // the text on a rounded tag tinted with the cell's colour
    Mono,    // small monospace text (ear tags, ids)
    Actions, // a row of icon buttons (the column's actions); the view emits actionTriggered
};

// A button of an Actions column: the key the view hands back, an icon of the kit, a tooltip, and
// whether it destroys something (painted in the failure colour).
struct TableAction {
    QString key;
    QString icon;
    QString toolTip;
    bool danger = false;
};

struct TableColumn {
    // A column headed by a fixed text, or by a dictionary key.
    static TableColumn fixed(const QString &header, std::function<QString(const Row &)> text)
    {
        TableColumn c;
        c.header = header;
        c.text = std::move(text);
        return c;
    }
    static TableColumn keyed(const char *key, std::function<QString(const Row &)> text)
    {
        TableColumn c;
        c.headerKey = key;
        c.text = std::move(text);
        return c;
    }
    // A column of icon buttons under a fixed header; its text (for screen readers and the
    // keyboard) names the actions.
    static TableColumn buttons(const QString &header, QList<TableAction> actions)
    {
        TableColumn c;
        c.header = header;
        c.kind = CellKind::Actions;
        c.actions = std::move(actions);
        c.text = [names = c.actions](const Row &) {
            QStringList tips;
            for (const TableAction &a : names)
                tips << a.toolTip;
            return tips.join(QStringLiteral(" · "));
        };
        return c;
    }

    QString header;                  // fixed header text, when no key is given
    const char *headerKey = nullptr; // dictionary key of the header
    QString sortKey;                 // handed to the read when sorting on it; empty: not sortable
    std::function<QString(const Row &)> text;
    Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter;
    CellKind kind = CellKind::Text;
    // Optional, asked at paint time so a theme switch takes effect at once.
    std::function<QColor(const Row &)> color;
    std::function<QString(const Row &)> toolTip;
    QList<TableAction> actions; // CellKind::Actions only
    // Text cells: a second, smaller monospace text after the main one (an animal's tag).
    std::function<QString(const Row &)> detail;
};

struct PageRequest {
    int offset = 0;
    int limit = 0;
    QString sortKey; // empty: the read's own order
    Qt::SortOrder order = Qt::AscendingOrder;
    // Reading on: the last row already loaded (empty for the first page). A read that can seek
    // past it reads on from there instead of stepping over `offset` rows.
    Row after;
};

using PageRead = std::function<Result<Rows>(const PageRequest &)>;
// The number of rows the read can give; optional: without it fetching stops at a short page.
using CountRead = std::function<Result<qint64>()>;

class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The whole row as a Row (QJsonObject), for delegates and actions.
    static constexpr int RowRole = Qt::UserRole + 1;
    // The column's CellKind, as int.
    static constexpr int KindRole = Qt::UserRole + 2;
    // The column's detail text of the row (Text cells), empty when none.
    static constexpr int DetailRole = Qt::UserRole + 3;

    RecordTableModel(QList<TableColumn> columns, PageRead read, CountRead count = {},
                     QObject *parent = nullptr);

    // Headers given by key follow the language of `tr`.
    void setTranslator(Tr *tr);
    void setPageSize(int rows) { m_pageSize = rows; }
    [[nodiscard]] int pageSize() const { return m_pageSize; }

    // Drops the rows and reads the first page again (after a write, or to retry a failure).
    void reload();
    [[nodiscard]] const Rows &rows() const { return m_rows; }
    [[nodiscard]] Row rowAt(int row) const { return m_rows.value(row); }
    [[nodiscard]] qint64 totalCount() const { return m_total; }
    [[nodiscard]] const QList<TableColumn> &columns() const { return m_columns; }
    [[nodiscard]] int sortColumn() const { return m_sortColumn; }
    [[nodiscard]] Qt::SortOrder sortOrder() const { return m_order; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    void readFailed(const hestal::Error &error);

private:
    [[nodiscard]] Result<Rows> readPage(int offset, const QString &sortKey, Qt::SortOrder order,
                                        const Row &after = {}) const;
    void fail(const Error &error);

    QList<TableColumn> m_columns;
    PageRead m_read;
    CountRead m_count;
    Tr *m_tr = nullptr;
    Rows m_rows;
    qint64 m_total = -1; // -1: unknown
    int m_pageSize = 100;
    int m_sortColumn = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    bool m_atEnd = false;
    bool m_failed = false;
};

} // namespace hestal::ui

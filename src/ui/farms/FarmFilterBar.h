#pragma once
#include "core/db/RecordStore.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace hestal::ui {

class FarmLocationPopover;
class FilterChipRow;
class SearchBox;
class Tr;

// The farm list's filter bar: the debounced search box, the "Filtres" button (with the number of
// chosen location levels) opening the location pop-over, the sort key and the direction, and one
// removable chip per chosen level. Each change that calls for a new read emits queryChanged()
// with the whole filter.
//
// Object names: "farmsSearch", "farmsFilterButton", "farmsFilterBadge", "farmsSort",
// "farmsDirection", "farmsChips"; the pop-over's names in FarmLocationPopover.
class FarmFilterBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDebounceMs = 450;

    FarmFilterBar(Tr &tr, RecordStore &store, QWidget *parent = nullptr);

    // The filter the list is read with now.
    [[nodiscard]] const ElevageListOptions &filter() const { return m_filter; }
    [[nodiscard]] SearchBox *searchBox() const { return m_search; }
    [[nodiscard]] FarmLocationPopover *popover() const { return m_popover; }
    void openPopover();

Q_SIGNALS:
    void queryChanged(const hestal::ElevageListOptions &filter);

private:
    void query(bool withLevels = true);
    void refreshLevels();
    void refreshDirection();

    Tr &m_tr;
    ElevageListOptions m_filter;
    SearchBox *m_search = nullptr;
    QPushButton *m_filterButton = nullptr;
    QLabel *m_badge = nullptr;
    QComboBox *m_sort = nullptr;
    QToolButton *m_direction = nullptr;
    FilterChipRow *m_chips = nullptr;
    FarmLocationPopover *m_popover = nullptr;
};

} // namespace hestal::ui

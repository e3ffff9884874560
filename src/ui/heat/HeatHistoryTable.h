#pragma once
// Detected heats, newest first, a page at a time: date, cow, score in its class colour,
// confidence, how long the heat lasted and its state. objectNames: "heatHistoryTable".
#include "ui/kit/RecordTableView.h"

namespace hestal::ui {

class RecordTableModel;
class Tr;
struct UiContext;

class HeatHistoryTable : public RecordTableView {
    Q_OBJECT
public:
    HeatHistoryTable(UiContext &ctx, Tr &tr, QWidget *parent = nullptr);
    [[nodiscard]] RecordTableModel *historyModel() const { return m_model; }
    void reload();

private:
    RecordTableModel *m_model;
};

} // namespace hestal::ui

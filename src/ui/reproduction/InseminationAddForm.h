#pragma once
// The inline form of the cycle dialog that records an insemination on the cycle's animal and
// links it to the cycle: date (required, today by default), method, bull, technician, notes,
// and the expected calving preview. A refused or failed save keeps the form and its input.
// objectNames: "inseminationAddForm"; "addHeading"; "addDate", "addMethod", "addBull",
// "addTechnician", "addNotes"; "addPreview"; "addError"; "addCancel", "addSave".
#include "core/db/Database.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hestal {
class Clock;
class RecordStore;
} // namespace hestal

namespace hestal::ui {

class DateField;

class InseminationAddForm : public QWidget {
    Q_OBJECT
public:
    InseminationAddForm(RecordStore &store, const Clock &clock, QWidget *parent = nullptr);

    // Empties the form for the cycle and dates it today.
    void reset(const Row &cycle);
    void save();

Q_SIGNALS:
    void cancelled();
    void saved();

private:
    void refreshPreview();

    RecordStore &m_store;
    const Clock &m_clock;
    Row m_cycle;
    QLabel *m_heading = nullptr;
    DateField *m_date = nullptr;
    QComboBox *m_method = nullptr;
    QLineEdit *m_bull = nullptr;
    QLineEdit *m_technician = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace hestal::ui

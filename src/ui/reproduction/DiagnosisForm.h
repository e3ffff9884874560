#pragma once
// The diagnosis entered inside an insemination's card of the cycle dialog: the scan result, a
// note, Cancel and "Confirmer le diagnostic". A result is only saved on an insemination still
// waiting for it; otherwise, or when the store fails, the form stays open with the reason.
// objectNames: "diagnosisForm"; "diagnosisHeading"; the DiagnosisChoice pieces; "diagnosisNotes";
// "diagnosisError"; "diagnosisCancel", "diagnosisConfirm".
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace hestal {
class RecordStore;
}

namespace hestal::ui {

class DiagnosisChoice;

class DiagnosisForm : public QWidget {
    Q_OBJECT
public:
    DiagnosisForm(RecordStore &store, QString inseminationId, QWidget *parent = nullptr);

    [[nodiscard]] QString inseminationId() const { return m_id; }
    void confirm();

Q_SIGNALS:
    void cancelled();
    void saved();

private:
    RecordStore &m_store;
    QString m_id;
    DiagnosisChoice *m_choice = nullptr;
    QLineEdit *m_notes = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace hestal::ui

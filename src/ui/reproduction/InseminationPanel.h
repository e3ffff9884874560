#pragma once
// The inseminations tab of the cycle dialog: every insemination of the cycle's animal (oldest
// first, numbered from #1), an inline form to record one on this cycle, and the inline
// diagnosis of a pending one. After a save the panel reports `changed` so its owner reads the
// cycle again and hands it back through setCycle(). Only one form is open at a time.
// objectNames: "inseminationPanel"; "panelCount", "panelAdd"; the InseminationAddForm;
// "panelEmpty" (with "panelEmptyText", "panelEmptyAdd"); cards "inseminationCard_<k>" holding
// "cardNumber", "cardDate", "cardMethod", "cardBull", "cardTechnician", "cardNotes",
// "cardStatus", "cardDiagnose" and, when open, the DiagnosisForm.
#include "core/db/Database.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hestal {
class Clock;
class RecordStore;
} // namespace hestal

namespace hestal::ui {

class DiagnosisForm;
class InseminationAddForm;

class InseminationPanel : public QWidget {
    Q_OBJECT
public:
    InseminationPanel(RecordStore &store, const Clock &clock, QWidget *parent = nullptr);

    void setCycle(const Row &cycle);
    void openAddForm();
    // Opens the diagnosis of the k-th insemination (from 1); false when it is not pending.
    bool openDiagnosis(int k);
    [[nodiscard]] InseminationAddForm *addForm() const { return m_addForm; }
    [[nodiscard]] DiagnosisForm *diagnosisForm() const;

Q_SIGNALS:
    // An insemination or a diagnosis was saved.
    void changed();

private:
    void rebuildCards();
    QWidget *makeCard(const QJsonObject &insemination, int k);
    void closeForms();

    RecordStore &m_store;
    const Clock &m_clock;
    Row m_cycle;
    QLabel *m_count = nullptr;
    QPushButton *m_add = nullptr;
    InseminationAddForm *m_addForm = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_cards = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    QString m_diagnosedId;
    QPointer<DiagnosisForm> m_diagnosis;
};

} // namespace hestal::ui

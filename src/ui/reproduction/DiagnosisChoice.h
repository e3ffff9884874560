#pragma once
// The result of a pregnancy scan as the breeder picks it: positive ("réussie") or negative
// ("échouée"), with the hint of what the choice does to the animal's status. Shared by the
// inline form of the cycle dialog (fixed French texts) and the diagnosis dialog (dictionary).
// objectNames: "diagnosisLabel", chips "diagnosisResult" (choiceChip_réussie,
// choiceChip_échouée), "diagnosisHint".
#include <QWidget>

class QLabel;

namespace hestal::ui {

class ChoiceChips;

struct DiagnosisTexts {
    QString label, success, successDesc, fail, failDesc, hintPositive, hintNegative;
    static DiagnosisTexts french();
};

class DiagnosisChoice : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosisChoice(QWidget *parent = nullptr);

    void setTexts(const DiagnosisTexts &texts);
    // "réussie" (the default) or "échouée".
    [[nodiscard]] QString status() const;
    void setStatus(const QString &status);
    [[nodiscard]] QString hint() const;

private:
    void refresh();

    DiagnosisTexts m_texts;
    QLabel *m_label = nullptr;
    ChoiceChips *m_chips = nullptr;
    QLabel *m_hint = nullptr;
};

} // namespace hestal::ui

#pragma once
// The heat score simulator: four reference presets, one slider per feature (0 to 3 in steps of
// 0.1), and the model's answer recomputed on every change: the score gauge, the alert and
// confidence pills, and the contribution of each feature.
// objectNames: "heatPreset_<key>" (property active), "heatSlider_<feature key>",
// "heatValue_<feature key>", "heatFeatureLabel_<feature key>", "heatScoreCard" (property alert),
// "heatScoreGauge", "heatAlertPill", "heatConfidencePill", "heatThresholdValue", "heatBreakdown",
// "heatFormula", "heatFormulaLine".
#include "core/heat/HeatScoreModel.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace hestal::ui {

class Card;
class RingGauge;
class StatusChip;
class Tr;
class ValueBars;

class HeatSimulator : public QWidget {
    Q_OBJECT
public:
    HeatSimulator(Tr &tr, QWidget *parent = nullptr);

    // Loads a preset's values and marks it active ("typical_heat", "fever_only", "rest",
    // "strong_heat"); an unknown key changes nothing.
    void choosePreset(const QString &key);
    [[nodiscard]] QString activePreset() const { return m_preset; }
    [[nodiscard]] const HeatFeatures &inputs() const { return m_inputs; }
    [[nodiscard]] const HeatScoreResult &result() const { return m_result; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshDirection();
    QWidget *buildPresets();
    QWidget *buildSliders();
    QWidget *buildScore();
    QWidget *buildBreakdown();
    void setInput(int feature, double value);
    void recompute();
    void refreshTexts();

    Tr &m_tr;
    HeatFeatures m_inputs;
    HeatScoreResult m_result;
    QString m_preset;
    bool m_loading = false;
    QList<QPushButton *> m_presetButtons;
    QList<QSlider *> m_sliders;
    QList<QLabel *> m_values;
    Card *m_scoreCard = nullptr;
    RingGauge *m_gauge = nullptr;
    StatusChip *m_alertPill = nullptr;
    StatusChip *m_confidencePill = nullptr;
    ValueBars *m_breakdown = nullptr;
    QLabel *m_formulaLine = nullptr;
};

} // namespace hestal::ui

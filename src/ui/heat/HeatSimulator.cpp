/*
 * Builds the heat score simulator: a left column of preset buttons and one slider per feature, and
 * a right column with the score gauge, the alert and confidence pills and a bar per feature
 * contribution. Each slider move goes through setInput into m_inputs. recompute then asks
 * HeatScoreModel::compute for a result and pushes it into the gauge, score card, preset buttons,
 * value labels and formula line, ending with refreshTexts for the translated and coloured parts.
 * choosePreset writes every feature at once, and m_loading stops the slider signals from clearing
 * that preset. Slider i, kLooks[i], m_values[i] and HeatScoreModel::features()[i] are paired only
 * by position.
 */
#include "ui/heat/HeatSimulator.h"

#include "ui/kit/Card.h"
#include "ui/kit/Label.h"
#include "ui/kit/RingGauge.h"
#include "ui/kit/StatusChip.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/kit/ValueBars.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

namespace hestal::ui {

namespace {
// Sliders hold integer steps. A step s becomes s / 10.0 in the valueChanged connection, and
// presets come back as value × 10 rounded, so 2.5 and step 25 map to each other.
constexpr int kSteps = 30; // 0 to 3 in steps of 0.1

// key names the button (heatPreset_<key>) and is what choosePreset matches. labelKey and descKey
// are translation keys. values are read by position in the order of HeatScoreModel::features().
struct Preset {
    const char *key;
    const char *icon;
    const char *labelKey;
    const char *descKey;
    std::array<double, 7> values; // activity, mounts, posture, ΔT, distance, gradient, entropy
};

// Every value here lies within the slider range 0 to 3 and has one decimal, so loading a preset
// puts each slider on an exact step.
const std::array<Preset, 4> kPresets = {{
    {"typical_heat", "🔥", "heat_preset_typical", "heat_preset_typical_desc", {2.5, 2.2, 1.8, 2, 2, 1.5, 1.8}},
    {"fever_only", "🤒", "heat_preset_fever", "heat_preset_fever_desc", {0.3, 0.1, 0.2, 3, 0.2, 2.5, 0.3}},
    {"rest", "😴", "heat_preset_rest", "heat_preset_rest_desc", {0.2, 0, 0.1, 0.1, 0.1, 0, 0.2}},
    {"strong_heat", "🔴", "heat_preset_strong", "heat_preset_strong_desc", {3, 3, 2.8, 2.5, 2.8, 2, 2.5}},
}};

// Label keys and colours of the features, in the model's display order.
struct FeatureLook {
    const char *labelKey;
    QColor color;
};
// buildSliders and refreshTexts index this array by feature position, so it needs an entry for
// each feature the model defines and for each entry of m_result.features.
const std::array<FeatureLook, 7> kLooks = {{
    {"heat_feature_activity", QColor(0x3b, 0x82, 0xf6)},
    {"heat_feature_mounts", QColor(0x8b, 0x5c, 0xf6)},
    {"heat_feature_posture", QColor(0x06, 0xb6, 0xd4)},
    {"heat_feature_temp", QColor(0xef, 0x44, 0x44)},
    {"heat_feature_distance", QColor(0xf5, 0x9e, 0x0b)},
    {"heat_feature_gradient", QColor(0xec, 0x48, 0x99)},
    {"heat_feature_entropy", QColor(0x6b, 0x72, 0x80)},
}};

// These are shared by the gauge colour, the alert pill and the confidence pill; kGrey is used only
// for low confidence.
const QColor kRed(0xef, 0x44, 0x44);
const QColor kAmber(0xf5, 0x9e, 0x0b);
const QColor kGreen(0x10, 0xb9, 0x81);
const QColor kGrey(0x6b, 0x72, 0x80);

// Picks the colour from the class heatScoreClass gives the score. Low, and any class not listed in
// the switch, falls through to kGreen.
QColor scoreColor(double heatScore)
{
    switch (heatScoreClass(heatScore)) {
    case HeatScoreClass::High:
        return kRed;
    case HeatScoreClass::Moderate:
        return kAmber;
    case HeatScoreClass::Low:
        break;
    }
    return kGreen;
}

// Fixed one-decimal text, for example 2.46 → "2.5" and 0 → "0.0". It is used for slider values,
// normalised feature values and the percentage.
QString oneDecimal(double v)
{
    return QString::number(v, 'f', 1);
}
} // namespace

// The inputs and the results split the width 3:2. Every build step has to run before choosePreset,
// because recompute writes into m_gauge, m_sliders, m_values, m_breakdown and m_formulaLine.
HeatSimulator::HeatSimulator(Tr &tr, QWidget *parent) : QWidget(parent), m_tr(tr)
{
    setObjectName(QStringLiteral("heatSimulator"));
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(16);
    left->addWidget(buildPresets());
    left->addWidget(buildSliders());
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->setSpacing(16);
    right->addWidget(buildScore());
    right->addWidget(buildBreakdown());
    right->addStretch(1);
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    m_tr.bind(this, [this] { refreshTexts(); });
    // Sets each slider's rtl property for the starting direction; later direction changes arrive
    // through changeEvent.
    refreshDirection();
    // The screen opens with typical_heat loaded and its result already shown.
    choosePreset(QStringLiteral("typical_heat"));
}

QWidget *HeatSimulator::buildPresets()
{
    auto *card = new Card(QStringLiteral("heatPresetsCard"), this);
    card->title()->setText(QStringLiteral("Presets"));
    // Two by two, so each preset's label and description have room in every language.
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    int index = 0;
    for (const Preset &p : kPresets) {
        auto *button = new QPushButton(card);
        const QString key = QString::fromLatin1(p.key);
        button->setObjectName(QStringLiteral("heatPreset_") + key);
        button->setProperty("preset", true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
        auto *inside = new QVBoxLayout(button);
        inside->setContentsMargins(10, 8, 10, 8);
        inside->setSpacing(2);
        auto *icon = makeLabel(button, QStringLiteral("presetIcon"));
        icon->setText(QString::fromUtf8(p.icon));
        auto *label = makeLabel(button, QStringLiteral("presetLabel"), QStringLiteral("heading"));
        label->setWordWrap(true);
        m_tr.text(label, p.labelKey);
        auto *desc = makeLabel(button, QStringLiteral("presetDesc"), QStringLiteral("muted"));
        desc->setWordWrap(true);
        m_tr.text(desc, p.descKey);
        for (QLabel *l : {icon, label, desc}) {
            // The children ignore the mouse, so a click on the icon or on the texts still reaches
            // the QPushButton and emits clicked.
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            inside->addWidget(l);
        }
        inside->addStretch(1);
        // The key is captured by value, so each button loads its own preset.
        connect(button, &QPushButton::clicked, this, [this, key] { choosePreset(key); });
        // index / 2 and index % 2 place the four presets in two rows of two: index 3 → row 1,
        // column 1.
        grid->addWidget(button, index / 2, index % 2);
        ++index;
        m_presetButtons.append(button);
    }
    card->body()->addLayout(grid);
    return card;
}

QWidget *HeatSimulator::buildSliders()
{
    auto *card = new Card(QStringLiteral("heatFeaturesCard"), this);
    m_tr.text(card->title(), "heat_features");
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    const auto &defs = HeatScoreModel::features();
    // Row i shows feature i with kLooks[i]'s label. The captured i tells setInput which
    // HeatFeatures member to write.
    for (int i = 0; i < int(defs.size()); ++i) {
        const QString key = QString::fromLatin1(defs[i].key);
        auto *label = makeLabel(card, QStringLiteral("heatFeatureLabel_") + key);
        m_tr.text(label, kLooks[i].labelKey);
        auto *slider = new QSlider(Qt::Horizontal, card);
        slider->setObjectName(QStringLiteral("heatSlider_") + key);
        slider->setProperty("feature", key);
        slider->setRange(0, kSteps);
        slider->setSingleStep(1);
        // One page step is 5 steps, which is 0.5 in feature value.
        slider->setPageStep(5);
        slider->setMinimumWidth(140);
        auto *value = makeLabel(card, QStringLiteral("heatValue_") + key);
        value->setMinimumWidth(32);
        value->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
        // valueChanged fires both on user moves and on setValue from choosePreset. setInput drops
        // the second kind while m_loading is set.
        connect(slider, &QSlider::valueChanged, this, [this, i](int step) { setInput(i, step / 10.0); });
        grid->addWidget(label, i, 0);
        grid->addWidget(slider, i, 1);
        grid->addWidget(value, i, 2);
        m_sliders.append(slider);
        m_values.append(value);
    }
    grid->setColumnStretch(1, 1);
    card->body()->addLayout(grid);
    return card;
}

QWidget *HeatSimulator::buildScore()
{
    m_scoreCard = new Card(QStringLiteral("heatScoreCard"), this);
    auto *v = m_scoreCard->body();
    v->setSpacing(10);
    m_gauge = new RingGauge(m_scoreCard);
    m_gauge->setObjectName(QStringLiteral("heatScoreGauge"));
    // The gauge works on 0 to 1, so recompute and refreshTexts clamp the heat score before it
    // reaches the gauge.
    m_gauge->setRange(0, 1);
    m_gauge->setColorFunction(scoreColor);
    v->addWidget(m_gauge, 0, Qt::AlignHCenter);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    pills->addStretch(1);
    m_alertPill = new StatusChip(m_scoreCard);
    m_alertPill->setObjectName(QStringLiteral("heatAlertPill"));
    m_confidencePill = new StatusChip(m_scoreCard);
    m_confidencePill->setObjectName(QStringLiteral("heatConfidencePill"));
    pills->addWidget(m_alertPill);
    pills->addWidget(m_confidencePill);
    pills->addStretch(1);
    v->addLayout(pills);
    auto *threshold = new QHBoxLayout;
    auto *thresholdLabel =
        makeLabel(m_scoreCard, QStringLiteral("heatThresholdLabel"), QStringLiteral("muted"));
    m_tr.text(thresholdLabel, "heat_threshold");
    auto *thresholdValue = makeLabel(m_scoreCard, QStringLiteral("heatThresholdValue"));
    thresholdValue->setText(QStringLiteral("0.65 (65%)"));
    threshold->addWidget(thresholdLabel);
    threshold->addStretch(1);
    threshold->addWidget(thresholdValue);
    v->addLayout(threshold);
    return m_scoreCard;
}

QWidget *HeatSimulator::buildBreakdown()
{
    auto *card = new Card(QStringLiteral("heatBreakdownCard"), this);
    m_tr.text(card->title(), "heat_features");
    m_breakdown = new ValueBars(card);
    m_breakdown->setObjectName(QStringLiteral("heatBreakdown"));
    card->body()->addWidget(m_breakdown);
    auto *formula = makeLabel(card, QStringLiteral("heatFormula"), QStringLiteral("muted"));
    formula->setText(QStringLiteral("HS = Σ(w·x̃) / 3"));
    m_formulaLine = makeLabel(card, QStringLiteral("heatFormulaLine"), QStringLiteral("heading"));
    // Formulas read left to right in every language.
    for (QLabel *l : {formula, m_formulaLine}) {
        l->setLayoutDirection(Qt::LeftToRight);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        card->body()->addWidget(l);
    }
    return card;
}

void HeatSimulator::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        refreshDirection();
    // Only direction changes are handled here; the base class still receives every event.
    QWidget::changeEvent(event);
}

void HeatSimulator::refreshDirection()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (QSlider *slider : std::as_const(m_sliders)) {
        // A slider is repolished only when its rtl property differs from the current direction, so
        // repeated calls change nothing.
        if (slider->property("rtl").toBool() != rtl) {
            slider->setProperty("rtl", rtl);
            Theme::repolish(slider);
        }
    }
}

void HeatSimulator::choosePreset(const QString &key)
{
    const auto it = std::find_if(kPresets.begin(), kPresets.end(),
                                 [&](const Preset &p) { return key == QLatin1String(p.key); });
    if (it == kPresets.end())
        return;
    // Loading moves the sliders; that must not clear the preset being loaded.
    m_loading = true;
    const auto &defs = HeatScoreModel::features();
    for (int i = 0; i < int(defs.size()); ++i) {
        // defs[i].value is a pointer to a HeatFeatures member, so this writes that field directly.
        // The slider gets value × 10 rounded, e.g. 1.8 → 18.
        m_inputs.*(defs[i].value) = it->values[i];
        m_sliders[i]->setValue(int(std::lround(it->values[i] * 10)));
    }
    m_loading = false;
    // m_preset is set only after the loop, and recompute then marks the matching button active.
    m_preset = key;
    recompute();
}

void HeatSimulator::setInput(int feature, double value)
{
    if (m_loading)
        return;
    // Any user move clears m_preset. No button stays active after an edit, even if the slider is
    // moved back to the preset's value.
    m_inputs.*(HeatScoreModel::features()[feature].value) = value;
    m_preset.clear();
    recompute();
}

void HeatSimulator::recompute()
{
    m_result = HeatScoreModel::compute(m_inputs);
    // The raw score can fall outside 0 to 1; only the clamped value goes to the gauge.
    const double hs = std::clamp(m_result.heatScore, 0.0, 1.0);
    m_gauge->setValue(hs);
    m_scoreCard->setProperty("alert", m_result.isAlert);
    Theme::repolish(m_scoreCard);
    for (QPushButton *b : std::as_const(m_presetButtons)) {
        // A button is active when its object name equals heatPreset_ plus m_preset. While m_preset
        // is empty, no button matches.
        const bool active = b->objectName() == QStringLiteral("heatPreset_") + m_preset;
        if (b->property("active").toBool() != active) {
            b->setProperty("active", active);
            Theme::repolish(b);
        }
    }
    const auto &defs = HeatScoreModel::features();
    for (int i = 0; i < int(defs.size()); ++i)
        m_values[i]->setText(oneDecimal(m_inputs.*(defs[i].value)));
    // Shows the raw sum and the unclamped score as a percentage: rawScore 1.95 with heatScore 0.65
    // reads "1.950 / 3 = 65.0%".
    m_formulaLine->setText(
        QStringLiteral("%1 / 3 = %2%")
            .arg(QString::number(m_result.rawScore, 'f', 3), oneDecimal(100 * m_result.heatScore)));
    refreshTexts();
}

void HeatSimulator::refreshTexts()
{
    // Returns while m_gauge is still null, which is the case before buildScore has run.
    if (!m_gauge)
        return;
    // The gauge text is the clamped score in hundredths: 0.654 → lround(65.4) → "65".
    m_gauge->setTexts(QString::number(std::lround(100 * std::clamp(m_result.heatScore, 0.0, 1.0))),
                      QStringLiteral("\u200E/ 100")); // reads "/ 100" in right to left too
    if (m_result.isAlert) {
        m_alertPill->setText(QStringLiteral("⚠ ") + m_tr("heat_detected"));
        m_alertPill->setColor(kRed);
    } else {
        m_alertPill->setText(QStringLiteral("✓ Normal"));
        m_alertPill->setColor(kGreen);
    }
    switch (m_result.confidence) {
    case HeatConfidence::High:
        m_confidencePill->setText(m_tr("heat_confidence_high"));
        m_confidencePill->setColor(kRed);
        break;
    case HeatConfidence::Medium:
        m_confidencePill->setText(m_tr("heat_confidence_medium"));
        m_confidencePill->setColor(kAmber);
        break;
    case HeatConfidence::Low:
        m_confidencePill->setText(m_tr("heat_confidence_low"));
        m_confidencePill->setColor(kGrey);
        break;
    }
    // Bars are as long as each contribution against the largest one; all empty when it is 0.
    double largest = 0;
    for (const HeatFeatureResult &f : std::as_const(m_result.features))
        largest = std::max(largest, f.contribution);
    QList<ValueBars::Bar> bars;
    for (int i = 0; i < int(m_result.features.size()); ++i) {
        const HeatFeatureResult &f = m_result.features.at(i);
        // Each bar carries its translated label, its contribution, the largest contribution, its
        // kLooks colour, and a caption with the normalised value out of 3 and the weight.
        bars.append({m_tr(kLooks[i].labelKey), f.contribution, largest, kLooks[i].color,
                     QStringLiteral("%1/3  w=%2").arg(oneDecimal(f.normalized), QString::number(f.weight))});
    }
    m_breakdown->setBars(bars);
    for (int i = 0; i < int(kLooks.size()); ++i) {
        // Each tooltip text is the feature's label key with "_desc" added. It is set on both the
        // label, found by object name, and the slider, and is rebuilt on each refresh so it
        // follows the language.
        const QString desc = m_tr(QString::fromLatin1(kLooks[i].labelKey) + QStringLiteral("_desc"));
        if (auto *label = findChild<QLabel *>(QStringLiteral("heatFeatureLabel_") +
                                              QString::fromLatin1(HeatScoreModel::features()[i].key)))
            label->setToolTip(desc);
        m_sliders[i]->setToolTip(desc);
    }
}

} // namespace hestal::ui

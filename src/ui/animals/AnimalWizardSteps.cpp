// The four pages of the onboarding wizard: identity, sex and age, situation and dates, parents
// and summary.
#include "ui/animals/AnimalWizard.h"

#include "core/db/Breeds.h"
#include "core/db/RecordStore.h"
#include "core/i18n/LanguageState.h"
#include "core/util/Clock.h"
#include "core/util/DayMath.h"
#include "core/util/Error.h"
#include "ui/animals/AnimalLook.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Label.h"
#include "ui/kit/SearchableChoice.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/shell/UiContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// Pairs a stored situation value with the emoji shown on its card. The value also names the card,
// builds its translation keys and is what setSituation receives.
struct Situation {
    const char *value;
    const char *emoji;
};
// The order sets each card's place in step 2's two-column grid (row i / 2, column i % 2). virgin
// is at row 0, column 0; lactating at row 0, column 1; pregnant at row 1, column 0; dry at row 1,
// column 1.
constexpr Situation kSituations[] = {{"virgin", "🌱"}, {"lactating", "🍼"}, {"pregnant", "🤰"}, {"dry", "💧"}};

// "Nom (opt.)"-style labels and required marks.
QLabel *fieldLabel(QWidget *parent, const QString &text, bool required = false)
{
    // A required field gets " *" appended to its text, so "Date" becomes "Date *".
    auto *l = new QLabel(required ? text + QStringLiteral(" *") : text, parent);
    l->setProperty("role", QStringLiteral("fieldLabel"));
    return l;
}

// Shared column layout for the pages and their sub-panels. It has no margins, so content lines up
// with whatever holds the page, and 6 px between rows.
QVBoxLayout *page(QWidget *w)
{
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    return v;
}
} // namespace

// Creates a hidden, word-wrapped error label named after the field and records it in m_errors
// under that name, so it can be found by name to show a message. Adding the same name twice
// replaces the earlier entry in the hash.
QLabel *AnimalWizard::addError(QVBoxLayout *into, const QString &name)
{
    auto *error = makeLabel(this, name, QStringLiteral("error"));
    error->setWordWrap(true);
    error->hide();
    into->addWidget(error);
    m_errors.insert(name, error);
    return error;
}

// Step 1 stacks the name, tag, sex, birth date, estimated-birth checkbox, breed and farm, each
// under its field label. Error labels sit below the name, the birth date and the farm.
QWidget *AnimalWizard::buildStep1()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("wizardStep1"));
    auto *v = page(w);
    auto *hint = makeLabel(w, QStringLiteral("wizardHint"), QStringLiteral("muted"));
    hint->setText(m_tr("wiz_hint_name_or_tag"));
    v->addWidget(hint);
    v->addWidget(fieldLabel(w, QStringLiteral("%1 (%2)").arg(m_tr("field_name"), m_tr("optional"))));
    m_name = new QLineEdit(w);
    m_name->setObjectName(QStringLiteral("wizardName"));
    m_name->setPlaceholderText(m_tr("wiz_placeholder_name"));
    v->addWidget(m_name);
    addError(v, QStringLiteral("wizardNameError"));
    v->addWidget(fieldLabel(w, m_tr("th_boucle")));
    m_tag = new QLineEdit(w);
    m_tag->setObjectName(QStringLiteral("wizardTag"));
    m_tag->setProperty("mono", true);
    m_tag->setPlaceholderText(m_tr("wiz_placeholder_boucle"));
    v->addWidget(m_tag);

    v->addWidget(fieldLabel(w, m_tr("th_sex")));
    auto *sexes = new QHBoxLayout;
    m_female = new QPushButton(sexLabel(m_tr, kFemale), w);
    m_female->setObjectName(QStringLiteral("wizardFemale"));
    m_male = new QPushButton(sexLabel(m_tr, kMale), w);
    m_male->setObjectName(QStringLiteral("wizardMale"));
    // Both buttons share the parent w, so auto-exclusivity keeps at most one checked. Once female
    // is checked below, exactly one is checked. Stretch 1 gives them equal width.
    for (QPushButton *b : {m_female, m_male}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setProperty("choiceCard", true);
        sexes->addWidget(b, 1);
    }
    // setChecked does not emit clicked, so this default choice does not call setSex. Only user
    // clicks do, passing false for female and true for male.
    m_female->setChecked(true);
    connect(m_female, &QPushButton::clicked, this, [this] { setSex(false); });
    connect(m_male, &QPushButton::clicked, this, [this] { setSex(true); });
    v->addLayout(sexes);

    v->addWidget(fieldLabel(w, m_tr("field_birth_date"), true));
    m_birth = new DateField(w);
    m_birth->setObjectName(QStringLiteral("wizardBirth"));
    m_birth->setLanguage(m_ctx.lang.language());
    // The field itself accepts being empty even though its label carries the required mark. The
    // hidden wizardBirthError label below is where a message for it can appear.
    m_birth->setAllowEmpty(true);
    v->addWidget(m_birth);
    // Each change of the birth date calls refreshAge. The age label below starts hidden.
    connect(m_birth, &DateField::valueChanged, this, &AnimalWizard::refreshAge);
    m_age = makeLabel(w, QStringLiteral("wizardAge"), QStringLiteral("muted"));
    m_age->hide();
    v->addWidget(m_age);
    addError(v, QStringLiteral("wizardBirthError"));
    m_estimated = new QCheckBox(m_tr("wiz_estimated_birth_year"), w);
    m_estimated->setObjectName(QStringLiteral("wizardEstimated"));
    v->addWidget(m_estimated);

    v->addWidget(fieldLabel(w, m_tr("th_breed")));
    m_breed = new QComboBox(w);
    m_breed->setObjectName(QStringLiteral("wizardBreed"));
    // Breeds are listed as animalBreeds returns them, with no placeholder entry, so the first
    // breed is selected by default.
    m_breed->addItems(animalBreeds());
    v->addWidget(m_breed);

    v->addWidget(fieldLabel(w, m_tr("th_farm"), true));
    m_farm = new QComboBox(w);
    m_farm->setObjectName(QStringLiteral("wizardFarm"));
    // The first entry carries an empty QString as its data, so empty current data means no farm
    // has been chosen.
    m_farm->addItem(m_tr("wiz_select_farm"), QString());
    // A failed read is only logged. The combo then keeps just the placeholder, and the step still
    // builds.
    try {
        for (const Row &farm : m_ctx.store.elevages.list())
            m_farm->addItem(rowText(farm, "name"), rowText(farm, "id"));
    } catch (const Error &e) {
        qWarning().noquote() << "Farms could not be read:" << e.message();
    }
    // The most recently updated farm is chosen first.
    m_farm->setCurrentIndex(m_farm->count() > 1 ? 1 : 0);
    v->addWidget(m_farm);
    addError(v, QStringLiteral("wizardFarmError"));
    v->addStretch(1);
    return w;
}

// Step 2 lays out one checkable card per entry of kSituations, and none starts checked. Each click
// passes the card's value to setSituation, and m_situations maps each value to its card.
QWidget *AnimalWizard::buildStep2()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("wizardStep2"));
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    int i = 0;
    for (const Situation &s : kSituations) {
        const QString value = QString::fromLatin1(s.value);
        auto *card = new QPushButton(w);
        card->setObjectName(textKey("wizardSituation_", value));
        card->setProperty("choiceCard", true);
        card->setProperty("situation", value);
        card->setCheckable(true);
        card->setAutoExclusive(true);
        card->setMinimumHeight(72);
        // The card has two lines of text. The first is the emoji and the translated name; the
        // second is a translated description whose key is the name's key with "_desc" appended.
        card->setText(QStringLiteral("%1  %2\n%3")
                          .arg(QString::fromUtf8(s.emoji), m_tr(textKey("wiz_status_", value)),
                               m_tr(textKey("wiz_status_", value) + QStringLiteral("_desc"))));
        connect(card, &QPushButton::clicked, this, [this, value] { setSituation(value); });
        m_situations.insert(value, card);
        // With four situations, i runs from 0 to 3 and fills rows 0 and 1.
        grid->addWidget(card, i / 2, i % 2);
        ++i;
    }
    // Row 2 is empty. Stretching it keeps the two card rows at the top instead of spreading them
    // over the page.
    grid->setRowStretch(2, 1);
    return w;
}

// Step 3 holds two panels. One asks for the last calving date; the other asks for the last
// insemination date or an estimated due date. Both are added here, and this builder does not set
// their visibility.
QWidget *AnimalWizard::buildStep3()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("wizardStep3"));
    auto *v = page(w);
    // Every date field on this page gets the same setup: the UI context's language, and empty
    // allowed.
    auto date = [this](QWidget *parent, const QString &name) {
        auto *d = new DateField(parent);
        d->setObjectName(name);
        d->setLanguage(m_ctx.lang.language());
        d->setAllowEmpty(true);
        return d;
    };
    m_lactatingDates = new QWidget(w);
    auto *lactating = page(m_lactatingDates);
    lactating->addWidget(fieldLabel(m_lactatingDates, m_tr("wiz_last_calving_date"), true));
    m_calving = date(m_lactatingDates, QStringLiteral("wizardCalving"));
    lactating->addWidget(m_calving);
    addError(lactating, QStringLiteral("wizardCalvingError"));
    v->addWidget(m_lactatingDates);

    m_carryingDates = new QWidget(w);
    auto *carrying = page(m_carryingDates);
    auto *hint = makeLabel(m_carryingDates, QStringLiteral("wizardDatesHint"), QStringLiteral("muted"));
    hint->setWordWrap(true);
    hint->setText(m_tr("wiz_hint_insem_or_due"));
    carrying->addWidget(hint);
    carrying->addWidget(fieldLabel(m_carryingDates, m_tr("wiz_last_insem_date")));
    m_insemination = date(m_carryingDates, QStringLiteral("wizardInsemination"));
    carrying->addWidget(m_insemination);
    addError(carrying, QStringLiteral("wizardInseminationError"));
    auto *orLabel = makeLabel(m_carryingDates, QStringLiteral("wizardOr"), QStringLiteral("muted"));
    orLabel->setText(m_tr("or"));
    orLabel->setAlignment(Qt::AlignCenter);
    carrying->addWidget(orLabel);
    carrying->addWidget(fieldLabel(m_carryingDates, m_tr("wiz_estimated_due_date")));
    m_due = date(m_carryingDates, QStringLiteral("wizardDue"));
    carrying->addWidget(m_due);
    v->addWidget(m_carryingDates);
    v->addStretch(1);
    return w;
}

// Step 4 offers optional father and mother choices read from the register. Below them is a summary
// card with one label/value pair per field.
QWidget *AnimalWizard::buildStep4()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("wizardStep4"));
    auto *v = page(w);
    auto *hint = makeLabel(w, QStringLiteral("wizardParentsHint"), QStringLiteral("muted"));
    hint->setText(m_tr("wiz_optional_fields_hint"));
    v->addWidget(hint);
    // Every male and every female of the register, not a loaded page.
    auto parents = [this](const QString &sex) {
        QList<SearchableChoice::Item> items;
        AnimalListOptions o;
        o.sex = sex;
        o.limit = -1;
        try {
            // A failed read is logged, and the items collected before the failure are returned.
            // The choice still builds, possibly with only its placeholder.
            for (const Row &a : m_ctx.store.animals.list(o))
                items.append({rowText(a, "id"), animalLabel(a)});
        } catch (const Error &e) {
            qWarning().noquote() << "Parents could not be read:" << e.message();
        }
        return items;
    };
    v->addWidget(fieldLabel(w, QStringLiteral("%1 (%2)").arg(m_tr("wiz_father"), m_tr("optional"))));
    m_father = new SearchableChoice(w);
    m_father->setObjectName(QStringLiteral("wizardFather"));
    // Fathers are listed from males and mothers from females. Each list starts with a "— … —"
    // entry built from translated text.
    m_father->setItems(QStringLiteral("— %1 —").arg(m_tr("wiz_not_specified")), parents(kMale));
    v->addWidget(m_father);
    v->addWidget(fieldLabel(w, QStringLiteral("%1 (%2)").arg(m_tr("wiz_mother"), m_tr("optional"))));
    m_mother = new SearchableChoice(w);
    m_mother->setObjectName(QStringLiteral("wizardMother"));
    m_mother->setItems(QStringLiteral("— %1 —").arg(m_tr("wiz_not_specified_f")), parents(kFemale));
    v->addWidget(m_mother);

    auto *summary = new QFrame(w);
    summary->setObjectName(QStringLiteral("wizardSummary"));
    summary->setProperty("card", true);
    m_summary = new QGridLayout(summary);
    m_summary->setContentsMargins(12, 10, 12, 10);
    auto *title = makeLabel(summary, QStringLiteral("wizardSummaryTitle"), QStringLiteral("heading"));
    title->setText(m_tr("wiz_summary"));
    // The title spans both columns of row 0, so the field rows start at 1: name at row 1 through
    // status at row 7.
    m_summary->addWidget(title, 0, 0, 1, 2);
    // In each pair, the first string names the summary field and builds its object names; the
    // second is the translation key of its label.
    const std::pair<const char *, const char *> rows[] = {
        {"name", "field_name"},        {"boucle", "th_boucle"}, {"sex", "th_sex"},      {"breed", "th_breed"},
        {"birth", "field_birth_date"}, {"farm", "th_farm"},     {"status", "th_status"}};
    int r = 1;
    for (const auto &[field, labelKey] : rows) {
        auto *label = makeLabel(summary, textKey("wizardSummaryLabel_", QString::fromLatin1(field)),
                                QStringLiteral("muted"));
        label->setText(m_tr(labelKey));
        // Value labels start empty. Their object names, built by textKey from "wizardSummary_" and
        // the field, let them be found by name.
        auto *value = makeLabel(summary, textKey("wizardSummary_", QString::fromLatin1(field)));
        m_summary->addWidget(label, r, 0);
        m_summary->addWidget(value, r, 1);
        ++r;
    }
    v->addWidget(summary);
    v->addStretch(1);
    return w;
}

} // namespace hestal::ui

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
struct Situation {
    const char *value;
    const char *emoji;
};
constexpr Situation kSituations[] = {{"virgin", "🌱"}, {"lactating", "🍼"}, {"pregnant", "🤰"}, {"dry", "💧"}};

QString key(const char *prefix, const QString &value)
{
    return QString::fromLatin1(prefix) + value;
}

// "Nom (opt.)"-style labels and required marks.
QLabel *fieldLabel(QWidget *parent, const QString &text, bool required = false)
{
    auto *l = new QLabel(required ? text + QStringLiteral(" *") : text, parent);
    l->setProperty("role", QStringLiteral("fieldLabel"));
    return l;
}

QVBoxLayout *page(QWidget *w)
{
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    return v;
}
} // namespace

AnimalWizard::AnimalWizard(UiContext &ctx, Tr &tr, QWidget *parent) : QDialog(parent), m_ctx(ctx), m_tr(tr)
{
    setObjectName(QStringLiteral("animalWizard"));
    setModal(true);
    setWindowTitle(tr("wiz_assistant_title"));
    setMinimumWidth(520);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *avatar = makeLabel(this, QStringLiteral("wizardAvatar"), QStringLiteral("wizardAvatar"));
    avatar->setText(QStringLiteral("🐄"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(44, 44);
    header->addWidget(avatar, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *caption = makeLabel(this, QStringLiteral("wizardCaption"), QStringLiteral("heading"));
    caption->setText(tr("wiz_assistant_title"));
    texts->addWidget(caption);
    m_message = makeLabel(this, QStringLiteral("wizardMessage"), QStringLiteral("muted"));
    m_message->setWordWrap(true);
    texts->addWidget(m_message);
    header->addLayout(texts, 1);
    outer->addLayout(header);

    auto *progress = new QHBoxLayout;
    progress->setSpacing(4);
    for (int i = 0; i < 4; ++i) {
        auto *segment = new QFrame(this);
        segment->setObjectName(QStringLiteral("wizardSegment"));
        segment->setFixedHeight(6);
        m_segments << segment;
        progress->addWidget(segment, 1);
    }
    m_progress = makeLabel(this, QStringLiteral("wizardProgress"), QStringLiteral("muted"));
    progress->addWidget(m_progress);
    outer->addLayout(progress);

    m_error = makeLabel(this, QStringLiteral("wizardError"), QStringLiteral("errorBanner"));
    m_error->setWordWrap(true);
    m_error->hide();
    outer->addWidget(m_error);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("wizardPages"));
    m_pages->addWidget(buildStep1());
    m_pages->addWidget(buildStep2());
    m_pages->addWidget(buildStep3());
    m_pages->addWidget(buildStep4());
    outer->addWidget(m_pages, 1);

    auto *buttons = new QHBoxLayout;
    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("wizardBack"));
    buttons->addWidget(m_back);
    buttons->addStretch(1);
    m_next = new QPushButton(QStringLiteral("%1 →").arg(tr("btn_continue")), this);
    m_next->setObjectName(QStringLiteral("wizardNext"));
    m_next->setProperty("primary", true);
    m_next->setDefault(true);
    buttons->addWidget(m_next);
    m_save = new QPushButton(tr("btn_save_animal"), this);
    m_save->setObjectName(QStringLiteral("wizardSave"));
    m_save->setProperty("primary", true);
    m_save->setIcon(Icons::icon(QStringLiteral("check"), Theme::current().accentText, 16));
    buttons->addWidget(m_save);
    outer->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &AnimalWizard::back);
    connect(m_next, &QPushButton::clicked, this, &AnimalWizard::next);
    connect(m_save, &QPushButton::clicked, this, &AnimalWizard::save);
    goTo(1);
}

QLabel *AnimalWizard::addError(QVBoxLayout *into, const QString &name)
{
    auto *error = makeLabel(this, name, QStringLiteral("error"));
    error->setWordWrap(true);
    error->hide();
    into->addWidget(error);
    m_errors.insert(name, error);
    return error;
}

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
    for (QPushButton *b : {m_female, m_male}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setProperty("choiceCard", true);
        sexes->addWidget(b, 1);
    }
    m_female->setChecked(true);
    connect(m_female, &QPushButton::clicked, this, [this] { setSex(false); });
    connect(m_male, &QPushButton::clicked, this, [this] { setSex(true); });
    v->addLayout(sexes);

    v->addWidget(fieldLabel(w, m_tr("field_birth_date"), true));
    m_birth = new DateField(w);
    m_birth->setObjectName(QStringLiteral("wizardBirth"));
    m_birth->setLanguage(m_ctx.lang.language());
    m_birth->setAllowEmpty(true);
    v->addWidget(m_birth);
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
    m_breed->addItems(animalBreeds());
    v->addWidget(m_breed);

    v->addWidget(fieldLabel(w, m_tr("th_farm"), true));
    m_farm = new QComboBox(w);
    m_farm->setObjectName(QStringLiteral("wizardFarm"));
    m_farm->addItem(m_tr("wiz_select_farm"), QString());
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
        card->setObjectName(key("wizardSituation_", value));
        card->setProperty("choiceCard", true);
        card->setProperty("situation", value);
        card->setCheckable(true);
        card->setAutoExclusive(true);
        card->setMinimumHeight(72);
        card->setText(QStringLiteral("%1  %2\n%3")
                          .arg(QString::fromUtf8(s.emoji), m_tr(key("wiz_status_", value)),
                               m_tr(key("wiz_status_", value) + QStringLiteral("_desc"))));
        connect(card, &QPushButton::clicked, this, [this, value] { setSituation(value); });
        m_situations.insert(value, card);
        grid->addWidget(card, i / 2, i % 2);
        ++i;
    }
    grid->setRowStretch(2, 1);
    return w;
}

QWidget *AnimalWizard::buildStep3()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("wizardStep3"));
    auto *v = page(w);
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
    m_summary->addWidget(title, 0, 0, 1, 2);
    const std::pair<const char *, const char *> rows[] = {
        {"name", "field_name"},        {"boucle", "th_boucle"}, {"sex", "th_sex"},      {"breed", "th_breed"},
        {"birth", "field_birth_date"}, {"farm", "th_farm"},     {"status", "th_status"}};
    int r = 1;
    for (const auto &[field, labelKey] : rows) {
        auto *label = makeLabel(summary, key("wizardSummaryLabel_", QString::fromLatin1(field)),
                                QStringLiteral("muted"));
        label->setText(m_tr(labelKey));
        auto *value = makeLabel(summary, key("wizardSummary_", QString::fromLatin1(field)));
        m_summary->addWidget(label, r, 0);
        m_summary->addWidget(value, r, 1);
        ++r;
    }
    v->addWidget(summary);
    v->addStretch(1);
    return w;
}

void AnimalWizard::setSex(bool male)
{
    m_flow.male = male;
    m_female->setChecked(!male);
    m_male->setChecked(male);
    // A bull has no reproductive situation: nothing chosen for a female may reach his record.
    if (male)
        clearSituation();
    refreshHeader();
}

void AnimalWizard::clearSituation()
{
    setSituation(QStringLiteral("virgin"));
    for (DateField *d : {m_calving, m_insemination, m_due})
        d->setValue(QString());
}

void AnimalWizard::setSituation(const QString &situation)
{
    m_flow.situation = situation;
    if (QPushButton *card = m_situations.value(situation))
        card->setChecked(true);
    refreshHeader();
}

void AnimalWizard::refreshAge()
{
    const QDate birth = m_birth->date();
    m_flow.ageMonths = birth.isValid() ? days::ageInMonths(birth, m_ctx.clock.today()) : 0;
    m_age->setVisible(birth.isValid());
    m_age->setText(QStringLiteral("%1 : %2 %3 — %4")
                       .arg(m_tr("wiz_age_calculated"))
                       .arg(m_flow.ageMonths)
                       .arg(m_tr("month"), m_tr(m_flow.ageClassKey())));
    refreshHeader();
}

void AnimalWizard::refreshHeader()
{
    m_message->setText(m_tr(m_flow.messageKey(m_step)));
    const int total = m_flow.total(), current = m_flow.current(m_step);
    m_progress->setText(QStringLiteral("%1/%2").arg(current).arg(total));
    for (int i = 0; i < m_segments.size(); ++i) {
        m_segments[i]->setVisible(i < total);
        m_segments[i]->setProperty("filled", i < current);
        Theme::repolish(m_segments[i]);
    }
}

void AnimalWizard::goTo(int step)
{
    m_step = step;
    clearErrors();
    m_pages->setCurrentIndex(step - 1);
    const bool lactating = m_flow.situation == QLatin1String("lactating");
    m_lactatingDates->setVisible(lactating);
    m_carryingDates->setVisible(!lactating);
    m_back->setText(step == 1 ? m_tr("btn_cancel") : QStringLiteral("← %1").arg(m_tr("btn_back")));
    m_next->setVisible(step < 4);
    m_save->setVisible(step == 4);
    m_save->setDefault(step == 4);
    m_next->setDefault(step < 4);
    if (step == 4)
        refreshSummary();
    refreshHeader();
}

void AnimalWizard::clearErrors()
{
    for (QLabel *e : std::as_const(m_errors))
        e->hide();
    m_error->hide();
}

bool AnimalWizard::validate()
{
    auto fail = [this](const QString &name, const QString &text) {
        QLabel *e = m_errors.value(name);
        e->setText(text);
        e->show();
    };
    bool ok = true;
    if (m_step == 1) {
        if (m_farm->currentData().toString().isEmpty()) {
            fail(QStringLiteral("wizardFarmError"), m_tr("err_select_farm"));
            ok = false;
        }
        if (m_name->text().trimmed().isEmpty() && m_tag->text().trimmed().isEmpty()) {
            fail(QStringLiteral("wizardNameError"), m_tr("err_name_or_tag"));
            ok = false;
        }
        if (!m_birth->date().isValid()) {
            fail(QStringLiteral("wizardBirthError"), m_tr("err_birth_required"));
            ok = false;
        } else if (m_birth->date() > m_ctx.clock.today()) {
            fail(QStringLiteral("wizardBirthError"), m_tr("err_birth_future"));
            ok = false;
        }
    } else if (m_step == 3) {
        if (m_flow.situation == QLatin1String("lactating")) {
            if (m_calving->value().isEmpty()) {
                fail(QStringLiteral("wizardCalvingError"), m_tr("err_calving_required"));
                ok = false;
            }
        } else if (m_insemination->value().isEmpty() && m_due->value().isEmpty()) {
            fail(QStringLiteral("wizardInseminationError"), m_tr("err_insem_or_due_required"));
            ok = false;
        }
    }
    return ok;
}

void AnimalWizard::next()
{
    clearErrors();
    if (m_step >= 4 || !validate())
        return;
    // A male or a calf goes on without a situation, as a maiden animal.
    if (m_step == 1 && m_flow.skipsSituation())
        clearSituation();
    goTo(m_flow.next(m_step));
}

void AnimalWizard::back()
{
    if (m_step == 1) {
        reject();
        return;
    }
    goTo(m_flow.back(m_step));
}

void AnimalWizard::refreshSummary()
{
    const QString dash = QStringLiteral("—");
    auto set = [this, &dash](const char *field, const QString &text) {
        if (auto *l = m_summary->parentWidget()->findChild<QLabel *>(
                key("wizardSummary_", QString::fromLatin1(field))))
            l->setText(text.isEmpty() ? dash : text);
    };
    set("name", m_name->text().trimmed());
    set("boucle", m_tag->text().trimmed());
    set("sex", sexLabel(m_tr, m_flow.male ? kMale : kFemale));
    set("breed", m_breed->currentText());
    set("birth", m_birth->date().isValid() ? m_birth->displayText(m_birth->date()) : QString());
    set("farm", m_farm->currentData().toString().isEmpty() ? QString() : m_farm->currentText());
    set("status", m_tr(key("wiz_status_", m_flow.situation)));
    for (const char *name : {"wizardSummary_status", "wizardSummaryLabel_status"})
        if (auto *l = m_summary->parentWidget()->findChild<QLabel *>(QString::fromLatin1(name)))
            l->setVisible(!m_flow.male);
}

QJsonObject AnimalWizard::payload() const
{
    QJsonObject p;
    auto put = [&p](const char *field, const QString &value) {
        if (!value.isEmpty())
            p.insert(QLatin1String(field), value);
    };
    put("elevage_id", m_farm->currentData().toString());
    put("name", m_name->text().trimmed());
    put("boucle_number", m_tag->text().trimmed());
    put("birth_date", m_birth->value());
    put("race", m_breed->currentText());
    put("father_id", m_father->currentId());
    put("mother_id", m_mother->currentId());
    put("last_calving_date", m_calving->value());
    put("last_insemination_date", m_insemination->value());
    put("estimated_due_date", m_due->value());
    p.insert(QStringLiteral("is_birth_year_estimated"), m_estimated->isChecked());
    p.insert(QStringLiteral("sex"), m_flow.male ? kMale : kFemale);
    p.insert(QStringLiteral("onboarding_status"), m_flow.situation);
    return p;
}

void AnimalWizard::save()
{
    if (m_step != 4)
        return;
    m_save->setEnabled(false);
    m_save->setText(m_tr("btn_saving"));
    try {
        const Row animal = m_ctx.store.animals.onboard(payload());
        Q_EMIT created(animal);
        accept();
        return;
    } catch (const Error &e) {
        // Everything entered stays as it was: the breeder corrects and saves again.
        m_error->setText(e.message().isEmpty() ? m_tr("err_create_failed") : e.message());
        m_error->show();
    }
    m_save->setEnabled(true);
    m_save->setText(m_tr("btn_save_animal"));
}

} // namespace hestal::ui

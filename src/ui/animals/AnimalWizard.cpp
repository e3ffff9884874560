/*
 * Drives the four-page animal creation dialog. The constructor builds a header with a message and
 * a segmented progress bar, an error banner, a stack of four pages and the Back, Continue and Save
 * buttons, then shows step 1. The WizardFlow member decides which step follows, how many steps
 * count and which message shows; it also holds the sex, the situation and the age that the pages
 * edit. goTo, refreshHeader and refreshSummary keep the widgets in line with it. Save acts only at
 * step 4: it sends payload to the store's onboarding, then emits created and accepts on success.
 */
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
    // One segment is made per page. refreshHeader hides those beyond the flow's total, so a path
    // that skips steps shows fewer segments.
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
    // The order matters: goTo shows page index step - 1, so step N must be the Nth page added.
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
    // goTo sets the Back text, which button is visible and default, the step-3 date groups and the
    // header, none of which the constructor sets itself.
    goTo(1);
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
    // Resetting to "virgin" and emptying the three dates means payload later omits those date
    // fields, because empty values are not put.
    setSituation(QStringLiteral("virgin"));
    for (DateField *d : {m_calving, m_insemination, m_due})
        d->setValue(QString());
}

void AnimalWizard::setSituation(const QString &situation)
{
    m_flow.situation = situation;
    // A situation without a card checks nothing, but the value is still stored in the flow.
    if (QPushButton *card = m_situations.value(situation))
        card->setChecked(true);
    refreshHeader();
}

void AnimalWizard::refreshAge()
{
    const QDate birth = m_birth->date();
    // Without a valid birth date the age is 0 and the age label is hidden, though its text is
    // still rebuilt.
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
    // The segments up to the current step get the "filled" property, and each one is repolished so
    // styling that depends on the property follows the change.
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
    // On the step-3 page a lactating female shows the calving date; every other situation shows
    // the insemination and due dates.
    const bool lactating = m_flow.situation == QLatin1String("lactating");
    m_lactatingDates->setVisible(lactating);
    m_carryingDates->setVisible(!lactating);
    m_back->setText(step == 1 ? m_tr("btn_cancel") : QStringLiteral("← %1").arg(m_tr("btn_back")));
    m_next->setVisible(step < 4);
    m_save->setVisible(step == 4);
    // At every step exactly one of Continue and Save is visible and default, so Enter always
    // triggers the visible button.
    m_save->setDefault(step == 4);
    m_next->setDefault(step < 4);
    // The summary is rebuilt on each arrival at step 4, so it reflects edits made after going
    // back.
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
        // Every name passed to fail must be a key of m_errors.
        QLabel *e = m_errors.value(name);
        e->setText(text);
        e->show();
    };
    bool ok = true;
    // Every check of the step runs instead of stopping at the first failure, so all invalid fields
    // show their errors together. Steps 2 and 4 have no checks and always pass.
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
    // At step 4 Continue does nothing; creation goes only through save.
    if (m_step >= 4 || !validate())
        return;
    // A male or a calf goes on without a situation, as a maiden animal.
    if (m_step == 1 && m_flow.skipsSituation())
        clearSituation();
    // The flow picks the following step, which is how the skipped steps are jumped over.
    goTo(m_flow.next(m_step));
}

void AnimalWizard::back()
{
    // On the first page Back acts as Cancel, which matches the label goTo gives it there.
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
        // Value labels are found by object name under the summary's parent widget. A field with no
        // matching label is left alone, and an empty value shows as a dash.
        if (auto *l = m_summary->parentWidget()->findChild<QLabel *>(
                textKey("wizardSummary_", QString::fromLatin1(field))))
            l->setText(text.isEmpty() ? dash : text);
    };
    set("name", m_name->text().trimmed());
    set("boucle", m_tag->text().trimmed());
    set("sex", sexLabel(m_tr, m_flow.male ? kMale : kFemale));
    set("breed", m_breed->currentText());
    set("birth", m_birth->date().isValid() ? m_birth->displayText(m_birth->date()) : QString());
    set("farm", m_farm->currentData().toString().isEmpty() ? QString() : m_farm->currentText());
    set("status", m_tr(textKey("wiz_status_", m_flow.situation)));
    // For a male both the status value and its caption are hidden, since he carries no situation.
    for (const char *name : {"wizardSummary_status", "wizardSummaryLabel_status"})
        if (auto *l = m_summary->parentWidget()->findChild<QLabel *>(QString::fromLatin1(name)))
            l->setVisible(!m_flow.male);
}

QJsonObject AnimalWizard::payload() const
{
    QJsonObject p;
    // An empty field leaves its key out of the payload instead of sending an empty string. The
    // estimated flag, the sex and the situation are always inserted.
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
    // The sex is sent as the same "femelle" or "mâle" string that sexLabel and sexColor compare
    // against.
    p.insert(QStringLiteral("sex"), m_flow.male ? kMale : kFemale);
    p.insert(QStringLiteral("onboarding_status"), m_flow.situation);
    return p;
}

void AnimalWizard::save()
{
    if (m_step != 4)
        return;
    // The button is disabled and relabelled while the store call runs. On success the dialog
    // closes, so only the failure path below restores it.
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

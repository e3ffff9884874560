/*
 * Runs a modal dialog that creates a reproduction cycle for one animal. Page 1 takes the calving
 * date and type, page 2 picks the event (normal calving, abortion, or initial cycle without
 * calving), and page 3 takes one or two calves. m_step counts from 1. Together with the checked
 * event it drives refresh, which repaints the subtitle, progress segments, current page,
 * visibility and button texts. A normal calving has three steps and the other events two, so their
 * calf page is never reached. On the last step, next sets m_saving and queues save, which builds
 * payload for cycles.create and then either emits created and accepts or shows the error.
 */
#include "ui/animals/CycleWizard.h"

#include "core/db/RecordStore.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Label.h"
#include "ui/kit/Theme.h"
#include "ui/reproduction/CycleRules.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// value is what is sent as calving_type. Each entry's index in kTypes is also its button id, so
// payload reads kTypes[checkedId].
struct CalvingType {
    const char *value;
    const char *emoji;
};
constexpr CalvingType kTypes[] = {{"eutocique", "✅"}, {"dystocie", "⚠️"}, {"césarienne", "🏥"}};

// A checkable choice card added to group under id. Groups are exclusive by default, so only one
// card per group is checked.
QPushButton *card(QWidget *parent, const QString &name, const QString &text, QButtonGroup *group, int id)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setProperty("choiceCard", true);
    b->setMinimumHeight(44);
    group->addButton(b, id);
    return b;
}

QLabel *label(QWidget *parent, const QString &name, const QString &role, const QString &text)
{
    QLabel *l = makeLabel(parent, name, role);
    l->setText(text);
    l->setWordWrap(true);
    return l;
}

QVBoxLayout *page(QWidget *w)
{
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    return v;
}

// Trimmed, so a value made only of spaces counts as empty in the checks below.
QString text(const Row &row, const char *column)
{
    return row.value(QLatin1String(column)).toString().trimmed();
}
} // namespace

CycleWizard::CycleWizard(RecordStore &store, const Clock &clock, const Row &animal, QWidget *parent)
    : QDialog(parent), m_store(store), m_clock(clock), m_animal(animal)
{
    setObjectName(QStringLiteral("cycleWizard"));
    setModal(true);
    setWindowTitle(QStringLiteral("Nouveau Cycle Reproducteur"));
    setMinimumWidth(520);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(12);

    auto *head = new QHBoxLayout;
    head->addWidget(label(this, QStringLiteral("cycleWizardTitle"), QStringLiteral("heading"), windowTitle()),
                    1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("cycleWizardClose"));
    m_close->setText(QStringLiteral("✕"));
    m_close->setAccessibleName(QStringLiteral("Fermer"));
    m_close->setAutoRaise(true);
    // This goes through the reject override, so the close button does nothing while saving.
    connect(m_close, &QToolButton::clicked, this, &CycleWizard::reject);
    head->addWidget(m_close, 0, Qt::AlignTop);
    outer->addLayout(head);
    m_subtitle = label(this, QStringLiteral("cycleWizardSubtitle"), QStringLiteral("muted"), {});
    outer->addWidget(m_subtitle);

    auto *segments = new QHBoxLayout;
    segments->setSpacing(4);
    // There is one segment per possible step. refresh hides the third for two-step events.
    for (int i = 0; i < 3; ++i) {
        auto *segment = new QFrame(this);
        segment->setObjectName(QStringLiteral("wizardSegment"));
        segment->setFixedHeight(6);
        m_segments << segment;
        segments->addWidget(segment, 1);
    }
    outer->addLayout(segments);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("cycleWizardPages"));
    m_pages->addWidget(buildStep1());
    m_pages->addWidget(buildStep2());
    m_pages->addWidget(buildStep3());
    outer->addWidget(m_pages, 1);

    m_error = label(this, QStringLiteral("cycleWizardError"), QStringLiteral("errorBanner"), {});
    m_error->hide();
    outer->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("cycleWizardBack"));
    m_back->setAutoDefault(false);
    buttons->addWidget(m_back);
    buttons->addStretch(1);
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("cycleWizardNext"));
    m_next->setProperty("primary", true);
    m_next->setDefault(true);
    buttons->addWidget(m_next);
    outer->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &CycleWizard::back);
    connect(m_next, &QPushButton::clicked, this, &CycleWizard::next);
    // Called once after every page exists, because refresh touches widgets from all three steps.
    refresh();
}

QWidget *CycleWizard::buildStep1()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("cycleWizardStep1"));
    auto *v = page(w);
    v->addWidget(label(w, QStringLiteral("cycleWizardStep1Title"), QStringLiteral("formSection"),
                       QStringLiteral("Informations du Vêlage")));
    m_dateLabel = label(w, QStringLiteral("cycleWizardDateLabel"), QStringLiteral("fieldLabel"),
                        QStringLiteral("Date de Vêlage *"));
    v->addWidget(m_dateLabel);
    m_date = new DateField(w);
    m_date->setObjectName(QStringLiteral("cycleWizardDate"));
    m_date->setLanguage(QStringLiteral("fr"));
    // The breeder's today: a calving in the small hours is already dated where the farm is.
    m_date->setMaximumDate(m_clock.today());
    // The date starts at the clock's today, which is also its maximum.
    m_date->setDate(m_clock.today());
    v->addWidget(m_date);

    m_types = new QWidget(w);
    m_types->setObjectName(QStringLiteral("cycleWizardCalvingTypes"));
    auto *t = page(m_types);
    t->addWidget(label(m_types, QStringLiteral("cycleWizardTypeLabel"), QStringLiteral("fieldLabel"),
                       QStringLiteral("Type de Vêlage *")));
    auto *cards = new QHBoxLayout;
    m_type = new QButtonGroup(this);
    for (int i = 0; i < int(std::size(kTypes)); ++i) {
        const QString value = QString::fromUtf8(kTypes[i].value);
        cards->addWidget(
            card(m_types, QStringLiteral("calvingType_") + value,
                 QStringLiteral("%1 %2").arg(QString::fromUtf8(kTypes[i].emoji), calvingTypeLabel(value)),
                 m_type, i),
            1);
    }
    // The first type starts checked and an exclusive group cannot be unchecked by clicks, so
    // checkedId stays a valid index into kTypes.
    m_type->button(0)->setChecked(true);
    t->addLayout(cards);
    v->addWidget(m_types);
    v->addStretch(1);
    return w;
}

QWidget *CycleWizard::buildStep2()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("cycleWizardStep2"));
    auto *v = page(w);
    v->addWidget(label(w, QStringLiteral("cycleWizardStep2Title"), QStringLiteral("formSection"),
                       QStringLiteral("Type d'Événement")));
    m_event = new QButtonGroup(this);
    v->addWidget(card(w, QStringLiteral("event_normal"),
                      QStringLiteral("🐮 Vêlage Normal\nNaissance d'un ou plusieurs veaux"), m_event,
                      int(Event::Normal)));
    v->addWidget(card(w, QStringLiteral("event_abortion"),
                      QStringLiteral("⚠️ Avortement\nInterruption de la gestation"), m_event,
                      int(Event::Abortion)));
    v->addWidget(card(
        w, QStringLiteral("event_initial"),
        QStringLiteral("⏱️ Cycle Initial sans Vêlage\nEx: Génisse prête à être inséminée pour la "
                       "première fois"),
        m_event, int(Event::Initial)));
    m_event->button(int(Event::Normal))->setChecked(true);
    // Picking an event refreshes at once: the step count, the segments, the step-1 date and type
    // widgets and the no-calf note all follow the choice.
    connect(m_event, &QButtonGroup::idClicked, this, &CycleWizard::refresh);
    m_noCalfNote = label(w, QStringLiteral("cycleWizardNoCalfNote"), QStringLiteral("notice"),
                         QStringLiteral("Aucune info veau requise — le cycle sera créé directement."));
    v->addWidget(m_noCalfNote);
    v->addStretch(1);
    return w;
}

QWidget *CycleWizard::buildStep3()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("cycleWizardStep3"));
    auto *v = page(w);
    v->addWidget(label(w, QStringLiteral("cycleWizardStep3Title"), QStringLiteral("formSection"),
                       QStringLiteral("🐄 Informations sur le Veau")));
    v->addWidget(label(
        w, QStringLiteral("cycleWizardCalfIdNote"), QStringLiteral("notice"),
        QStringLiteral("ℹ️ L'identifiant du veau sera auto-généré par le système (ex: V20260561)")));
    v->addWidget(label(w, QStringLiteral("cycleWizardBirthsLabel"), QStringLiteral("fieldLabel"),
                       QStringLiteral("Nombre de veaux")));
    auto *births = new QHBoxLayout;
    m_births = new QButtonGroup(this);
    births->addWidget(card(w, QStringLiteral("birthSingle"), QStringLiteral("🐄 Simple"), m_births, 1), 1);
    births->addWidget(card(w, QStringLiteral("birthTwins"), QStringLiteral("🐄🐄 Jumeaux"), m_births, 2), 1);
    // Ids 1 and 2 equal the number of calves; 2 means twins and shows the second calf's block.
    m_births->button(1)->setChecked(true);
    connect(m_births, &QButtonGroup::idClicked, this, &CycleWizard::refresh);
    v->addLayout(births);
    v->addWidget(buildCalf(0));
    m_calf2 = buildCalf(1);
    v->addWidget(m_calf2);
    v->addStretch(1);
    return w;
}

// n is 0 or 1. It indexes m_calfName and m_calfSex and gives object names such as "calf1Name" and
// "calf2Name".
QWidget *CycleWizard::buildCalf(int n)
{
    const QString calf = QStringLiteral("calf%1").arg(n + 1);
    auto *box = new QFrame(this);
    box->setObjectName(calf + QStringLiteral("Block"));
    box->setProperty("card", true);
    auto *v = new QVBoxLayout(box);
    QLabel *title = label(box, calf + QStringLiteral("Title"), QStringLiteral("strong"),
                          n == 0 ? QStringLiteral("Veau") : QStringLiteral("Veau 2"));
    if (n == 0)
        m_calf1Title = title;
    v->addWidget(title);
    v->addWidget(label(box, calf + QStringLiteral("NameLabel"), QStringLiteral("fieldLabel"),
                       QStringLiteral("Nom / N° Boucle")));
    m_calfName[n] = new QLineEdit(box);
    m_calfName[n]->setObjectName(calf + QStringLiteral("Name"));
    m_calfName[n]->setPlaceholderText(QStringLiteral("ex: Bella, #1234"));
    v->addWidget(m_calfName[n]);
    v->addWidget(
        label(box, calf + QStringLiteral("SexLabel"), QStringLiteral("fieldLabel"), QStringLiteral("Sexe")));
    auto *sex = new QHBoxLayout;
    m_calfSex[n] = new QButtonGroup(this);
    // Id 0 is female and id 1 is male; payload maps 0 to "femelle" and anything else to "mâle".
    for (const auto &[id, suffix, text] :
         {std::tuple{0, "Female", "♀ Femelle"}, std::tuple{1, "Male", "♂ Mâle"}}) {
        auto *b = new QPushButton(QString::fromUtf8(text), box);
        b->setObjectName(calf + QLatin1String(suffix));
        b->setCheckable(true);
        m_calfSex[n]->addButton(b, id);
        sex->addWidget(b, 1);
    }
    // The first calf starts female, the second male.
    m_calfSex[n]->button(n)->setChecked(true);
    v->addLayout(sex);
    return box;
}

CycleWizard::Event CycleWizard::event() const
{
    return Event(m_event->checkedId());
}

int CycleWizard::totalSteps() const
{
    // Normal goes date, event, calf (3 steps). Abortion and Initial stop after the event page (2
    // steps).
    return event() == Event::Normal ? 3 : 2;
}

void CycleWizard::refresh()
{
    const Event e = event();
    const int total = totalSteps();
    // The animal's name is used if set, else its tag, else a generic phrase.
    const QString who = !text(m_animal, "name").isEmpty()            ? text(m_animal, "name")
                        : !text(m_animal, "boucle_number").isEmpty() ? text(m_animal, "boucle_number")
                                                                     : QStringLiteral("Cet animal");
    // Reads for example "Bella — Étape 2 / 3".
    m_subtitle->setText(QStringLiteral("%1 — Étape %2 / %3").arg(who).arg(m_step).arg(total));
    for (int i = 0; i < m_segments.size(); ++i) {
        // At step 2 of 3, segments 0 and 1 are filled and segment 2 is not. For two-step events
        // the third segment is hidden. repolish makes the stylesheet react to the changed "filled"
        // property.
        m_segments[i]->setVisible(i < total);
        m_segments[i]->setProperty("filled", i < m_step);
        Theme::repolish(m_segments[i]);
    }
    m_pages->setCurrentIndex(m_step - 1);
    // An initial cycle has no calving date, so the field is disabled here and payload leaves it
    // out.
    m_date->setEnabled(e != Event::Initial);
    m_dateLabel->setEnabled(e != Event::Initial);
    m_types->setVisible(e == Event::Normal);
    m_noCalfNote->setVisible(e != Event::Normal);
    const bool twins = m_births->checkedId() == 2;
    m_calf2->setVisible(twins);
    m_calf1Title->setText(twins ? QStringLiteral("Veau 1") : QStringLiteral("Veau"));

    m_back->setText(m_step == 1 ? QStringLiteral("Annuler") : QStringLiteral("← Retour"));
    // While saving, the label reads as busy. Before the last step it reads "next", and on the last
    // step it reads "create".
    m_next->setText(m_saving         ? QStringLiteral("Enregistrement…")
                    : m_step < total ? QStringLiteral("Suivant →")
                                     : QStringLiteral("Créer le Cycle"));
    m_next->setEnabled(!m_saving);
    m_back->setEnabled(!m_saving);
    m_close->setEnabled(!m_saving);
}

void CycleWizard::next()
{
    if (m_saving)
        return;
    // Before the last step this only advances. On the last step it starts the save.
    if (m_step < totalSteps()) {
        ++m_step;
        refresh();
        return;
    }
    // m_saving is set before refresh, so the buttons and the close control are disabled before the
    // save runs.
    m_saving = true;
    m_error->hide();
    refresh();
    // The busy label is painted before the write runs.
    QTimer::singleShot(0, this, &CycleWizard::save);
}

void CycleWizard::back()
{
    if (m_saving)
        return;
    // Back on the first step cancels the dialog.
    if (m_step == 1) {
        reject();
        return;
    }
    --m_step;
    refresh();
}

// QDialog::reject is virtual, so this guard also covers Escape, the close button and back on step
// 1. None of them can close the dialog during a write.
void CycleWizard::reject()
{
    if (!m_saving)
        QDialog::reject();
}

QJsonObject CycleWizard::payload() const
{
    const Event e = event();
    const bool normal = e == Event::Normal;
    // Twins belong to a calving: chosen and then left for an abortion, they are not kept.
    const bool twins = normal && m_births->checkedId() == 2;
    // Every cycle states its animal and which of the three events it is. For example, an abortion
    // sends abortion true, is_initial_without_calving false and is_twins false.
    QJsonObject r{{QStringLiteral("animal_id"), text(m_animal, "id")},
                  {QStringLiteral("is_initial_without_calving"), e == Event::Initial},
                  {QStringLiteral("abortion"), e == Event::Abortion},
                  {QStringLiteral("is_twins"), twins}};
    // Normal and Abortion carry a calving date; Initial does not.
    if (e != Event::Initial)
        r.insert(QStringLiteral("calving_date"), m_date->value());
    // Abortion and Initial stop here: no calving type and no calf fields are sent for them.
    if (!normal)
        return r;
    r.insert(QStringLiteral("calving_type"), QString::fromUtf8(kTypes[m_type->checkedId()].value));
    const auto sex = [this](int n) {
        return m_calfSex[n]->checkedId() == 0 ? QStringLiteral("femelle") : QStringLiteral("mâle");
    };
    const auto name = [this](int n) { return m_calfName[n]->text().trimmed(); };
    // Empty calf names are left out, but each calf's sex is always sent.
    if (!name(0).isEmpty())
        r.insert(QStringLiteral("calf_name"), name(0));
    r.insert(QStringLiteral("calf_sex"), sex(0));
    if (twins) {
        if (!name(1).isEmpty())
            r.insert(QStringLiteral("calf2_name"), name(1));
        r.insert(QStringLiteral("calf2_sex"), sex(1));
    }
    return r;
}

void CycleWizard::save()
{
    try {
        // m_saving is cleared before accept, so the reject guard cannot hold the dialog open, and
        // created is emitted before the dialog closes.
        const Row cycle = m_store.cycles.create(payload());
        m_saving = false;
        Q_EMIT created(cycle);
        accept();
        return;
    } catch (const Error &e) {
        // What was entered stays: the breeder may try again.
        m_error->setText(QStringLiteral("⚠ %1").arg(
            e.message().isEmpty() ? QStringLiteral("Erreur lors de la création du cycle.") : e.message()));
        m_error->show();
    }
    // After a failure the dialog stays on the last step with its entries kept, and refresh
    // re-enables the buttons for another try.
    m_saving = false;
    refresh();
}

} // namespace hestal::ui

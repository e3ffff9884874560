/*
 * Builds the form dialog that records a reproductive cycle: the user picks a mother from a
 * filterable list, picks one of three event kinds, then fills only the rows that kind uses.
 * refreshEvent shows and hides rows from the checked event and birth count, and refreshInterval
 * recomputes the calving-to-insemination day count whenever either date changes. On submit, save
 * checks the animal and the event date, then hands payload(), a JSON object holding only the
 * fields the chosen event uses, to m_store.cycles.create. An Error thrown there becomes a failure
 * message.
 */
#include "ui/cycles/NewCycleDialog.h"

#include "core/db/RecordStore.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Label.h"
#include "ui/kit/Theme.h"
#include "ui/reproduction/CycleRules.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <cmath>

namespace hestal::ui {

namespace {
// Role under which each animal row keeps its record id. The placeholder row has none, so
// currentData(kIdRole) gives an empty string when no animal is chosen, and save() reads that as
// missing.
constexpr int kIdRole = Qt::UserRole + 1;

// Makes a checkable button registered in `group` under `id`, so the group's checkedId() returns
// that id. A QButtonGroup is exclusive by default, so only one button per group is checked.
QPushButton *choiceButton(QWidget *parent, const QString &name, const QString &text, QButtonGroup *group,
                          int id)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    group->addButton(b, id);
    return b;
}

// Missing or non-string values give an empty string, and real text comes back trimmed.
QString str(const QJsonObject &o, const char *name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    return v.isString() ? v.toString().trimmed() : QString();
}
} // namespace

NewCycleDialog::NewCycleDialog(RecordStore &store, const Clock &clock, QWidget *parent)
    : EditorDialog(parent), m_store(store), m_clock(clock)
{
    setTitle(QStringLiteral("Nouveau cycle reproducteur"));
    QLabel *sub = makeLabel(this, QStringLiteral("newCycleSubtitle"), QStringLiteral("muted"));
    sub->setText(QStringLiteral("Enregistrer un vêlage, avortement ou démarrer un cycle."));
    addWidget(sub);
    setButtonTexts(QStringLiteral("✓ Enregistrer cycle"), QStringLiteral("Enregistrement…"),
                   QStringLiteral("Annuler"));

    // setRowVisible later finds rows by these names, so a renamed field must be renamed in
    // refreshEvent as well.
    addField(QStringLiteral("animal"), QStringLiteral("1. Sélectionner la vache"), buildAnimalChoice(), true);
    addField(QStringLiteral("eventKind"), QStringLiteral("2. Type d'événement"), buildEventChoice());

    m_eventDate = new DateField;
    m_eventDate->setLanguage(QStringLiteral("fr"));
    m_eventDate->setAllowEmpty(true);
    // Starts on the injected clock's today. allowEmpty lets the user clear it, which save()
    // refuses unless the event is Initial.
    m_eventDate->setDate(m_clock.today());
    addField(QStringLiteral("eventDate"), QStringLiteral("Date de l'événement"), m_eventDate, true);

    m_calvingType = new QComboBox;
    // The raw value is stored as item data and is what payload() sends; calvingTypeLabel gives
    // only the shown text.
    for (const char *type : {"eutocique", "dystocie", "césarienne"}) {
        const QString value = QString::fromUtf8(type);
        m_calvingType->addItem(calvingTypeLabel(value), value);
    }
    addField(QStringLiteral("calvingType"), QStringLiteral("Type de vêlage"), m_calvingType);

    m_abortionReason = new QLineEdit;
    m_abortionReason->setPlaceholderText(QStringLiteral("Ex: Traumatisme, Infection..."));
    addField(QStringLiteral("abortionReason"), QStringLiteral("Raison de l'avortement"), m_abortionReason);

    addField(QStringLiteral("births"), QStringLiteral("Informations sur la naissance"), buildBirths());
    // Both calf boxes are built up front; refreshEvent decides which ones show.
    addWidget(buildCalf(0));
    addWidget(buildCalf(1));

    addSection(QStringLiteral("3. Suites & Suivi"));
    m_nextIa = new DateField;
    m_nextIa->setLanguage(QStringLiteral("fr"));
    m_nextIa->setAllowEmpty(true);
    // Starts empty, so no interval line appears until a planned date is picked.
    m_nextIa->setValue(QString());
    addField(QStringLiteral("nextIaDate"), QStringLiteral("Date IA prévue (optionnel)"), m_nextIa);
    m_interval = makeLabel(this, QStringLiteral("iaInterval"));
    addWidget(m_interval);
    m_notes = new QLineEdit;
    m_notes->setPlaceholderText(QStringLiteral("Notes additionnelles..."));
    addField(QStringLiteral("notes"), QStringLiteral("Observations générales"), m_notes);

    // Event and birth clicks both rerun refreshEvent, which ends by rerunning refreshInterval.
    connect(m_event, &QButtonGroup::idClicked, this, &NewCycleDialog::refreshEvent);
    connect(m_births, &QButtonGroup::idClicked, this, &NewCycleDialog::refreshEvent);
    connect(m_eventDate, &DateField::valueChanged, this, &NewCycleDialog::refreshInterval);
    connect(m_nextIa, &DateField::valueChanged, this, &NewCycleDialog::refreshInterval);
    onSubmit([this] { return save(); });
    // Applies the default state (Normal, single birth) so rows for other events start hidden. It
    // must come last because it uses every widget built above.
    refreshEvent();
}

QWidget *NewCycleDialog::buildAnimalChoice()
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    m_animalFilter = new QLineEdit(box);
    m_animalFilter->setObjectName(QStringLiteral("animalFilter"));
    m_animalFilter->setPlaceholderText(QStringLiteral("Rechercher par animal ou boucle…"));
    m_animalFilter->setClearButtonEnabled(true);
    m_animalChoice = new QComboBox(box);
    m_animalChoice->setObjectName(QStringLiteral("animalChoice"));

    m_animals = new QStandardItemModel(this);
    // The placeholder row comes first and has no id, so choosing it means "no animal".
    auto *empty = new QStandardItem(QStringLiteral("Sélectionner un animal…"));
    m_animals->appendRow(empty);
    // If reading fails, only the placeholder remains. The dialog still opens, but save() refuses
    // to submit.
    try {
        for (const QJsonObject &a : m_store.cycles.motherChoices()) {
            const QString name = str(a, "name");
            const QString tag = str(a, "boucle_number");
            // For example, name "Rosa" with tag "A12" shows "Rosa (A12)"; no name and no tag shows
            // "Sans nom".
            QString text = name.isEmpty() ? QStringLiteral("Sans nom") : name;
            if (!tag.isEmpty())
                text += QStringLiteral(" (%1)").arg(tag);
            auto *item = new QStandardItem(text);
            item->setData(a.value(QLatin1String("id")).toString(), kIdRole);
            m_animals->appendRow(item);
        }
    } catch (const Error &e) {
        qWarning().noquote() << "new cycle: reading the animals failed:" << e.message();
    }
    m_filtered = new QSortFilterProxyModel(this);
    m_filtered->setSourceModel(m_animals);
    m_filtered->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_animalChoice->setModel(m_filtered);
    connect(m_animalFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The chosen id is read before the filter changes, because refiltering can drop or shift
        // rows under the combo's current index.
        const QString chosen = m_animalChoice->currentData(kIdRole).toString();
        // The empty entry stays first whatever is typed, so "no animal" is always a choice.
        m_filtered->setFilterRegularExpression(
            text.trimmed().isEmpty() ? QRegularExpression()
                                     : QRegularExpression(QStringLiteral("^Sélectionner|") +
                                                              QRegularExpression::escape(text.trimmed()),
                                                          QRegularExpression::CaseInsensitiveOption));
        // A choice that is still listed stays selected. Otherwise, when exactly one animal matches
        // (two rows: the placeholder plus that animal), it is picked; otherwise the placeholder
        // is. Typing text that matches a single cow therefore selects her.
        const int keep = m_animalChoice->findData(chosen, kIdRole);
        m_animalChoice->setCurrentIndex(keep >= 0 ? keep : (m_filtered->rowCount() == 2 ? 1 : 0));
    });
    v->addWidget(m_animalFilter);
    v->addWidget(m_animalChoice);
    return box;
}

bool NewCycleDialog::chooseAnimal(const QString &id)
{
    // findData searches the filtered model, so an animal hidden by the current filter text returns
    // false.
    const int i = m_animalChoice->findData(id, kIdRole);
    if (i < 0)
        return false;
    m_animalChoice->setCurrentIndex(i);
    return true;
}

QWidget *NewCycleDialog::buildEventChoice()
{
    auto *box = new QWidget;
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    // The Event enum values serve as button ids, so event() casts checkedId() straight back to
    // Event.
    m_event = new QButtonGroup(this);
    h->addWidget(choiceButton(box, QStringLiteral("eventNormal"),
                              QStringLiteral("🐮 Vêlage normal\nNaissance d'un ou plusieurs veaux"), m_event,
                              int(Event::Normal)));
    h->addWidget(choiceButton(box, QStringLiteral("eventAbortion"),
                              QStringLiteral("⚠️ Avortement\nInterruption de gestation"), m_event,
                              int(Event::Abortion)));
    h->addWidget(choiceButton(
        box, QStringLiteral("eventInitial"),
        QStringLiteral("⏱️ Cycle initial sans vêlage\nEx: Génisse prête à être inséminée pour "
                       "la première fois"),
        m_event, int(Event::Initial)));
    for (QAbstractButton *b : m_event->buttons())
        b->setProperty("choiceCard", true);
    // Starts with Normal checked, so checkedId() is never -1 and event() always maps to a real
    // kind.
    m_event->button(int(Event::Normal))->setChecked(true);
    return box;
}

QWidget *NewCycleDialog::buildBirths()
{
    auto *box = new QWidget;
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    m_births = new QButtonGroup(this);
    // The ids are the birth counts; refreshEvent and payload test checkedId() == 2 for twins.
    h->addWidget(choiceButton(box, QStringLiteral("birthSingle"), QStringLiteral("Simple"), m_births, 1));
    h->addWidget(choiceButton(box, QStringLiteral("birthTwins"), QStringLiteral("Jumeaux"), m_births, 2));
    h->addStretch(1);
    m_births->button(1)->setChecked(true);
    return box;
}

QWidget *NewCycleDialog::buildCalf(int n)
{
    // n is 0 or 1 and indexes m_calfName and m_calfSex. Object names use n + 1, which is how
    // refreshEvent finds "calf1".
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("calf%1").arg(n + 1));
    box->setProperty("card", true);
    auto *v = new QVBoxLayout(box);
    QLabel *title = makeLabel(box, QStringLiteral("calf%1Title").arg(n + 1), QStringLiteral("strong"));
    title->setText(n == 0 ? QStringLiteral("Veau") : QStringLiteral("Veau 2"));
    // Only the first title is kept, because refreshEvent renames it "Veau 1" when twins are
    // chosen.
    if (n == 0)
        m_calf1Title = title;
    v->addWidget(title);
    QLabel *nameLabel =
        makeLabel(box, QStringLiteral("calf%1NameLabel").arg(n + 1), QStringLiteral("fieldLabel"));
    nameLabel->setText(QStringLiteral("Nom / Boucle"));
    m_calfName[n] = new QLineEdit(box);
    m_calfName[n]->setObjectName(QStringLiteral("calf%1Name").arg(n + 1));
    m_calfName[n]->setPlaceholderText(QStringLiteral("Nom du veau..."));
    QLabel *sexLabel =
        makeLabel(box, QStringLiteral("calf%1SexLabel").arg(n + 1), QStringLiteral("fieldLabel"));
    sexLabel->setText(QStringLiteral("Sexe"));
    auto *sex = new QHBoxLayout;
    // Sex ids are 0 for female and 1 for male; payload maps 0 to "femelle" and any other id to
    // "mâle".
    m_calfSex[n] = new QButtonGroup(this);
    sex->addWidget(choiceButton(box, QStringLiteral("calf%1Female").arg(n + 1), QStringLiteral("Femelle"),
                                m_calfSex[n], 0));
    sex->addWidget(
        choiceButton(box, QStringLiteral("calf%1Male").arg(n + 1), QStringLiteral("Mâle"), m_calfSex[n], 1));
    sex->addStretch(1);
    // Calf 1 defaults to female and calf 2 to male.
    m_calfSex[n]->button(n == 0 ? 0 : 1)->setChecked(true);
    v->addWidget(nameLabel);
    v->addWidget(m_calfName[n]);
    v->addWidget(sexLabel);
    v->addLayout(sex);
    if (n == 1)
        m_calf2 = box;
    return box;
}

NewCycleDialog::Event NewCycleDialog::event() const
{
    return Event(m_event->checkedId());
}

void NewCycleDialog::setRowVisible(const QString &name, bool visible)
{
    // Toggles the field, its label and its required marker, each found by name plus suffix; a
    // suffix with no widget is skipped.
    for (const QString &suffix : {QString(), QStringLiteral("Label"), QStringLiteral("Required")})
        if (auto *w = findChild<QWidget *>(name + suffix))
            w->setVisible(visible);
    // Clearing the error on hide stops a stale message, such as a missing date, from staying after
    // a switch to Initial.
    if (!visible)
        setFieldError(name, {});
}

void NewCycleDialog::refreshEvent()
{
    const Event e = event();
    const bool normal = e == Event::Normal;
    const bool twins = m_births->checkedId() == 2;
    // Only Initial hides the date; Abortion keeps it, since an abortion also has a date.
    setRowVisible(QStringLiteral("eventDate"), e != Event::Initial);
    setRowVisible(QStringLiteral("calvingType"), normal);
    setRowVisible(QStringLiteral("abortionReason"), e == Event::Abortion);
    setRowVisible(QStringLiteral("births"), normal);
    findChild<QWidget *>(QStringLiteral("calf1"))->setVisible(normal);
    // A twins choice survives while hidden; payload ignores it for any event other than Normal.
    m_calf2->setVisible(normal && twins);
    m_calf1Title->setText(twins ? QStringLiteral("Veau 1") : QStringLiteral("Veau"));
    refreshInterval();
}

void NewCycleDialog::refreshInterval()
{
    const QDate event = m_eventDate->date();
    const QDate planned = m_nextIa->date();
    // Both fields must hold text and parse to valid dates, and the interval is meaningless for
    // Initial, which has no event date.
    const bool show = this->event() != Event::Initial && !m_eventDate->value().isEmpty() &&
                      !m_nextIa->value().isEmpty() && event.isValid() && planned.isValid();
    m_interval->setVisible(show);
    if (!show)
        return;
    // A planned date 45 days after the event gives 45 and the warning. A planned date before the
    // event gives a negative count, which also falls below 60.
    const qint64 days = event.daysTo(planned);
    const bool short_ = days < 60;
    m_interval->setText(short_ ? QStringLiteral("⚠ Intervalle vêlage-IA : %1 jours (< 60j !)").arg(days)
                               : QStringLiteral("✓ Intervalle vêlage-IA : %1 jours").arg(days));
    // The role property changes at run time, so repolish makes the style sheet apply the new look.
    m_interval->setProperty("role", short_ ? QStringLiteral("error") : QStringLiteral("intervalOk"));
    Theme::repolish(m_interval);
}

QJsonObject NewCycleDialog::payload() const
{
    const Event e = event();
    const bool normal = e == Event::Normal;
    const bool twins = normal && m_births->checkedId() == 2;
    // These four keys are always present. animal_id is empty if payload() is called with the
    // placeholder chosen, because only save() checks it.
    QJsonObject r{{QStringLiteral("animal_id"), m_animalChoice->currentData(kIdRole).toString()},
                  {QStringLiteral("is_initial_without_calving"), e == Event::Initial},
                  {QStringLiteral("abortion"), e == Event::Abortion},
                  {QStringLiteral("is_twins"), twins}};
    // The date is sent as the field's text value, for abortions as well as calvings.
    if (e != Event::Initial && !m_eventDate->value().isEmpty())
        r.insert(QStringLiteral("calving_date"), m_eventDate->value());
    if (normal) {
        r.insert(QStringLiteral("calving_type"), m_calvingType->currentData().toString());
        const auto sex = [this](int n) {
            return m_calfSex[n]->checkedId() == 0 ? QStringLiteral("femelle") : QStringLiteral("mâle");
        };
        // Names are trimmed and left out when blank, while each shown calf's sex is always sent.
        if (!m_calfName[0]->text().trimmed().isEmpty())
            r.insert(QStringLiteral("calf_name"), m_calfName[0]->text().trimmed());
        r.insert(QStringLiteral("calf_sex"), sex(0));
        if (twins) {
            if (!m_calfName[1]->text().trimmed().isEmpty())
                r.insert(QStringLiteral("calf2_name"), m_calfName[1]->text().trimmed());
            r.insert(QStringLiteral("calf2_sex"), sex(1));
        }
    }
    if (e == Event::Abortion && !m_abortionReason->text().trimmed().isEmpty())
        r.insert(QStringLiteral("abortion_reason"), m_abortionReason->text().trimmed());
    // The planned insemination date is sent for every event kind, Initial included.
    if (!m_nextIa->value().isEmpty())
        r.insert(QStringLiteral("next_ia_date"), m_nextIa->value());
    if (!m_notes->text().trimmed().isEmpty())
        r.insert(QStringLiteral("notes"), m_notes->text().trimmed());
    return r;
}

SubmitOutcome NewCycleDialog::save()
{
    // Both checks run before returning, so a missing animal and a missing date are flagged
    // together.
    bool ok = true;
    if (m_animalChoice->currentData(kIdRole).toString().isEmpty()) {
        setFieldError(QStringLiteral("animal"), QStringLiteral("Sélectionnez un animal."));
        ok = false;
    }
    if (event() != Event::Initial && m_eventDate->value().isEmpty()) {
        setFieldError(QStringLiteral("eventDate"), QStringLiteral("Date de l'événement requise."));
        ok = false;
    }
    if (!ok)
        return SubmitOutcome::failure();
    try {
        // Only Error is caught here; its message is returned to the dialog, which stays open.
        m_store.cycles.create(payload());
        return SubmitOutcome::success();
    } catch (const Error &e) {
        return SubmitOutcome::failure(e.message());
    }
}

} // namespace hestal::ui

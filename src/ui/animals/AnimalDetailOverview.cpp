/*
 * Fills the "Aperçu" card of an animal's page with three columns: identity, parents and farm. Each
 * call to setData throws away the previous content widget and builds a fresh one. column adds a
 * titled vertical box, and addValue or addParent add caption/value label pairs whose object names
 * carry the field name. The farm column takes one of three shapes, depending on whether the farm
 * row was found, only its id is stored, or neither. The farm buttons emit farmRequested with the
 * farm's id.
 */
#include "ui/animals/AnimalDetailOverview.h"

#include "ui/animals/AnimalDetailLook.h"
#include "ui/animals/AnimalLook.h"
#include "ui/kit/Label.h"
#include "ui/kit/StatusChip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
const QString kDash = QStringLiteral("—");

// A muted italic label, used for placeholder values such as a missing parent or farm.
QLabel *italicLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = makeLabel(parent, name, QStringLiteral("muted"));
    label->setText(text);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    return label;
}
} // namespace

AnimalDetailOverview::AnimalDetailOverview(QWidget *parent)
    : Card(QStringLiteral("animalDetailOverview"), parent)
{
    title()->setText(QStringLiteral("Aperçu"));
}

QWidget *AnimalDetailOverview::column(const QString &title)
{
    // Each column is a box with a QVBoxLayout, appended to m_content's horizontal layout; the
    // static_casts in setData rely on this layout type. The heading label gets no object name.
    auto *box = new QWidget(m_content);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *heading = makeLabel(box, QString(), QStringLiteral("strong"));
    heading->setText(title);
    layout->addWidget(heading);
    m_content->layout()->addWidget(box);
    return box;
}

void AnimalDetailOverview::addValue(QWidget *column, const QString &field, const QString &caption,
                                    const QString &value, bool italic)
{
    // Object names follow "animalDetailCaption_<field>" and "animalDetailValue_<field>", for
    // example "animalDetailValue_birth_date".
    auto *c = makeLabel(column, QStringLiteral("animalDetailCaption_") + field, QStringLiteral("muted"));
    c->setText(caption);
    column->layout()->addWidget(c);
    QLabel *v = italic ? italicLabel(column, QStringLiteral("animalDetailValue_") + field, value)
                       : makeLabel(column, QStringLiteral("animalDetailValue_") + field);
    v->setText(value);
    v->setWordWrap(true);
    // Values can be selected with the mouse, so the user can copy them.
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->layout()->addWidget(v);
}

void AnimalDetailOverview::addParent(QWidget *column, const QString &field, const QString &caption,
                                     const std::optional<Row> &parent, const QString &parentId,
                                     const QString &none)
{
    const QString text = animal_detail::parentText(parent, parentId);
    // An empty parent text is replaced by `none` ("Non renseigné" for the father, "Non renseignée"
    // for the mother) and shown in italics.
    addValue(column, field, caption, text.isEmpty() ? none : text, text.isEmpty());
    // The breed line appears only when the parent's row was found and has a race; its object name
    // is, for example, "animalDetailValue_father_race".
    const QString race = parent ? rowText(*parent, "race") : QString();
    if (!race.isEmpty()) {
        auto *breed = makeLabel(column, QStringLiteral("animalDetailValue_%1_race").arg(field),
                                QStringLiteral("muted"));
        breed->setText(race);
        column->layout()->addWidget(breed);
    }
}

void AnimalDetailOverview::setData(const AnimalDetailData &data, const QDateTime &now)
{
    // Rebuilt whole: a handful of labels.
    delete m_content;
    // Deleting the old widget also deletes its child labels, chips and buttons, so nothing from a
    // previous animal stays; the new widget goes into the card's body.
    m_content = new QWidget(this);
    auto *columns = new QHBoxLayout(m_content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(24);
    body()->addWidget(m_content);
    // data.animal is dereferenced without a check, so setData expects it to hold a row.
    const Row &animal = *data.animal;

    QWidget *identity = column(QStringLiteral("Identité"));
    const QString birth = rowText(animal, "birth_date");
    addValue(identity, QStringLiteral("birth_date"), QStringLiteral("Date de naissance"),
             animal_detail::longDate(birth));
    addValue(identity, QStringLiteral("age"), QStringLiteral("Âge"), animal_detail::ageText(birth, now));
    const QString race = rowText(animal, "race");
    addValue(identity, QStringLiteral("race"), QStringLiteral("Race"), race.isEmpty() ? kDash : race);
    auto *statusCaption =
        makeLabel(identity, QStringLiteral("animalDetailCaption_status"), QStringLiteral("muted"));
    statusCaption->setText(QStringLiteral("Statut"));
    identity->layout()->addWidget(statusCaption);
    auto *status = new StatusChip(identity);
    status->setObjectName(QStringLiteral("animalDetailOverviewStatus"));
    const animal_detail::StatusLook look = animal_detail::statusLook(rowText(animal, "status"));
    status->setText(look.label);
    status->setColor(look.color);
    identity->layout()->addWidget(status);

    QWidget *parents = column(QStringLiteral("Parenté"));
    addParent(parents, QStringLiteral("father"), QStringLiteral("♂ Père"), data.father,
              rowText(animal, "father_id"), QStringLiteral("Non renseigné"));
    addParent(parents, QStringLiteral("mother"), QStringLiteral("♀ Mère"), data.mother,
              rowText(animal, "mother_id"), QStringLiteral("Non renseignée"));

    QWidget *farmColumn = column(QStringLiteral("Élevage"));
    if (data.farm) {
        const Row &farm = *data.farm;
        const QString farmId = rowText(farm, "id");
        auto *button = new QPushButton(QStringLiteral("Ferme"), farmColumn);
        button->setObjectName(QStringLiteral("animalDetailFarm"));
        // The "Ferme" button is aligned to the leading edge rather than stretched across the
        // column.
        static_cast<QVBoxLayout *>(farmColumn->layout())->addWidget(button, 0, Qt::AlignLeading);
        auto *name =
            makeLabel(farmColumn, QStringLiteral("animalDetailValue_farm"), QStringLiteral("strong"));
        name->setText(rowText(farm, "name"));
        farmColumn->layout()->addWidget(name);
        auto *dashboard = new QPushButton(QStringLiteral("Voir le tableau de bord →"), farmColumn);
        dashboard->setObjectName(QStringLiteral("animalDetailFarmDashboard"));
        dashboard->setProperty("link", true);
        farmColumn->layout()->addWidget(dashboard);
        // Both buttons emit the same farm id, captured by value so it outlives this call.
        for (QPushButton *b : {button, dashboard})
            connect(b, &QPushButton::clicked, this, [this, farmId] { Q_EMIT farmRequested(farmId); });
        QStringList place;
        // Levels are taken in the order baladiya, daira, wilaya, and empty ones are skipped:
        // values "A", "" and "C" give "A, C"; if all are empty, the location shows "—".
        for (const char *level : {"baladiya", "daira", "wilaya"})
            if (const QString v = rowText(farm, level); !v.isEmpty())
                place << v;
        addValue(farmColumn, QStringLiteral("location"), QStringLiteral("Localisation"),
                 place.isEmpty() ? kDash : place.join(QStringLiteral(", ")));
    } else if (!rowText(animal, "elevage_id").isEmpty()) {
        // The farm was deleted since: nothing to open, nothing to place.
        addValue(farmColumn, QStringLiteral("farm"), QStringLiteral("Ferme"), kDash);
        addValue(farmColumn, QStringLiteral("location"), QStringLiteral("Localisation"), kDash);
    } else {
        // With neither a farm row nor an elevage_id, the column holds only an italic notice.
        farmColumn->layout()->addWidget(italicLabel(farmColumn, QStringLiteral("animalDetailNoFarm"),
                                                    QStringLiteral("Élevage non trouvé")));
    }
    // A final stretch in each column keeps its labels at the top when another column is taller.
    for (QWidget *c : {identity, parents, farmColumn})
        static_cast<QVBoxLayout *>(c->layout())->addStretch(1);
}

} // namespace hestal::ui

/*
 * Edits one animal's name, tag, breed, status and birth date in a dialog prefilled from its row.
 * The submit callback queues save for the next turn of the event loop. save builds a JSON record
 * holding the id and every non-empty field, and passes it to the store's update. On success it
 * keeps the returned row in m_saved; any std::exception instead becomes a failure outcome carrying
 * its message.
 */
#include "ui/animals/AnimalEditDialog.h"

#include "core/db/Breeds.h"
#include "core/db/RecordStore.h"
#include "ui/animals/AnimalDetailLook.h"
#include "ui/animals/AnimalLook.h"
#include "ui/kit/DateField.h"
#include "ui/kit/Label.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace hestal::ui {

namespace {
// The stored value chosen first: an empty entry when there is none, the stored text itself when
// the list does not offer it, so opening and saving never changes it.
void fill(QComboBox *box, const QList<std::pair<QString, QString>> &choices, const QString &stored)
{
    // For example, a stored value X missing from the choices A and B gives the items X, A, B with
    // X selected, while a stored value A gives A, B with A selected. An empty stored value that is
    // not offered adds an empty entry.
    bool offered = false;
    for (const auto &[value, label] : choices)
        offered = offered || value == stored;
    if (!offered)
        box->addItem(stored, stored);
    for (const auto &[value, label] : choices)
        box->addItem(label, value);
    // findData matches the stored value against item data, not the shown label, so a label may
    // differ from its value.
    box->setCurrentIndex(box->findData(stored));
}

QString errorText(const std::exception &e)
{
    const QString message = QString::fromUtf8(e.what()).trimmed();
    // A blank exception message falls back to a generic update error.
    return message.isEmpty() ? QStringLiteral("Erreur lors de la mise à jour.") : message;
}
} // namespace

AnimalEditDialog::AnimalEditDialog(RecordStore &store, const hestal::Row &animal, const QDate &today,
                                   QWidget *parent)
    : EditorDialog(parent), m_store(store), m_id(rowText(animal, "id")), m_name(new QLineEdit),
      m_tag(new QLineEdit), m_race(new QComboBox), m_status(new QComboBox), m_birth(new DateField)
{
    setObjectName(QStringLiteral("animalEditDialog"));
    setTitle(QStringLiteral("Modifier l'animal"));
    auto *subtitle = makeLabel(this, QStringLiteral("animalEditSubtitle"), QStringLiteral("muted"));
    subtitle->setText(animalLabel(animal, 12));
    addWidget(subtitle);

    m_name->setPlaceholderText(QStringLiteral("ex: Yasmine"));
    m_name->setText(rowText(animal, "name"));
    m_tag->setPlaceholderText(QStringLiteral("ex: DZ-0012-2024"));
    m_tag->setProperty("mono", true);
    m_tag->setText(rowText(animal, "boucle_number"));
    QList<std::pair<QString, QString>> breeds;
    // Breeds use the same text as both value and label.
    for (const QString &b : animalBreeds())
        breeds.append({b, b});
    fill(m_race, breeds, rowText(animal, "race"));
    QList<std::pair<QString, QString>> statuses;
    for (const animal_detail::StatusChoice &s : animal_detail::statusChoices())
        statuses.append({s.value, s.label});
    fill(m_status, statuses, rowText(animal, "status"));
    m_birth->setLanguage(QStringLiteral("fr"));
    m_birth->setAllowEmpty(true);
    // No birth date after today is accepted, and an empty date is allowed.
    m_birth->setMaximumDate(today);
    // Only the first ten characters of the stored text are given to the field.
    m_birth->setValue(rowText(animal, "birth_date").left(10));

    addField(QStringLiteral("animalEditName"), QStringLiteral("Nom"), m_name);
    addField(QStringLiteral("animalEditTag"), QStringLiteral("N° Boucle"), m_tag);
    addField(QStringLiteral("animalEditRace"), QStringLiteral("Race"), m_race);
    addField(QStringLiteral("animalEditStatus"), QStringLiteral("Statut"), m_status);
    addField(QStringLiteral("animalEditBirth"), QStringLiteral("Date de naissance"), m_birth);
    setButtonTexts(QStringLiteral("Enregistrer"), QStringLiteral(" Mise à jour…"), QStringLiteral("Annuler"));
    // The write waits one turn of the event loop so the busy label is painted first.
    onSubmitAsync(
        [this](const SubmitDone &done) { QTimer::singleShot(0, this, [this, done] { done(save()); }); });
}

SubmitOutcome AnimalEditDialog::save()
{
    // The id is always sent. Every other field is sent only when non-empty, with the name and tag
    // trimmed first, so a cleared field is left out rather than sent as an empty string.
    QJsonObject record{{QStringLiteral("id"), m_id}};
    const auto put = [&record](const char *field, const QString &value) {
        if (!value.isEmpty())
            record.insert(QLatin1String(field), value);
    };
    put("name", m_name->text().trimmed());
    put("boucle_number", m_tag->text().trimmed());
    put("race", m_race->currentData().toString());
    put("status", m_status->currentData().toString());
    put("birth_date", m_birth->value());
    try {
        // m_saved changes only when update returns; after an exception it keeps its previous
        // value.
        m_saved = m_store.animals.update(record);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Animal update failed:" << QString::fromUtf8(e.what());
        // Failure keeps the dialog's result from being accepted, so the screen's openEdit does not
        // apply any change.
        return SubmitOutcome::failure(errorText(e));
    }
    return SubmitOutcome::success();
}

} // namespace hestal::ui

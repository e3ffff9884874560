/*
 * Builds the confirmation dialog that takes one animal out of the register through the record
 * store. The constructor fills in the title, the warning text and the button labels, then hands
 * EditorDialog an asynchronous submit that defers removeAnimal to the event loop and reports its
 * outcome through the callback. reject refuses to close the dialog while that submit is busy.
 */
#include "ui/animals/AnimalExitDialog.h"

#include "core/db/RecordStore.h"
#include "ui/animals/AnimalLook.h"
#include "ui/kit/Label.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace hestal::ui {

AnimalExitDialog::AnimalExitDialog(RecordStore &store, const hestal::Row &animal, QWidget *parent)
    : EditorDialog(parent), m_store(store), m_id(rowText(animal, "id"))
{
    setObjectName(QStringLiteral("animalExitDialog"));
    setTitle(QStringLiteral("Supprimer l'animal"));
    auto *subtitle = makeLabel(this, QStringLiteral("animalExitSubtitle"), QStringLiteral("muted"));
    subtitle->setText(QStringLiteral("Cette action est irréversible"));
    addWidget(subtitle);
    auto *text = makeLabel(this, QStringLiteral("animalExitText"));
    text->setWordWrap(true);
    text->setText(
        QStringLiteral("Vous êtes sur le point de sortir l'animal « %1 » du registre. L'animal sera "
                       "marqué comme sorti et les données seront conservées.")
            .arg(animalLabel(animal, 12)));
    addWidget(text);
    // The second text is the one the submit button shows while the removal runs.
    setButtonTexts(QStringLiteral("Supprimer"), QStringLiteral(" Suppression…"), QStringLiteral("Annuler"));
    submitButton()->setProperty("danger", true);
    onSubmitAsync([this](const SubmitDone &done) {
        // The zero-delay timer runs the removal on a later pass of the event loop rather than
        // inside the submit call; with `this` as context the call is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, this, [this, done] { done(removeAnimal()); });
    });
}

void AnimalExitDialog::reject()
{
    if (!isBusy())
        EditorDialog::reject();
}

SubmitOutcome AnimalExitDialog::removeAnimal()
{
    try {
        m_store.animals.remove(m_id);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Animal exit failed:" << QString::fromUtf8(e.what());
        // An exception whose text is empty or only whitespace falls back to the generic French
        // message, so a failure never shows a blank error.
        const QString message = QString::fromUtf8(e.what()).trimmed();
        return SubmitOutcome::failure(message.isEmpty() ? QStringLiteral("Erreur lors de la suppression.")
                                                        : message);
    }
    return SubmitOutcome::success();
}

} // namespace hestal::ui

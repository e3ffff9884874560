/*
 * Lets the user create a farm from a name, a region chosen in a cascade and, when the app is
 * online, a position picked by place search or on a map. The constructor builds the form, adding
 * the search and the picker only online, and registers save() as the submit handler. setPosition()
 * is the single sink for coordinates from both the search and the picker and keeps the picker in
 * step. save() checks the name, sends one JSON object to the record store and keeps the created
 * row for created().
 */
#include "ui/farms/NewFarmDialog.h"

#include "core/db/RecordStore.h"
#include "core/state/AppState.h"
#include "core/util/Error.h"
#include "ui/farms/FarmTexts.h"
#include "ui/kit/Label.h"
#include "ui/kit/LocationPicker.h"
#include "ui/kit/PlaceSearch.h"
#include "ui/kit/RegionCascade.h"

#include <QLabel>
#include <QLineEdit>
#include <QtDebug>

namespace hestal::ui {

// The position starts at the default coordinates, so a farm created offline, or without touching
// the map, still gets a latitude and longitude.
NewFarmDialog::NewFarmDialog(const AppState &state, RecordStore &store, QWidget *parent)
    : EditorDialog(parent), m_store(store), m_lat(farms::kDefaultLat), m_lng(farms::kDefaultLng)
{
    setObjectName(QStringLiteral("newFarmDialog"));
    setTitle(QStringLiteral("Nouvel élevage"));
    setButtonTexts(QStringLiteral("Créer l'élevage"), QStringLiteral("Création..."),
                   QStringLiteral("Annuler"));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("farmName"));
    m_name->setPlaceholderText(QStringLiteral("Ferme de L'Espoir"));
    addField(QStringLiteral("farmName"), QStringLiteral("Nom de l'élevage"), m_name, true);
    addSection(QStringLiteral("Localisation"));
    m_regions = new RegionCascade(state, RegionCascade::OfflineChoice::ManualEntry);
    addWidget(m_regions);
    // Offline, m_search and m_picker stay null; setPosition() checks m_picker for that reason.
    if (state.isOnline()) {
        m_search = new PlaceSearch;
        addWidget(m_search);
        m_picker = new LocationPicker;
        // The pin starts on the same default position held in m_lat and m_lng, so the map and the
        // saved values agree before any user action.
        m_picker->setPosition(m_lat, m_lng);
        addWidget(m_picker);
        // The place's name, the third argument, is dropped; only its coordinates are kept.
        connect(m_search, &PlaceSearch::placeSelected, this,
                [this](double lat, double lng, const QString &) { setPosition(lat, lng); });
        connect(m_picker, &LocationPicker::positionChanged, this, &NewFarmDialog::setPosition);
    } else {
        auto *notice = makeLabel(this, QStringLiteral("newFarmOfflineNotice"), QStringLiteral("notice"));
        notice->setText(QStringLiteral("Mode hors-ligne : La sélection sur carte est désactivée."));
        notice->setWordWrap(true);
        addWidget(notice);
    }
    m_regions->start();
    m_name->setFocus();
    // save() runs on each submit and its SubmitOutcome tells the dialog whether the farm was
    // created or which message to show.
    onSubmit([this] { return save(); });
}

void NewFarmDialog::setPosition(double lat, double lng)
{
    m_lat = lat;
    m_lng = lng;
    // The picker is only moved when it differs from the new position, so a position that came from
    // the picker through positionChanged is not pushed back into it.
    if (m_picker && (m_picker->position().lat != lat || m_picker->position().lng != lng))
        m_picker->setPosition(lat, lng);
}

SubmitOutcome NewFarmDialog::save()
{
    // The check is on the trimmed text, but the name is stored as typed: "   " is refused, while "
    // Ferme " is saved with its spaces.
    if (m_name->text().trimmed().isEmpty())
        return SubmitOutcome::failure(QStringLiteral("Le nom de l'élevage est obligatoire."));
    // Owner name and phone are sent as empty strings; the coordinates come from the last
    // setPosition() or the defaults.
    const QJsonObject form{
        {QStringLiteral("name"), m_name->text()},      {QStringLiteral("wilaya"), m_regions->wilaya()},
        {QStringLiteral("daira"), m_regions->daira()}, {QStringLiteral("baladiya"), m_regions->baladiya()},
        {QStringLiteral("owner_name"), QString()},     {QStringLiteral("owner_phone"), QString()},
        {QStringLiteral("latitude"), m_lat},           {QStringLiteral("longitude"), m_lng}};
    try {
        // m_created changes only on success; a failed create leaves the previous value in place.
        m_created = m_store.elevages.create(form);
        return SubmitOutcome::success();
    } catch (const Error &e) {
        qWarning().noquote() << "Save error:" << e.message();
        // A store Error with an empty message falls back to the generic save error text.
        return SubmitOutcome::failure(e.message().isEmpty() ? QStringLiteral("Erreur de sauvegarde.")
                                                            : e.message());
    } catch (const std::exception &e) {
        // Any other exception shows only the generic text; its own message goes to the log.
        qWarning().noquote() << "Save error:" << QString::fromUtf8(e.what());
        return SubmitOutcome::failure(QStringLiteral("Erreur de sauvegarde."));
    }
}

} // namespace hestal::ui

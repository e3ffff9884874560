/*
 * Serves a read-only table of animal rows, held as JSON objects, to Qt views in six columns.
 * setAnimals() replaces the whole row list under a model reset. data() turns each cell into
 * display text. For the status and sync columns it also gives a tone number under
 * BadgeDelegate::ToneRole. Every text is looked up through the LanguageState when the cell is
 * read, so retranslate() only has to make the views read again.
 */
#include "ui/dashboard/RecentAnimalsModel.h"

#include "core/i18n/LanguageState.h"
#include "ui/kit/BadgeDelegate.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/Tone.h"

#include <QJsonObject>

namespace hestal::ui {

namespace {
// Em dash shown for a missing tag, breed or status.
const QString kEmpty = QStringLiteral("\u2014");

// Reads a string member only. A missing, numeric or null member comes back as an empty string, so
// callers treat all of these as absent.
QString field(const QJsonObject &row, const char *name)
{
    const QJsonValue v = row.value(QLatin1String(name));
    return v.isString() ? v.toString() : QString();
}

// One known status code, the dictionary key of its label, and the tone of its badge.
struct StatusLook {
    const char *code;
    const char *key;
    Tone tone;
};
// Server status codes and their badges; anything else is shown as stored on a muted badge.
constexpr StatusLook kStatuses[] = {
    {"ACTIVE", "status_active", Tone::Green},
    {"PREGNANT", "animal_status_pregnant", Tone::Gold},
    {"DRY", "animal_status_dry", Tone::Blue},
    {"SICK", "animal_status_sick", Tone::Red},
};
} // namespace

RecentAnimalsModel::RecentAnimalsModel(const LanguageState &lang, QObject *parent)
    : QAbstractTableModel(parent), m_lang(lang)
{
}

void RecentAnimalsModel::setAnimals(const Rows &animals)
{
    // A full reset rather than row inserts, because the list is swapped whole and views must drop
    // any index into the old rows.
    beginResetModel();
    m_rows = animals;
    endResetModel();
}

void RecentAnimalsModel::retranslate()
{
    // An empty reset makes attached views fetch every cell again in the new language. The header
    // signal does the same for the column titles.
    beginResetModel();
    endResetModel();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int RecentAnimalsModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecentAnimalsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString RecentAnimalsModel::breedText(const QString &race)
{
    static const std::pair<const char *, const char *> names[] = {
        {"HOLSTEIN", "Holstein"}, {"MONTBELIARDE", "Montbéliarde"}, {"FRISONNE_PIE_NOIRE", "Frisonne"},
        {"LOCAL", "Locale"},      {"CROISEE", "Croisée"},
    };
    // Example: "CROISEE" gives "Croisée", "JERSEY" stays "JERSEY", and an empty value gives the
    // dash.
    if (race.isEmpty())
        return kEmpty;
    for (const auto &[code, name] : names)
        if (race == QLatin1String(code))
            return QString::fromUtf8(name);
    return race;
}

QVariant RecentAnimalsModel::data(const QModelIndex &index, int role) const
{
    // Guards against an index left over from before a reset.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QJsonObject &row = m_rows.at(index.row());
    const int col = index.column();
    if (role == BadgeDelegate::ToneRole) {
        if (col == Status) {
            const QString status = field(row, "status");
            // An empty status yields no tone value at all. An unknown code falls through to the
            // muted tone.
            if (status.isEmpty())
                return {};
            for (const StatusLook &s : kStatuses)
                if (status == QLatin1String(s.code))
                    return int(s.tone);
            return int(Tone::Muted);
        }
        if (col == Sync)
            return int(row.value(QLatin1String("is_synced")).toInt() != 0 ? Tone::Green : Tone::Gold);
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignVCenter | Qt::AlignLeading);
    if (role != Qt::DisplayRole)
        return {};
    switch (col) {
    case Name: {
        const QString name = field(row, "name");
        // An unnamed animal shows the translated no_name text instead of the dash.
        return name.isEmpty() ? m_lang.text(QStringLiteral("no_name")) : name;
    }
    case Boucle: {
        const QString tag = field(row, "boucle_number");
        return tag.isEmpty() ? kEmpty : tag;
    }
    case Breed:
        return breedText(field(row, "race"));
    case Status: {
        const QString status = field(row, "status");
        if (status.isEmpty())
            return kEmpty;
        for (const StatusLook &s : kStatuses)
            if (status == QLatin1String(s.code))
                return m_lang.text(QLatin1String(s.key));
        return status;
    }
    case Added:
        // Formatted in the current interface language on each read.
        return DateFormats(m_lang.language()).shortDate(field(row, "created_at"));
    case Sync:
        return row.value(QLatin1String("is_synced")).toInt() != 0
                   ? QStringLiteral("\u2713")
                   : m_lang.text(QStringLiteral("status_pending"));
    default:
        return {};
    }
}

QVariant RecentAnimalsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and all other roles keep the base class behaviour.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const keys[ColumnCount] = {"th_name",   "th_boucle", "th_breed",
                                                  "th_status", "th_added",  "th_sync"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return m_lang.text(QLatin1String(keys[section]));
}

} // namespace hestal::ui

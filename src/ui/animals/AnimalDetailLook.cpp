/*
 * Turns stored animal, health and milk values into the French texts and colours of the detail
 * screen. Status values are matched exactly, case included, against fixed tables built once on
 * first use. Values outside a table fall back to grey stored text, to formatDisplayValue or to no
 * action. Dates go through DateFormats, and ages are counted in fixed 30.5-day months.
 */
#include "ui/animals/AnimalDetailLook.h"

#include "core/util/DisplayFormat.h"
#include "ui/animals/AnimalLook.h"
#include "ui/kit/DateFormats.h"

#include <cmath>

namespace hestal::ui::animal_detail {

namespace {
const QString kDash = QStringLiteral("—");
const QColor kGrey(0x6b, 0x72, 0x80);
// 30.5 days × 86,400,000 ms = 2,635,200,000 ms.
constexpr qint64 kMonthMs = 2'635'200'000; // 30.5 days

struct KnownStatus {
    const char *value;
    const char *label;
    QColor color;
};
const QList<KnownStatus> &knownStatuses()
{
    // The lowercase values and the uppercase ones are both listed; "pregnant" and "PREGNANT" share
    // a label but not a colour.
    static const QList<KnownStatus> statuses = {
        {"calf", "Veau / Velle", QColor(0xdb, 0x27, 0x77)},
        {"heifer", "Génisse", QColor(0x93, 0x33, 0xea)},
        {"ready_for_breeding", "Prête à l'IA", QColor(0xea, 0x58, 0x0c)},
        {"breeding", "En insémination", QColor(0x25, 0x63, 0xeb)},
        {"pending_gestation", "Vérif. gestation", QColor(0x08, 0x91, 0xb2)},
        {"pregnant", "Gestante", QColor(0x16, 0xa3, 0x4a)},
        {"postpartum", "Post-partum", QColor(0xca, 0x8a, 0x04)},
        {"dry", "Tarie", QColor(0x52, 0x52, 0x52)},
        {"infertile", "Infertile", QColor(0xdc, 0x26, 0x26)},
        {"repeat_breeder", "Récidiviste", QColor(0xb9, 0x1c, 0x1c)},
        {"abortion", "Avortement", QColor(0x99, 0x1b, 0x1b)},
        {"other", "Autre", QColor(0x6b, 0x72, 0x80)},
        {"ACTIVE", "Active", QColor(0x16, 0xa3, 0x4a)},
        {"PREGNANT", "Gestante", QColor(0xca, 0x8a, 0x04)},
        {"DRY", "Tarie", QColor(0x25, 0x63, 0xeb)},
        {"SICK", "Malade", QColor(0xdc, 0x26, 0x26)},
    };
    return statuses;
}
} // namespace

StatusLook statusLook(const QString &status)
{
    // A linear scan with an exact, case-sensitive match: "Pregnant" matches nothing.
    for (const KnownStatus &s : knownStatuses())
        if (status == QLatin1String(s.value))
            return {QString::fromUtf8(s.label), s.color};
    // An unknown value keeps its stored text, untrimmed, in grey: "sold" shows as "sold". Only an
    // empty or blank value becomes "—".
    return {status.trimmed().isEmpty() ? kDash : status, kGrey};
}

std::optional<NextAction> nextAction(const QString &status)
{
    // Only these eleven statuses have an action; "other" and the uppercase statuses get
    // std::nullopt. The flag is true for infertile, repeat_breeder and abortion only.
    static const QList<std::pair<const char *, NextAction>> actions = {
        {"calf", {QStringLiteral("Suivre la croissance jusqu'au sevrage."), false}},
        {"heifer", {QStringLiteral("Surveiller l'âge de mise à la reproduction (15–18 mois)."), false}},
        {"ready_for_breeding", {QStringLiteral("Programmer la première insémination."), false}},
        {"breeding", {QStringLiteral("Détecter les chaleurs et inséminer."), false}},
        {"pending_gestation", {QStringLiteral("Confirmer la gestation par échographie."), false}},
        {"pregnant", {QStringLiteral("Planifier le tarissement puis le vêlage."), false}},
        {"postpartum", {QStringLiteral("Surveiller la reprise de cycle après le vêlage."), false}},
        {"dry", {QStringLiteral("Préparer le vêlage à venir."), false}},
        {"infertile", {QStringLiteral("Consulter le vétérinaire — problème de fertilité."), true}},
        {"repeat_breeder", {QStringLiteral("Bilan de fertilité — plus de 3 IA sans gestation."), true}},
        {"abortion", {QStringLiteral("Contrôle vétérinaire post-avortement."), true}},
    };
    for (const auto &[value, action] : actions)
        if (status == QLatin1String(value))
            return action;
    return std::nullopt;
}

const QList<StatusChoice> &statusChoices()
{
    // The order here is the order the edit dialog lists. Some labels differ from statusLook's:
    // "Vérification gestation" is spelt out, and the uppercase values carry "(anc.)".
    static const QList<StatusChoice> choices = {
        {QStringLiteral("calf"), QStringLiteral("Veau / Velle")},
        {QStringLiteral("heifer"), QStringLiteral("Génisse")},
        {QStringLiteral("ready_for_breeding"), QStringLiteral("Prête à l'IA")},
        {QStringLiteral("breeding"), QStringLiteral("En insémination")},
        {QStringLiteral("pending_gestation"), QStringLiteral("Vérification gestation")},
        {QStringLiteral("pregnant"), QStringLiteral("Gestante")},
        {QStringLiteral("postpartum"), QStringLiteral("Post-partum")},
        {QStringLiteral("dry"), QStringLiteral("Tarie")},
        {QStringLiteral("infertile"), QStringLiteral("Infertile")},
        {QStringLiteral("repeat_breeder"), QStringLiteral("Récidiviste")},
        {QStringLiteral("abortion"), QStringLiteral("Avortement")},
        {QStringLiteral("other"), QStringLiteral("Autre")},
        {QStringLiteral("ACTIVE"), QStringLiteral("Active")},
        {QStringLiteral("PREGNANT"), QStringLiteral("Gestante (anc.)")},
        {QStringLiteral("DRY"), QStringLiteral("Tarie (anc.)")},
        {QStringLiteral("SICK"), QStringLiteral("Malade")},
    };
    return choices;
}

QString healthStatusLabel(const QString &status)
{
    static const QList<std::pair<const char *, const char *>> labels = {
        {"draft", "Brouillon"},        {"pending_review", "En attente de revue"},
        {"diagnosed", "Diagnostiqué"}, {"treated", "Traité"},
        {"closed", "Clôturé"},
    };
    for (const auto &[value, label] : labels)
        if (status == QLatin1String(value))
            return QString::fromUtf8(label);
    // States outside the list are passed to formatDisplayValue as they are.
    return formatDisplayValue(status);
}

QString sessionLabel(const Row &milk)
{
    // The milk screen edits `session`; `milking_slot` is the server's copy, refreshed by a pull.
    QString session = rowText(milk, "session");
    if (session.isEmpty())
        session = rowText(milk, "milking_slot");
    // Both the uppercase values and the lowercase French ones are accepted; anything else goes to
    // formatDisplayValue.
    if (session == QLatin1String("MORNING") || session == QLatin1String("matin"))
        return QStringLiteral("Matin");
    if (session == QLatin1String("EVENING") || session == QLatin1String("soir"))
        return QStringLiteral("Soir");
    if (session == QLatin1String("TOTAL"))
        return QStringLiteral("Total");
    return formatDisplayValue(session);
}

QString quantityText(const Row &milk)
{
    const QString unit = rowText(milk, "quantity_type");
    const QJsonValue q = milk.value(QLatin1String("quantity"));
    // A numeric quantity prints through QString::number (12.5 gives "12.5", 12.0 gives "12"); a
    // string quantity is used as stored. Without quantity_type the unit defaults to "L".
    const QString amount = q.isDouble() ? QString::number(q.toDouble()) : q.toString();
    return amount + QLatin1Char(' ') + (unit.isEmpty() ? QStringLiteral("L") : unit);
}

QString ageText(const QString &birthDate, const QDateTime &now)
{
    const std::optional<QDateTime> born = DateFormats::parse(birthDate);
    if (!born)
        return kDash;
    // Integer division truncates, and a negative span (a birth after now) is clamped to 0. For a
    // birth 800 days before now: 69,120,000,000 / 2,635,200,000 = 26 months, which is at least 24,
    // so the text is "2 ans 2 mois".
    const qint64 months = std::max<qint64>(0, born->msecsTo(now) / kMonthMs);
    if (months < 24)
        return QStringLiteral("%1 mois").arg(months);
    return QStringLiteral("%1 ans %2 mois").arg(months / 12).arg(months % 12);
}

QString longDate(const QString &stored)
{
    // The formatter is built for French on every call, whatever the interface language.
    return DateFormats(QStringLiteral("fr")).longDate(stored);
}

QString entriesText(qint64 n)
{
    // Only exactly 1 takes the singular; 0 takes the plural.
    return n == 1 ? QStringLiteral("1 entrée") : QStringLiteral("%1 entrées").arg(n);
}

QString parentText(const std::optional<Row> &parent, const QString &parentId)
{
    if (parent)
        return animalLabel(*parent, 10);
    // Without the parent's row, only the trimmed stored id is left, cut to 10 characters. An empty
    // id gives an empty text, which callers replace with their own placeholder.
    return parentId.trimmed().left(10);
}

} // namespace hestal::ui::animal_detail

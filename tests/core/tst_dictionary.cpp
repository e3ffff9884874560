// The built-in dictionary: the three tables agree key for key, every text exists, the French texts
// are the ones the screens show, and the lookup falls back and warns as the screens rely on.
#include "core/i18n/Dictionary.h"
#include "core/util/Error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using hestal::Dictionary;
using hestal::TranslationTable;

namespace {

// Group prefixes end in an underscore and match only the text up to and including a key's first
// underscore, so order here is irrelevant and the groups never overlap: "heatlive_collar" has the
// prefix "heatlive_" and never counts under "heat_", and "days_short" counts under "days_".
const QStringList kGroups{
    QStringLiteral("nav_"),
    QStringLiteral("status_"),
    QStringLiteral("action_"),
    QStringLiteral("auth_"),
    QStringLiteral("profile_"),
    QStringLiteral("settings_"),
    QStringLiteral("animals_"),
    QStringLiteral("milk_"),
    QStringLiteral("health_"),
    QStringLiteral("cycles_"),
    QStringLiteral("sync_"),
    QStringLiteral("total_"),
    QStringLiteral("unsynced_"),
    QStringLiteral("no_"),
    QStringLiteral("th_"),
    QStringLiteral("days_"),
    QStringLiteral("sante_"),
    QStringLiteral("filter_"),
    QStringLiteral("cal_"),
    QStringLiteral("sex_"),
    QStringLiteral("animal_"),
    QStringLiteral("field_"),
    QStringLiteral("btn_"),
    QStringLiteral("elevage_"),
    QStringLiteral("badge_"),
    QStringLiteral("insem_"),
    QStringLiteral("iot_"),
    QStringLiteral("map_"),
    QStringLiteral("session_"),
    QStringLiteral("error_"),
    QStringLiteral("method_"),
    QStringLiteral("result_"),
    QStringLiteral("calving_"),
    QStringLiteral("eventTypes_"),
    QStringLiteral("alertTypes_"),
    QStringLiteral("wiz_"),
    QStringLiteral("err_"),
    QStringLiteral("notif_"),
    QStringLiteral("heat_"),
    // Texts the shell, sync, setup and settings screens show without a key in the list above.
    QStringLiteral("shell_"),
    QStringLiteral("syncscreen_"),
    QStringLiteral("setupscreen_"),
    QStringLiteral("settingsscreen_"),
    QStringLiteral("heatlive_"),
};

// Keys are grouped by their first word; keys whose first word forms no group are "other".
QString groupOf(const QString &key)
{
    // The position of the first underscore, or -1 when the key has none. For example,
    // "insem_days_ago" gives 5, and "month" gives -1.
    const qsizetype cut = key.indexOf(QLatin1Char('_'));
    // Keeping the underscore through cut + 1 lets the prefix be compared directly with the entries
    // above. A key without an underscore gets an empty prefix, which no entry equals, so it goes
    // to "other", as does a key like "recent_animals" whose prefix "recent_" is not listed.
    const QString prefix = cut < 0 ? QString() : key.left(cut + 1);
    return kGroups.contains(prefix) ? prefix : QStringLiteral("other");
}

// The placeholders of a text, of a list, or of the general ("other") form of a counted text.
QStringList placeholdersIn(const QJsonValue &value)
{
    // Plural forms arrive as a JSON object; only its "other" form is scanned, by one recursive
    // call. If "other" is absent, value() yields an undefined value whose text is empty, so no
    // placeholders are reported.
    if (value.isObject())
        return placeholdersIn(value.toObject().value(QLatin1String("other")));
    // Matches a brace pair around one or more ASCII letters, such as "{n}", "{s}", "{t}" or "{h}".
    // A lone "}" or "{1}" is not a placeholder. The expression is static so it is compiled once
    // for the whole run.
    static const QRegularExpression token(QStringLiteral("\\{[A-Za-z]+\\}"));
    QStringList found;
    // List items are joined with a space so placeholders in every item are found, in item order. A
    // value that is neither text nor list becomes empty text here.
    const QString text =
        value.isArray() ? value.toVariant().toStringList().join(QLatin1Char(' ')) : value.toString();
    // Matches are collected left to right and duplicates are kept. A text holding "{n}" twice
    // yields two entries and so no longer equals a one-entry expectation.
    for (auto it = token.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// Passed to failOnWarning, this pattern makes any warning fail the running test. A test that
// expects a warning must announce it through ignoreMessage first.
const QRegularExpression kAnyMessage(QStringLiteral(".*"));

} // namespace

// Checks the shipped tables key by key, the lookup fallbacks with and without warnings, the plural
// rules per language, text direction, the order kept when parsing and writing a table, and the
// errors raised for malformed tables.
class TestDictionary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before every test function, including once per data row, so the warning
    // guard is installed afresh each time.
    void init() { QTest::failOnWarning(kAnyMessage); }

    void tablesShareKeysInOrder();
    // QtTest runs each _data function to build a table of named rows, then calls the matching test
    // once per row, where QFETCH reads that row's columns by name.
    void groupSizes_data();
    void groupSizes();
    void everyValueIsFilled();
    void listLengths_data();
    void listLengths();
    void quotedFrenchTexts_data();
    void quotedFrenchTexts();
    void placeholdersAgree();
    void lookupFallbacks_data();
    void lookupFallbacks();
    void builtInLookup();
    void pluralCategory_data();
    void pluralCategory();
    void pluralForms_data();
    void pluralForms();
    void unknownLanguageReadsFrench();
    void direction_data();
    void direction();
    void tablesKeepFileOrder();
    void malformedTables_data();
    void malformedTables();
    void builtInFilesRoundTrip();
};

void TestDictionary::tablesShareKeysInOrder()
{
    // The built-in dictionary is shared by the tests below; they only read it.
    const Dictionary &d = Dictionary::builtIn();
    // Every advertised language code must have a table loaded; the failure message names the
    // missing code.
    for (const QString &language : Dictionary::languages())
        QVERIFY2(d.hasLanguage(language), qPrintable(language));
    const QStringList french = d.table(QStringLiteral("fr")).keys();
    // This count equals the sum of every row in groupSizes_data, because each key falls in exactly
    // one group: 10 + 22 + … + 11 = 839. Adding a key means raising both this number and the count
    // of its group.
    QCOMPARE(french.size(), 839);
    // Building a set from the keys and comparing sizes catches a key listed twice, since the set
    // would be smaller.
    QCOMPARE(QSet<QString>(french.begin(), french.end()).size(), french.size());
    // Comparing whole lists checks order as well as membership. The English and Arabic tables must
    // list the same keys in the same positions as the French one.
    QCOMPARE(d.table(QStringLiteral("en")).keys(), french);
    QCOMPARE(d.table(QStringLiteral("ar")).keys(), french);
    // The order is the one of the key list, not an alphabetical one.
    QCOMPARE(french.first(), QStringLiteral("nav_dashboard"));
    // Pinning both ends of the list catches keys appended or inserted outside the expected order.
    QCOMPARE(french.last(), QStringLiteral("startup_failure_close"));
}

void TestDictionary::groupSizes_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("count");
    // One count per prefix, plus "other" for keys that fit no prefix. The counts add up to the 839
    // checked in tablesShareKeysInOrder.
    const QList<std::pair<const char *, int>> sizes{
        {"nav_", 10},         {"status_", 22}, // with status_pregnant of the animals screen
        {"action_", 11},      {"auth_", 14},   // with auth_https_required of the sign-in
        {"profile_", 8},      {"settings_", 12},
        {"other", 64}, // with month of the animals screen, dashboard_up_to_date and the start-up failure box
        {"animals_", 12},     {"milk_", 38}, // with the form's messages and the large-yield question
        {"health_", 22},                     // with the form's two required-field messages
        {"cycles_", 8},       {"sync_", 17},
        {"total_", 4},        {"unsynced_", 2},
        {"no_", 3},           {"th_", 32},
        {"days_", 4},         {"sante_", 13},
        {"filter_", 9},       {"cal_", 60},
        {"sex_", 2},          {"animal_", 5},
        {"field_", 32},       {"btn_", 6},
        {"elevage_", 30},     {"badge_", 2},
        {"insem_", 68},       {"iot_", 58},
        {"map_", 18},         {"session_", 3},
        {"error_", 9},        {"method_", 2},
        {"result_", 3},       {"calving_", 3},
        {"eventTypes_", 7},   {"alertTypes_", 14},
        {"wiz_", 35},         {"err_", 7}, // with the wizard's birth date in the future
        {"notif_", 19},       {"heat_", 55},
        {"shell_", 16},       {"syncscreen_", 26},
        {"setupscreen_", 14}, {"settingsscreen_", 29},
        {"heatlive_", 11},
    };
    // Each row is named after its group, so a failure reports which prefix is off.
    for (const auto &[group, count] : sizes)
        QTest::newRow(group) << QString::fromLatin1(group) << count;
}

void TestDictionary::groupSizes()
{
    QFETCH(QString, group);
    QFETCH(int, count);
    // Only the French keys are counted; tablesShareKeysInOrder already requires the other tables
    // to list the same keys.
    const QStringList keys = Dictionary::builtIn().table(QStringLiteral("fr")).keys();
    QStringList inGroup;
    // Every key is run through groupOf, so a key with an unlisted prefix adds to "other" rather
    // than being skipped.
    for (const QString &key : keys)
        if (groupOf(key) == group)
            inGroup << key;
    QCOMPARE(inGroup.size(), count);
}

void TestDictionary::everyValueIsFilled()
{
    // The only two keys allowed to hold lists.
    const QSet<QString> lists{QStringLiteral("months"), QStringLiteral("days_short")};
    const Dictionary &d = Dictionary::builtIn();
    for (const QString &language : Dictionary::languages()) {
        const TranslationTable &table = d.table(language);
        for (const QString &key : table.keys()) {
            const QJsonValue value = table.value(key);
            const QString where = language + QLatin1Char(':') + key;
            // A list is required exactly for those two keys and forbidden everywhere else, in
            // every language.
            QVERIFY2(value.isArray() == lists.contains(key), qPrintable(where));
            // For plural forms, toString yields empty text; that placeholder entry is replaced by
            // the real forms just below.
            QStringList texts =
                value.isArray() ? value.toVariant().toStringList() : QStringList{value.toString()};
            // Plural forms need an "other" entry, which is the form used when no category form
            // exists, and every form they hold must be non-empty.
            if (value.isObject()) {
                const QJsonObject forms = value.toObject();
                QVERIFY2(forms.contains(QLatin1String("other")), qPrintable(where));
                texts.clear();
                for (auto it = forms.begin(); it != forms.end(); ++it)
                    texts << it.value().toString();
            }
            // Trimming first makes whitespace-only texts fail as well as empty ones.
            for (const QString &text : texts)
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(where));
        }
    }
}

void TestDictionary::listLengths_data()
{
    // Rows check the length and both ends of each list. The day lists start on Monday, so the
    // first item is Monday's abbreviation and the last is Sunday's.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("fr months") << "fr"
                               << "months" << 12 << "Janvier"
                               << "Décembre";
    QTest::newRow("en months") << "en"
                               << "months" << 12 << "January"
                               << "December";
    QTest::newRow("ar months") << "ar"
                               << "months" << 12 << "جانفي"
                               << "ديسمبر";
    QTest::newRow("fr days from Monday") << "fr"
                                         << "days_short" << 7 << "Lun"
                                         << "Dim";
    QTest::newRow("en days from Monday") << "en"
                                         << "days_short" << 7 << "Mon"
                                         << "Sun";
    QTest::newRow("ar days from Monday") << "ar"
                                         << "days_short" << 7 << "إثنين"
                                         << "أحد";
}

void TestDictionary::listLengths()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(int, length);
    QFETCH(QString, first);
    QFETCH(QString, last);
    // list() returns the items as strings; the Arabic rows show the Arabic table supplies its own
    // lists.
    const QStringList items = Dictionary::builtIn().list(key, language);
    QCOMPARE(items.size(), length);
    QCOMPARE(items.first(), first);
    QCOMPARE(items.last(), last);
}

void TestDictionary::quotedFrenchTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("french");
    // Exact French texts as the screens show them, compared code point by code point. Three full
    // stops and a single ellipsis character are different texts, as are straight and typographic
    // quotes, so either form must match its row.
    const QList<std::pair<const char *, const char *>> quoted{
        {"nav_dashboard", "Dashboard"},
        {"nav_logout", "Déconnexion"},
        {"status_loading", "Chargement..."},
        {"status_pending_gestation", "Vérif. gestation"},
        {"status_pregnant", "Gestante"},
        {"action_clear_queue", "Vider la file"},
        {"auth_welcome", "Bienvenue sur MEVRA"},
        {"auth_register", "Inscrivez-vous sur Korlet →"},
        {"auth_https_required", "L'URL de l'API doit utiliser HTTPS."},
        {"auth_no_token", "Aucun token reçu du serveur"},
        {"auth_pulling", "Téléchargement des données..."},
        {"auth_password_placeholder", "••••••••"},
        {"profile_title", "Profil Agriculteur"},
        {"settings_api_url", "URL de l'API MEVRA"},
        {"settings_force_pull_desc", "Télécharger les dernières données (élevages + animaux)"},
        {"recent_animals", "Animaux récents"},
        {"month", "mois"},
        {"optional", "opt."},
        {"or", "ou"},
        {"resetFilters", "Réinitialiser les filtres"},
        {"animals_count", "animaux"},
        {"animals_search_placeholder", "Rechercher par nom ou boucle…"},
        {"milk_stage_early", "Début (<100J)"},
        {"milk_last_7days", "Production — 7 derniers jours"},
        {"milk_cockpit_sub", "Gérez la production laitière et suivez les performances individuelles."},
        {"health_unsynced_sub", "en attente envoi"},
        {"sync_title", "État de la Synchronisation"},
        {"sync_in_progress", "Sync en cours…"},
        {"sync_all_good", "Tout est synchronisé !"},
        {"total_farms", "Élevages"},
        {"unsynced_animals_desc", "animaux modifiés hors ligne"},
        {"no_name", "Sans nom"},
        {"th_boucle", "N° Boucle"},
        {"th_added", "Ajouté le"},
        {"sante_other", "Autre soin"},
        {"sante_status_pending_review", "Signalé"},
        {"filter_all", "Tout"},
        {"filter_modify_hint", "Essayez de modifier vos filtres."},
        {"cal_type_heat", "Détection Chaleur"},
        {"cal_filter_pregnancy_check", "Diag. Gestation"},
        {"cal_week_of", "Semaine du"},
        {"cal_no_events_60", "Aucun événement dans les 60 prochains jours."},
        {"cal_years", "ans"},
        {"sex_male", "Mâle"},
        {"animal_status_deleted", "Sortie"},
        {"field_date", "Date"},
        {"field_quantity", "Quantité (litres) *"},
        {"field_select_animal", "— Sélectionner un animal —"},
        {"btn_saving", "Enregistrement…"},
        {"btn_save_animal", "Enregistrer l'animal"},
        {"elevage_all_dairas", "-- Toutes les daïras --"},
        {"elevage_sort_name", "Nom (A→Z)"},
        {"badge_synced", "Synchronisé"},
        {"insem_calving_preview", "Vëlage prévu :"},
        {"insem_days_ago", "il y a {n} j"},
        {"insem_method_ai_full", "IA (Artificielle)"},
        {"insem_stat_rate_sub", "de réussite"},
        {"insem_result_success", "Écho positive ✅"},
        {"insem_hint_negative",
         "→ Statut animal sera remis à « En reproduction » (prête pour une nouvelle IA)"},
        {"iot_no_port",
         "⚠ Aucun port COM détecté. Vérifiez que le driver CDM FTDI est installé et le câble USB branché."},
        {"iot_breach_badge", "vache{s} hors zone!"},
        {"iot_breach_card", "🚨 Hors zone! La vache a dépassé les limites de la ferme."},
        {"iot_breach_msg", "La vache a dépassé les frontières de la ferme"},
        {"iot_start", "Démarrer"},
        {"iot_starting", "Connexion…"},
        {"iot_parity_odd", "Impaire"},
        {"iot_terminal_placeholder", "Tapez une commande… (ex: bovin_n)"},
        {"map_validate_pts", "({n} pts)"},
        {"map_add_vertices", "Cliquez sur la carte pour ajouter des sommets — puis Valider"},
        {"map_saved", "✓ Frontières sauvegardées"},
        {"map_legend_breach", "🔴 Vache hors-zone (alerte)"},
        {"session_total", "Total (24h)"},
        {"error_qty", "La quantité doit être un nombre positif"},
        {"error_server_unreachable", "Serveur injoignable — vérifiez l'URL et que l'API est démarrée."},
        {"method_artificial", "Insémination Artificielle (IA)"},
        {"result_success", "Succès (Gestation)"},
        {"calving_caesarean", "Césarienne"},
        {"wiz_msg_step2_young", "Elle a entre 6 et 14 mois. Observez-vous déjà des chaleurs ?"},
        {"wiz_msg_step3_pregnant",
         "Félicitations ! De quand date l'insémination ou quelle est la date prévue ?"},
        {"wiz_status_virgin_desc", "N'a jamais vëlé, en observation ou prête à l'IA"},
        {"wiz_age_adult", "Adulte (≥ 14 mois)"},
        {"wiz_placeholder_boucle", "ex : DZ-0012-2024"},
        {"wiz_not_specified_f", "Non renseignée"},
        {"err_calving_required", "Date de vëlage requise pour une animale en lactation."},
        {"err_insem_or_due_required", "Date d'insémination ou date prévue requise."},
        {"notif_title", "Notifications"},
        {"notif_empty_all", "Tout est en ordre — aucune alerte active"},
        {"notif_ago_now", "À l'instant"},
        {"notif_ago_h", "Il y a {n}h"},
        {"notif_card_dismiss", "Plus tard"},
        {"heat_preset_fever_desc", "Infection/mammite — score sous le seuil (pas d'alerte)"},
        {"heat_feature_temp", "ΔT Température"},
        {"heat_feature_entropy_desc", "Niveau d'agitation ou d'imprévisibilité du comportement"},
        {"heat_ambient_temp", "T° ambiante"},
        {"heat_confidence_medium", "Moyenne"},
        {"heat_status_dismissed", "Rejetée"},
        {"heat_tab_overview", "Vue d'ensemble"},
    };
    // The literals contain accented letters, symbols and emoji, so both the row data and the key
    // are decoded as UTF-8.
    for (const auto &[key, french] : quoted)
        QTest::newRow(key) << QString::fromUtf8(key) << QString::fromUtf8(french);
}

void TestDictionary::quotedFrenchTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, french);
    const TranslationTable &table = Dictionary::builtIn().table(QStringLiteral("fr"));
    // Checking presence first makes a missing key fail with its name, rather than as a comparison
    // against an empty text.
    QVERIFY2(table.contains(key), qPrintable(key));
    QCOMPARE(table.value(key).toString(), french);
}

void TestDictionary::placeholdersAgree()
{
    // Only these texts carry a placeholder; the Arabic plural needs no {s}. Plural forms may place
    // the count themselves: their only placeholder is {n}.
    const QHash<QString, QStringList> expected{
        {QStringLiteral("insem_days_ago"), {QStringLiteral("{n}")}},
        {QStringLiteral("map_validate_pts"), {QStringLiteral("{n}")}},
        {QStringLiteral("notif_ago_min"), {QStringLiteral("{n}")}},
        {QStringLiteral("notif_ago_h"), {QStringLiteral("{n}")}},
        {QStringLiteral("notif_ago_d"), {QStringLiteral("{n}")}},
        {QStringLiteral("syncscreen_waiting_line"), {QStringLiteral("{n}")}},
        {QStringLiteral("iot_breach_badge"), {QStringLiteral("{s}")}},
        {QStringLiteral("iot_module"), {QStringLiteral("{n}")}},
        {QStringLiteral("iot_cow_number"), {QStringLiteral("{n}")}},
        {QStringLiteral("cal_export_done"), {QStringLiteral("{s}")}},
        {QStringLiteral("cal_export_failed"), {QStringLiteral("{s}")}},
        {QStringLiteral("milk_confirm_large"), {QStringLiteral("{n}")}},
        {QStringLiteral("heatlive_collar"), {QStringLiteral("{n}")}},
        {QStringLiteral("heatlive_last_reading"), {QStringLiteral("{t}")}},
        {QStringLiteral("heatlive_hours"), {QStringLiteral("{h}")}},
    };
    const Dictionary &d = Dictionary::builtIn();
    for (const QString &language : Dictionary::languages()) {
        const TranslationTable &table = d.table(language);
        for (const QString &key : table.keys()) {
            // A key missing from the hash yields an empty expectation, so a stray placeholder in
            // any other text fails.
            QStringList want = expected.value(key);
            // Only for this one pair is the expectation emptied.
            if (language == QLatin1String("ar") && key == QLatin1String("iot_breach_badge"))
                want.clear();
            const QJsonValue value = table.value(key);
            const QString where = language + QLatin1Char(':') + key;
            // For plural forms, removeAll returns how many "{n}" entries it dropped. That equals
            // the form's placeholder count only when "{n}" is its sole placeholder. "{n} vaches"
            // gives 1 and 1, a form with no placeholder gives 0 and 0, and "{s} vaches" gives 0
            // against 1 and fails.
            if (value.isObject()) {
                for (const QJsonValue &form : value.toObject())
                    QVERIFY2(placeholdersIn(form).removeAll(QStringLiteral("{n}")) ==
                                 placeholdersIn(form).size(),
                             qPrintable(where));
                // Listed plural keys must also match their expectation, checked through the
                // "other" form.
                if (!want.isEmpty())
                    QVERIFY2(placeholdersIn(value) == want, qPrintable(where));
                // Skipping the plain check matters: for an unlisted plural key, placeholdersIn
                // would return the "{n}" of its "other" form against an empty expectation and
                // fail.
                continue;
            }
            QVERIFY2(placeholdersIn(value) == want, qPrintable(where));
        }
    }
}

void TestDictionary::lookupFallbacks_data()
{
    // Small hand-made tables isolate each fallback. The expected value is a QJsonValue so the same
    // column holds both texts and lists.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("expected");
    QTest::addColumn<QString>("warning");
    // The same two items the French table in lookupFallbacks stores under "days_short".
    const QJsonValue frenchDays = QJsonArray{QStringLiteral("Lun"), QStringLiteral("Mar")};
    QTest::newRow("own text") << "en"
                              << "greeting" << QJsonValue(QStringLiteral("Hello")) << QString();
    QTest::newRow("missing in English, French text") << "en"
                                                     << "farewell" << QJsonValue(QStringLiteral("Au revoir"))
                                                     << "Missing translation key: farewell for language: en";
    QTest::newRow("missing list, French list")
        << "en"
        << "days_short" << frenchDays << "Missing translation key: days_short for language: en";
    // A key found in no table comes back as the key itself, and the lookup warns.
    QTest::newRow("in no table, the key itself")
        << "ar"
        << "save" << QJsonValue(QStringLiteral("save")) << "Missing translation key: save for language: ar";
    // An unknown code is served from French without a warning. When the key is missing everywhere,
    // the warning still names the code as given ("de"), while an empty code is reported as "fr".
    QTest::newRow("unknown language reads French quietly")
        << "de"
        << "farewell" << QJsonValue(QStringLiteral("Au revoir")) << QString();
    QTest::newRow("unknown language, key in no table")
        << "de"
        << "save" << QJsonValue(QStringLiteral("save")) << "Missing translation key: save for language: de";
    QTest::newRow("no language set is French")
        << ""
        << "greeting" << QJsonValue(QStringLiteral("Bonjour")) << QString();
    QTest::newRow("no language set, key in no table")
        << ""
        << "save" << QJsonValue(QStringLiteral("save")) << "Missing translation key: save for language: fr";
    QTest::newRow("French list") << "fr"
                                 << "days_short" << frenchDays << QString();
}

void TestDictionary::lookupFallbacks()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QJsonValue, expected);
    QFETCH(QString, warning);
    // The Dictionary is built from a code-to-table map. English lacks "farewell" and "days_short",
    // and Arabic lacks "days_short", which exercises the fallback to French.
    const Dictionary d({
        {QStringLiteral("fr"), TranslationTable::fromJson(R"({"greeting": "Bonjour", "farewell": "Au revoir",
                                                              "days_short": ["Lun", "Mar"]})")},
        {QStringLiteral("en"), TranslationTable::fromJson(R"({"greeting": "Hello"})")},
        {QStringLiteral("ar"),
         TranslationTable::fromJson(R"({"greeting": "مرحبا", "farewell": "مع السلامة"})")},
    });
    // ignoreMessage must be registered before the call that warns. Each registration exempts one
    // matching warning from the guard, and QtTest fails the test if the announced warning never
    // arrives.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QCOMPARE(d.lookup(key, language), expected);
}

void TestDictionary::builtInLookup()
{
    const Dictionary &d = Dictionary::builtIn();
    // "save" is not a built-in key, so even French falls through to the key itself and warns.
    QTest::ignoreMessage(QtWarningMsg, "Missing translation key: save for language: fr");
    QCOMPARE(d.text(QStringLiteral("save"), QStringLiteral("fr")), QStringLiteral("save"));
    // The screen replaces the placeholder itself.
    QCOMPARE(d.text(QStringLiteral("notif_ago_min"), QStringLiteral("en")), QStringLiteral("{n} min ago"));
    QCOMPARE(d.text(QStringLiteral("nav_settings"), QStringLiteral("ar")), QStringLiteral("الإعدادات"));
    // lookup returns the raw JSON, an array for the month list.
    QCOMPARE(d.lookup(QStringLiteral("months"), QStringLiteral("fr")).toArray().at(0).toString(),
             QStringLiteral("Janvier"));
}

void TestDictionary::pluralCategory_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("category");
    // Counts and their expected Arabic categories are parallel lists matched by index. For
    // example, 11 and 26 give "many", 3 to 10 give "few", and 100 gives "other".
    const QList<qint64> counts{0, 1, 2, 3, 7, 10, 11, 26, 100};
    const QStringList arabic{QStringLiteral("zero"), QStringLiteral("one"),  QStringLiteral("two"),
                             QStringLiteral("few"),  QStringLiteral("few"),  QStringLiteral("few"),
                             QStringLiteral("many"), QStringLiteral("many"), QStringLiteral("other")};
    const QString one = QStringLiteral("one");
    const QString other = QStringLiteral("other");
    for (int i = 0; i < counts.size(); ++i) {
        const qint64 n = counts[i];
        // addRow formats the row name, giving names such as "ar 7" or "fr 0".
        QTest::addRow("ar %lld", n) << "ar" << n << arabic[i];
        // French treats 0 and 1 as "one"; English treats only 1 as "one", so 0 is "other" there.
        QTest::addRow("fr %lld", n) << "fr" << n << (n <= 1 ? one : other);
        QTest::addRow("en %lld", n) << "en" << n << (n == 1 ? one : other);
    }
    // Arabic looks at the last two digits past a hundred.
    QTest::newRow("ar 103") << "ar" << qint64(103) << "few";
    QTest::newRow("ar 111") << "ar" << qint64(111) << "many";
    // 102 ends in 02 yet is "other": the "two" category is reached only by 2 itself.
    QTest::newRow("ar 102") << "ar" << qint64(102) << "other";
    // With 0, French gives "one" while English would give "other", so this row shows an unknown
    // code follows the French rule.
    QTest::newRow("unknown code follows French") << "de" << qint64(0) << "one";
}

void TestDictionary::pluralCategory()
{
    QFETCH(QString, language);
    QFETCH(qint64, n);
    QFETCH(QString, category);
    QCOMPARE(Dictionary::pluralCategory(language, n), category);
}

void TestDictionary::pluralForms_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    // The column named text is what plural() returns for the count; the column named general is
    // what text() returns for the same key without a count.
    QTest::addColumn<QString>("general");
    // Under the French rule 0 is "one", so the singular form is chosen.
    QTest::newRow("French one for zero") << "fr"
                                         << "cows" << qint64(0) << "{n} vache"
                                         << "{n} vaches";
    QTest::newRow("French other") << "fr"
                                  << "cows" << qint64(2) << "{n} vaches"
                                  << "{n} vaches";
    QTest::newRow("English other for zero") << "en"
                                            << "cows" << qint64(0) << "{n} cows"
                                            << "{n} cows";
    QTest::newRow("English one") << "en"
                                 << "cows" << qint64(1) << "{n} cow"
                                 << "{n} cows";
    // Arabic 2 falls in the "two" category, which this table supplies.
    QTest::newRow("Arabic two") << "ar"
                                << "cows" << qint64(2) << "بقرتان"
                                << "{n} بقرة";
    // 5 is "few" in Arabic; with no "few" form the "other" form is used.
    QTest::newRow("Arabic few missing, other") << "ar"
                                               << "cows" << qint64(5) << "{n} بقرة"
                                               << "{n} بقرة";
    // A plain text is returned whatever the count.
    QTest::newRow("plain text for any count") << "en"
                                              << "title" << qint64(5) << "Herd"
                                              << "Herd";
    // "farms" is missing from the Arabic table, so its French forms are used and chosen by the
    // French rule. 0 gives "one", where the Arabic rule would give "zero".
    QTest::newRow("French forms, French rule") << "ar"
                                               << "farms" << qint64(0) << "{n} élevage"
                                               << "{n} élevages";
}

void TestDictionary::pluralForms()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QFETCH(QString, general);
    const Dictionary d({
        {QStringLiteral("fr"),
         TranslationTable::fromJson(R"({"cows": {"one": "{n} vache", "other": "{n} vaches"},
                                                              "title": "Troupeau",
                                                              "farms": {"one": "{n} élevage", "other": "{n} élevages"}})")},
        {QStringLiteral("en"),
         TranslationTable::fromJson(R"({"cows": {"one": "{n} cow", "other": "{n} cows"}, "title": "Herd"})")},
        {QStringLiteral("ar"),
         TranslationTable::fromJson(R"({"cows": {"two": "بقرتان", "other": "{n} بقرة"}, "title": "قطيع"})")},
    });
    // Both plural() and text() look up the missing key, so each call warns once and needs its own
    // exemption.
    if (key == QLatin1String("farms")) // twice: plural() and text()
        for (int i = 0; i < 2; ++i)
            QTest::ignoreMessage(QtWarningMsg, "Missing translation key: farms for language: ar");
    // The chosen form still holds "{n}": plural() selects a form and does not substitute the
    // count.
    QCOMPARE(d.plural(key, n, language), text);
    // Read without a count, a counted text shows its general form.
    QCOMPARE(d.text(key, language), general);
}

void TestDictionary::unknownLanguageReadsFrench()
{
    const Dictionary &d = Dictionary::builtIn();
    const TranslationTable &french = d.table(QStringLiteral("fr"));
    // Neither an upper-case code nor a region-tagged code is normalised. Both are treated as
    // unknown and served from French.
    for (const QString &code : {QStringLiteral("de"), QStringLiteral("FR"), QStringLiteral("ar-DZ")}) {
        // Comparing addresses shows the very French table object is returned for these codes.
        QCOMPARE(&d.table(code), &french);
        for (const QString &key : french.keys())
            QVERIFY2(d.lookup(key, code) == french.value(key), qPrintable(code + QLatin1Char(':') + key));
    }
}

void TestDictionary::direction_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("direction");
    QTest::newRow("Arabic") << "ar"
                            << "rtl";
    QTest::newRow("French") << "fr"
                            << "ltr";
    QTest::newRow("English") << "en"
                             << "ltr";
    QTest::newRow("none set") << ""
                              << "ltr";
    QTest::newRow("unknown") << "de"
                             << "ltr";
}

void TestDictionary::direction()
{
    QFETCH(QString, language);
    QFETCH(QString, direction);
    // effectiveLanguage first maps an empty or unknown code to a known one. Only Arabic is
    // expected to read right to left.
    QCOMPARE(Dictionary::direction(Dictionary::effectiveLanguage(language)), direction);
}

void TestDictionary::tablesKeepFileOrder()
{
    // Members out of alphabetical order, a name with an escape, and a list whose texts hold the
    // characters the order scanner watches for.
    const TranslationTable table = TranslationTable::fromJson(
        R"({ "zeta": "z", "al\"pha": "a, {b}", "mid": ["x, y", "[z]"], "beta": "}" })");
    QCOMPARE(table.keys(), (QStringList{QStringLiteral("zeta"), QStringLiteral("al\"pha"),
                                        QStringLiteral("mid"), QStringLiteral("beta")}));
    // A closing brace inside a text stays text and does not end the table early.
    QCOMPARE(table.value(QStringLiteral("beta")).toString(), QStringLiteral("}"));
    // Writing the table out and parsing it again must yield the same key order.
    QCOMPARE(TranslationTable::fromJson(table.toJson()).keys(), table.keys());
}

void TestDictionary::malformedTables_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    // A repeated name is rejected outright, with the key named in the message, rather than one
    // value silently replacing the other.
    QTest::newRow("duplicate key") << QByteArray(R"({"a": "x", "b": "y", "a": "z"})")
                                   << "dictionary: duplicate key a";
    QTest::newRow("empty text") << QByteArray(R"({"a": ""})")
                                << "dictionary: a must be a non-empty text, list of texts or plural forms";
    QTest::newRow("blank text") << QByteArray(R"({"a": "  "})")
                                << "dictionary: a must be a non-empty text, list of texts or plural forms";
    QTest::newRow("number") << QByteArray(R"({"a": 3})")
                            << "dictionary: a must be a non-empty text, list of texts or plural forms";
    QTest::newRow("empty list") << QByteArray(R"({"a": []})")
                                << "dictionary: a must be a non-empty text, list of texts or plural forms";
    QTest::newRow("list with a number")
        << QByteArray(R"({"a": ["x", 1]})")
        << "dictionary: a must be a non-empty text, list of texts or plural forms";
    // An object counts as plural forms only with an "other" entry; {"b": "c"} has none, so it is
    // rejected with the same message as the other bad values.
    QTest::newRow("nested object") << QByteArray(R"({"a": {"b": "c"}})")
                                   << "dictionary: a must be a non-empty text, list of texts or plural forms";
    QTest::newRow("plural forms without other")
        << QByteArray(R"({"a": {"one": "x", "few": "y"}})")
        << "dictionary: a must be a non-empty text, list of texts or plural forms";
    QTest::newRow("plural form empty")
        << QByteArray(R"({"a": {"one": "", "other": "y"}})")
        << "dictionary: a must be a non-empty text, list of texts or plural forms";
    // The top level must be an object; an array is refused before any key is examined.
    QTest::newRow("not an object") << QByteArray(R"(["a"])") << "dictionary: the table is not a JSON object";
}

void TestDictionary::malformedTables()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    // Success is a hestal::Error carrying exactly the expected message; a parse that returns
    // normally fails the row.
    try {
        TranslationTable::fromJson(json);
        QFAIL("accepted");
    } catch (const hestal::Error &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestDictionary::builtInFilesRoundTrip()
{
    // What `hestal-cli tr --dump` prints is the embedded file, byte for byte: nothing reordered.
    for (const QString &language : Dictionary::languages()) {
        // Each language's embedded file sits under kResourceDir as the code followed by ".json".
        QFile file(QLatin1String(Dictionary::kResourceDir) + QLatin1Char('/') + language +
                   QStringLiteral(".json"));
        // Failing to open the file stops this test before the comparison.
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The comparison is byte for byte, so toJson must reproduce the file's key order, spacing,
        // indentation and escapes exactly.
        QCOMPARE(Dictionary::builtIn().table(language).toJson(), file.readAll());
    }
}

// Builds a main without a GUI application object. The moc include is needed because a Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"

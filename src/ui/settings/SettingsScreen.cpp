/*
 * Builds the settings screen as a row of tab buttons over a stack of five pages: profile, server
 * address, language, data actions and about. Each page is built once by its own build method in
 * the constructor. A tab button selects the page at its own index, so the button list and the page
 * stack must keep the same order. The profile page is a set of named labels that refreshProfile
 * looks up by object name and fills from AppState. The server page keeps its state in member flags
 * (test state, saved, refused) that refreshTest turns into button and error texts, and two
 * single-shot timers reset those flags.
 */
#include "ui/settings/SettingsScreen.h"

#include "core/i18n/LanguageState.h"
#include "core/state/AppState.h"
#include "core/util/BuildConfig.h"
#include "ui/kit/Card.h"
#include "ui/kit/Label.h"
#include "ui/kit/ScrollPage.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TopBar.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UrlRules.h"
#include "ui/settings/BackupPanel.h"
#include "ui/shell/Backend.h"
#include "ui/shell/UiContext.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace hestal::ui {

// m_tr is parented to the screen, so it lives exactly as long as the screen does.
SettingsScreen::SettingsScreen(UiContext &ctx, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this))
{
    setObjectName(QStringLiteral("settingsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TopBar(*m_tr, QStringLiteral("settings"), "settings_title", {}, this));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 12, 24, 24);
    body->setSpacing(12);
    auto *tabRow = new QHBoxLayout;
    tabRow->setSpacing(2);
    // The order here must match the order of the addWidget calls below, because selectTab uses a
    // button's position in m_tabButtons as the page index.
    const std::pair<const char *, const char *> tabs[] = {{"profile", "profile_title"},
                                                          {"server", "settings_server_config"},
                                                          {"preferences", "settings_preferences"},
                                                          {"data", "settings_data_management"},
                                                          {"about", "settings_about"}};
    for (const auto &[id, key] : tabs) {
        auto *b = new QPushButton(this);
        const QString tab = QString::fromLatin1(id);
        b->setObjectName(QStringLiteral("settingsTab_") + tab);
        b->setProperty("tab", true);
        m_tr->text(b, key);
        // The tab id is captured by value, so each button keeps its own id after the loop ends.
        connect(b, &QPushButton::clicked, this, [this, tab] { selectTab(tab); });
        tabRow->addWidget(b);
        m_tabButtons.append({tab, b});
    }
    tabRow->addStretch(1);
    body->addLayout(tabRow);
    // Pages are added in the same order as the tabs: profile 0, server 1, preferences 2, data 3,
    // about 4.
    m_tabs = new QStackedWidget(this);
    m_tabs->setObjectName(QStringLiteral("settingsPages"));
    m_tabs->addWidget(buildProfile());
    m_tabs->addWidget(buildServer());
    m_tabs->addWidget(buildPreferences());
    m_tabs->addWidget(buildData());
    m_tabs->addWidget(buildAbout());
    body->addWidget(m_tabs, 1);
    layout->addLayout(body, 1);

    // Single-shot: the "saved" check mark shows for one savedFlashMs period after a save. The
    // timer is then restarted by the next save.
    m_savedTimer.setSingleShot(true);
    connect(&m_savedTimer, &QTimer::timeout, this, [this] {
        m_saved = false;
        refreshTest();
    });
    // When a shown test result expires, the button goes back to idle. A test started in the
    // meantime is already past this point, because each test sets m_testState itself.
    m_testTimer.setSingleShot(true);
    connect(&m_testTimer, &QTimer::timeout, this, [this] {
        m_testState = QStringLiteral("idle");
        refreshTest();
    });
    connect(&ctx.state, &AppState::userChanged, this, &SettingsScreen::refreshProfile);
    connect(&ctx.state, &AppState::languageChanged, this, &SettingsScreen::refreshLanguageButtons);
    // Rebuilds the texts that are composed in code rather than bound per widget through
    // m_tr->text.
    m_tr->bind(this, [this] {
        refreshProfile();
        refreshTest();
    });
    // Called last, once every page is in the stack, so setCurrentIndex has a page to show.
    selectTab(QStringLiteral("profile"));
}

// Marks exactly one tab button as active and shows the page at that button's index. An unknown id
// leaves every button inactive and keeps the current page.
void SettingsScreen::selectTab(const QString &tab)
{
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        const bool active = m_tabButtons[i].first == tab;
        m_tabButtons[i].second->setProperty("active", active);
        // A dynamic property change does not restyle the widget by itself. Repolishing makes the
        // stylesheet's active selector take effect.
        Theme::repolish(m_tabButtons[i].second);
        if (active)
            m_tabs->setCurrentIndex(i);
    }
}

// Drops the first word and joins the rest with single spaces. For example, "Ali  Ben Salah" gives
// "Ben Salah". A single word or an empty name has no last name and gives a dash.
QString SettingsScreen::lastNameOf(const QString &userName)
{
    QStringList words = userName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return QStringLiteral("—");
    words.removeFirst();
    return words.join(QLatin1Char(' '));
}

// Gives the first word, or an empty string when the name has no words, because value(0) falls back
// to a default-constructed QString.
QString SettingsScreen::firstNameOf(const QString &userName)
{
    return userName.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
}

QWidget *SettingsScreen::buildProfile()
{
    auto *c = new Card(QStringLiteral("profileCard"), this);
    // Kept so that refreshProfile can find the named labels inside this card. It stays null until
    // this method runs.
    m_profile = c;
    auto *v = c->body();
    v->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(16);
    // The labels are created empty here. Their texts come only from refreshProfile, found by these
    // object names.
    auto *count = makeLabel(c, QStringLiteral("profileAnimals"));
    count->setFixedSize(64, 64);
    count->setAlignment(Qt::AlignCenter);
    head->addWidget(count);
    auto *who = new QVBoxLayout;
    who->addWidget(makeLabel(c, QStringLiteral("profileName"), QStringLiteral("heading")));
    auto *tags = new QHBoxLayout;
    auto *status = makeLabel(c, QStringLiteral("profileStatus"), QStringLiteral("tag"));
    status->setProperty("state", QStringLiteral("success"));
    tags->addWidget(status);
    tags->addWidget(makeLabel(c, QStringLiteral("profileRole"), QStringLiteral("tag")));
    tags->addStretch(1);
    who->addLayout(tags);
    head->addLayout(who, 1);
    v->addLayout(head);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(4);
    // Each pair holds a translation key for the caption and the object name of the value label.
    // The caption's name is the value's name plus "Label".
    const std::pair<const char *, const char *> fields[] = {{"profile_lastname", "profileLastName"},
                                                            {"profile_firstname", "profileFirstName"},
                                                            {"profile_phone", "profilePhone"},
                                                            {"profile_email", "profileEmail"}};
    int i = 0;
    for (const auto &[key, name] : fields) {
        auto *caption =
            makeLabel(c, QString::fromLatin1(name) + QStringLiteral("Label"), QStringLiteral("muted"));
        m_tr->text(caption, key);
        // Two fields per row, each made of a caption row over a value row. For example, i=0 goes
        // to rows 0–1 in column 0, i=1 to rows 0–1 in column 1, and i=2 to rows 2–3 in column 0.
        grid->addWidget(caption, (i / 2) * 2, i % 2);
        grid->addWidget(makeLabel(c, QString::fromLatin1(name)), (i / 2) * 2 + 1, i % 2);
        ++i;
    }
    v->addLayout(grid);
    v->addStretch(1);
    return c;
}

// Fills every profile label from the current AppState. Empty values show the translated "not
// provided" text, except the name heading, which shows a fixed literal.
void SettingsScreen::refreshProfile()
{
    // Returns early until buildProfile has created the card, because the connected signals can
    // fire before that.
    if (!m_profile)
        return;
    const AppState &s = m_ctx.state;
    // A label that is not found is skipped without error.
    auto set = [this](const char *name, const QString &text) {
        if (auto *l = m_profile->findChild<QLabel *>(QString::fromLatin1(name)))
            l->setText(text);
    };
    const QString notProvided = (*m_tr)("profile_not_provided");
    const QString name = s.userName();
    set("profileAnimals", QString::number(qint64(s.animalsCount())));
    set("profileName", name.isEmpty() ? QStringLiteral("0550000000") : name);
    // A status counts as active when the server sent none or sent "granted". Any other value is
    // shown as it came.
    const bool active = s.status().isEmpty() || s.status() == QLatin1String("granted");
    set("profileStatus", active ? (*m_tr)("profile_active_account") : s.status());
    // Only an active account reads in green; any other status is a warning.
    if (auto *status = m_profile->findChild<QLabel *>(QStringLiteral("profileStatus"));
        status && status->property("state").toString() != QLatin1String(active ? "success" : "pending")) {
        status->setProperty("state", QLatin1String(active ? "success" : "pending"));
        Theme::repolish(status);
    }
    // The role the server calls "Eleveur" reads in its English form, as in the English profile title.
    set("profileRole", s.role() == QLatin1String("Eleveur") ? QStringLiteral("Breeder") : s.role());
    set("profileLastName", name.trimmed().isEmpty() ? notProvided : lastNameOf(name));
    set("profileFirstName", name.trimmed().isEmpty() ? notProvided : firstNameOf(name));
    set("profilePhone", s.phoneNumber().isEmpty() ? notProvided : s.phoneNumber());
    set("profileEmail", s.email().isEmpty() ? notProvided : s.email());
}

// The address field starts from the saved API address, with the default address as placeholder.
// Save and Test both read the field text as it stands, not the saved value.
QWidget *SettingsScreen::buildServer()
{
    auto *c = new Card(QStringLiteral("serverCard"), this);
    auto *v = c->body();
    v->setSpacing(10);
    auto *caption = makeLabel(c, QStringLiteral("settingsApiUrlLabel"), QStringLiteral("muted"));
    m_tr->text(caption, "settings_api_url");
    v->addWidget(caption);
    m_apiUrl = new QLineEdit(m_ctx.state.apiUrl(), c);
    m_apiUrl->setObjectName(QStringLiteral("settingsApiUrl"));
    m_apiUrl->setPlaceholderText(m_ctx.defaultApiUrl);
    // Forced left-to-right so that a URL stays readable in the Arabic layout.
    m_apiUrl->setLayoutDirection(Qt::LeftToRight);
    v->addWidget(m_apiUrl);
    auto *row = new QHBoxLayout;
    m_test = new QPushButton(c);
    m_test->setObjectName(QStringLiteral("settingsTestConnection"));
    m_save = new QPushButton(c);
    m_save->setObjectName(QStringLiteral("settingsSave"));
    m_save->setProperty("primary", true);
    row->addWidget(m_test);
    row->addWidget(m_save);
    row->addStretch(1);
    v->addLayout(row);
    m_error = makeLabel(c, QStringLiteral("settingsError"), QStringLiteral("error"));
    m_error->setWordWrap(true);
    v->addWidget(m_error);
    v->addStretch(1);
    connect(m_save, &QPushButton::clicked, this, &SettingsScreen::save);
    connect(m_test, &QPushButton::clicked, this, &SettingsScreen::testConnection);
    return c;
}

// Derives the Test button text from m_testState (testing, ok, fail or otherwise idle), the Save
// text from m_saved, and the error line from m_refused.
void SettingsScreen::refreshTest()
{
    // m_test, m_save and m_error are all created together in buildServer, so a non-null m_test
    // means all three exist.
    if (!m_test)
        return;
    if (m_testState == QLatin1String("testing"))
        m_test->setText((*m_tr)("status_testing"));
    else if (m_testState == QLatin1String("ok"))
        m_test->setText(QStringLiteral("✓ ") + (*m_tr)("status_connected"));
    else if (m_testState == QLatin1String("fail"))
        m_test->setText(QStringLiteral("✗ ") + (*m_tr)("status_error"));
    else
        m_test->setText((*m_tr)("action_test_connection"));
    // Disabling the button while a test runs keeps a second click from starting an overlapping
    // test through the button.
    m_test->setEnabled(m_testState != QLatin1String("testing"));
    m_save->setText(m_saved ? QString(QStringLiteral("✓ ") + (*m_tr)("status_saved"))
                            : (*m_tr)("action_save"));
    m_error->setText(m_refused ? (*m_tr)("auth_https_required") : QString());
}

// Normalises the field text, trimming it and passing it through url::stripOneSlash, before
// checking it.
void SettingsScreen::save()
{
    const QString url = url::stripOneSlash(m_apiUrl->text().trimmed());
    // An empty address is not refused, so it is stored as empty. A non-empty address that
    // url::isAcceptable rejects sets m_refused and is not stored.
    m_refused = !url.isEmpty() && !url::isAcceptable(url);
    if (m_refused) {
        // The previous address stays in force.
        refreshTest();
        return;
    }
    m_ctx.state.setApiUrl(url);
    m_saved = true;
    // Restarting the timer on each save extends the check mark, measured from the latest save.
    m_savedTimer.start(m_ctx.timings.savedFlashMs);
    refreshTest();
}

// Puts the button into "testing", then waits for whichever comes first: the backend's health
// result or a fallback failure timer.
void SettingsScreen::testConnection()
{
    m_testState = QStringLiteral("testing");
    refreshTest();
    // Each test gets a new generation number. A result from an older test is ignored. For example,
    // after clicks 1 and 2, a late answer for generation 1 no longer equals m_testGeneration,
    // which is 2.
    const quint64 generation = ++m_testGeneration;
    // The guarded pointer lets the callbacks detect that the screen has been destroyed before they
    // run.
    QPointer<SettingsScreen> self(this);
    auto done = [self, generation](bool ok) {
        // Besides the generation check, the state check makes only the first of the two reporters
        // count. Once the result or the timer has set ok or fail, the other one returns here.
        if (!self || generation != self->m_testGeneration || self->m_testState != QLatin1String("testing"))
            return;
        self->m_testState = ok ? QStringLiteral("ok") : QStringLiteral("fail");
        self->refreshTest();
        // The result stays on the button for testResultMs, after which m_testTimer resets it to
        // idle.
        self->m_testTimer.start(self->m_ctx.timings.testResultMs);
    };
    // The request gives up after the time-out; the screen does not wait longer than that either.
    QTimer::singleShot(m_ctx.timings.healthTimeoutMs + 250, this, [done] { done(false); });
    // With no backend the test fails at once. The fallback timer then finds the state is no longer
    // testing and does nothing.
    if (!m_ctx.backend) {
        done(false);
        return;
    }
    m_ctx.backend->checkHealth(m_apiUrl->text().trimmed(), m_ctx.timings.healthTimeoutMs, done);
}

// Builds one button per supported language. A click stores the language code in AppState. The
// highlight follows AppState's languageChanged signal through refreshLanguageButtons.
QWidget *SettingsScreen::buildPreferences()
{
    auto *c = new Card(QStringLiteral("preferencesCard"), this);
    auto *v = c->body();
    v->setSpacing(10);
    auto *caption = makeLabel(c, QStringLiteral("settingsLanguageLabel"), QStringLiteral("heading"));
    m_tr->text(caption, "settings_language");
    v->addWidget(caption);
    auto *row = new QHBoxLayout;
    const std::pair<const char *, QString> languages[] = {{"fr", QStringLiteral("Français")},
                                                          {"ar", QStringLiteral("العربية")},
                                                          {"en", QStringLiteral("English")}};
    for (const auto &[code, name] : languages) {
        auto *b = new QPushButton(name, c);
        const QString lang = QString::fromLatin1(code);
        b->setObjectName(QStringLiteral("settingsLanguage_") + lang);
        connect(b, &QPushButton::clicked, this, [this, lang] { m_ctx.state.setLanguage(lang); });
        row->addWidget(b);
        m_languageButtons.append({lang, b});
    }
    row->addStretch(1);
    v->addLayout(row);
    v->addStretch(1);
    // Sets the initial highlight once all buttons exist, because no language change will arrive to
    // set it.
    refreshLanguageButtons();
    return c;
}

// Marks as primary only the button whose code equals the current language of m_ctx.lang.
void SettingsScreen::refreshLanguageButtons()
{
    for (const auto &[lang, button] : m_languageButtons) {
        button->setProperty("primary", lang == m_ctx.lang.language());
        Theme::repolish(button);
    }
}

QWidget *SettingsScreen::buildData()
{
    // The backups list makes the tab taller than a small window: it scrolls.
    auto *holder = new QWidget(this);
    // The page returned is this holder, not the card. The card sits inside the scroll page's body
    // so that it scrolls.
    auto *outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollPage page = addScrollPage(outer, holder);
    page.column->setContentsMargins(0, 0, 0, 0);
    auto *c = new Card(QStringLiteral("dataCard"), page.body);
    page.column->addWidget(c);
    auto *v = c->body();
    v->setSpacing(14);
    auto *desc = makeLabel(c, QStringLiteral("settingsDataDesc"), QStringLiteral("muted"));
    m_tr->text(desc, "settings_data_desc");
    v->addWidget(desc);
    // Captures c and v by reference. It is called only within this method, while both are alive.
    // It returns the new button so the caller can connect it.
    auto addRow = [&](const char *titleKey, const char *descKey, const char *buttonKey, const QString &name) {
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        auto *t = makeLabel(c, QString(), QStringLiteral("heading"));
        m_tr->text(t, titleKey);
        auto *d = makeLabel(c, QString(), QStringLiteral("muted"));
        d->setWordWrap(true);
        m_tr->text(d, descKey);
        texts->addWidget(t);
        texts->addWidget(d);
        row->addLayout(texts, 1);
        auto *b = new QPushButton(c);
        b->setObjectName(name);
        m_tr->text(b, buttonKey);
        row->addWidget(b);
        v->addLayout(row);
        return b;
    };
    QPushButton *sync = addRow("settings_force_sync", "settings_force_sync_desc",
                               "settingsscreen_sync_button", QStringLiteral("settingsForceSync"));
    QPushButton *pull = addRow("settings_force_pull", "settings_force_pull_desc",
                               "settingsscreen_pull_button", QStringLiteral("settingsForcePull"));
    // The backup list takes the remaining height of the card.
    auto *backups = new BackupPanel(m_ctx, *m_tr, c);
    v->addWidget(backups, 1);
    // The screens start again on the restored database.
    connect(backups, &BackupPanel::restored, this,
            [this] { Q_EMIT navigateRequested(QStringLiteral("/dashboard")); });
    // Does nothing when no backend is attached.
    connect(sync, &QPushButton::clicked, this, [this] {
        if (m_ctx.backend)
            m_ctx.backend->syncNow();
    });
    connect(pull, &QPushButton::clicked, this, &SettingsScreen::pull);
    return holder;
}

// Pulls from the address currently typed in the server field, using the stored token, and reports
// the outcome in a message box.
void SettingsScreen::pull()
{
    // Without a token or a backend the click does nothing, and no message is shown.
    if (m_ctx.state.token().isEmpty() || !m_ctx.backend)
        return;
    QPointer<SettingsScreen> self(this);
    m_ctx.backend->pull(
        m_apiUrl->text().trimmed(), m_ctx.state.token(), {}, [self](const Result<QList<Error>> &outcome) {
            // The screen may have been destroyed while the pull was running. In that case there is
            // no parent for the box.
            if (!self)
                return;
            // A run that listed failures (an address that cannot be reached fails every pull)
            // did not refresh anything: it reads as an error with what went wrong.
            const QStringList reasons = runFailureTexts(outcome);
            auto *box = new QMessageBox(self);
            box->setObjectName(QStringLiteral("settingsPullResult"));
            // With WA_DeleteOnClose and the non-blocking open(), the box removes itself when
            // dismissed, so each pull does not leave a dialog behind.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setText(reasons.isEmpty() ? QString((*self->m_tr)("status_success") + QStringLiteral(" !"))
                                           : QString((*self->m_tr)("status_error") + QStringLiteral(" : ") +
                                                     reasons.join(QLatin1Char('\n'))));
            box->open();
        });
}

// Lays out a two-column table of labels and values. A row with a valueKey is translated, and a row
// without one shows its fixedValue text.
QWidget *SettingsScreen::buildAbout()
{
    auto *c = new Card(QStringLiteral("aboutCard"), this);
    auto *grid = new QGridLayout;
    c->body()->addLayout(grid);
    grid->setHorizontalSpacing(32);
    grid->setVerticalSpacing(10);
    // The version and the framework read the same in every language.
    struct Row {
        const char *labelKey;
        const char *valueKey;
        const char *fixedValue;
    };
    const Row rows[] = {
        {"settingsscreen_about_app", "settingsscreen_about_app_value", nullptr},
        {"settingsscreen_about_version", nullptr, hestal::build::version},
        {"settingsscreen_about_framework", nullptr, "C++20 · Qt 6 Widgets · SQLite"},
        {"settingsscreen_about_database", "settingsscreen_about_database_value", nullptr},
        {"settingsscreen_about_sync", "settingsscreen_about_sync_value", nullptr},
    };
    int r = 0;
    for (const Row &row : rows) {
        // Labels are named by row index, from aboutLabel0 to aboutLabel4 and from aboutValue0 to
        // aboutValue4.
        auto *n = makeLabel(c, QStringLiteral("aboutLabel%1").arg(r), QStringLiteral("muted"));
        m_tr->text(n, row.labelKey);
        auto *val = makeLabel(c, QStringLiteral("aboutValue%1").arg(r));
        if (row.valueKey)
            m_tr->text(val, row.valueKey);
        else
            val->setText(QString::fromUtf8(row.fixedValue));
        grid->addWidget(n, r, 0);
        grid->addWidget(val, r, 1);
        ++r;
    }
    // The value column takes the spare width, and an empty stretch row after the last row, at
    // index 5, keeps the rows at the top.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(r, 1);
    return c;
}

} // namespace hestal::ui

/*
 * Runs the first-start flow: a sign-in form, then a download page, held as pages 0 and 1 of one
 * stacked widget. submit checks the address, calls the backend's signIn, and on success keeps the
 * token and base address and switches to the download page. startDownload then pulls all data,
 * showing which entity type is arriving and how many records it has. It navigates to the dashboard
 * on success, and offers retry or offline on failure. Texts that mix theme colours or icons are
 * rebuilt when the theme or language changes, and callbacks hold a guarded pointer in case the
 * screen is gone.
 */
#include "ui/setup/SetupScreen.h"

#include "core/state/AppState.h"
#include "ui/kit/ButtonSpinner.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UrlRules.h"
#include "ui/shell/Backend.h"
#include "ui/shell/UiContext.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// The first download names what it is pulling; an unknown type shows its own name.
QString entityLabel(const QString &entityType, const Tr &tr)
{
    // Built once, on the first call. A known type maps to the key "setupscreen_pull_" plus its
    // name, so "animal" reads "setupscreen_pull_animal". An unknown type, such as "foo", is shown
    // as "foo".
    static const QStringList known = {QStringLiteral("elevage"),         QStringLiteral("animal"),
                                      QStringLiteral("cycle"),           QStringLiteral("insemination"),
                                      QStringLiteral("milk_production"), QStringLiteral("sante")};
    return known.contains(entityType) ? tr(QString(QStringLiteral("setupscreen_pull_") + entityType))
                                      : entityType;
}

// Creates a muted caption whose text is bound to the key through tr.
QLabel *fieldLabel(Tr &tr, const char *key, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setProperty("role", QStringLiteral("muted"));
    tr.text(l, key);
    return l;
}
} // namespace

SetupScreen::SetupScreen(UiContext &ctx, QWidget *parent)
    : Screen(parent), m_ctx(ctx), m_tr(new Tr(ctx.lang, this))
{
    setObjectName(QStringLiteral("setupScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 16);
    // The theme switch sits in the top corner: right, or left in a right-to-left window.
    m_themeSwitch = new QToolButton(this);
    m_themeSwitch->setObjectName(QStringLiteral("setupThemeSwitch"));
    m_themeSwitch->setIconSize(QSize(20, 20));
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(m_themeSwitch);
    outer->addLayout(top);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("setupStack"));
    // The form must be page 0 and the download page page 1, because submit switches with
    // setCurrentIndex(1).
    m_stack->addWidget(buildForm());
    m_stack->addWidget(buildPulling());
    outer->addStretch(1);
    outer->addWidget(m_stack, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    // Any theme other than "dark" switches to dark, and "dark" switches to light.
    connect(m_themeSwitch, &QToolButton::clicked, this, [this] {
        m_ctx.state.setTheme(m_ctx.state.theme() == QLatin1String("dark") ? QStringLiteral("light")
                                                                          : QStringLiteral("dark"));
    });
    connect(&ctx.state, &AppState::themeChanged, this, &SetupScreen::refreshThemeSwitch);
    m_tr->bind(this, [this] { refreshThemeSwitch(); });
    // Deferred to the event loop so that focus is set once the screen is shown. Using m_phone as
    // context drops the call if the field is destroyed first.
    QTimer::singleShot(0, m_phone, [this] { m_phone->setFocus(); });
}

QWidget *SetupScreen::buildForm()
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("setupCard"));
    card->setProperty("card", true);
    card->setFixedWidth(420);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(32, 24, 32, 24);
    v->setSpacing(8);

    auto *logo = new QLabel(card);
    logo->setPixmap(Icons::picture(QStringLiteral("logo"), QSize(52, 52)));
    logo->setAlignment(Qt::AlignCenter);
    v->addWidget(logo);
    auto *title = new QLabel(card);
    title->setObjectName(QStringLiteral("setupTitle"));
    title->setAlignment(Qt::AlignCenter);
    m_tr->text(title, "nav_dashboard", QStringLiteral("MEVRA "));
    v->addWidget(title);
    auto *subtitle = new QLabel(card);
    subtitle->setObjectName(QStringLiteral("setupSubtitle"));
    subtitle->setProperty("role", QStringLiteral("muted"));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    m_tr->text(subtitle, "auth_subtitle");
    v->addWidget(subtitle);
    v->addSpacing(8);

    const QString lastUrl = m_ctx.state.lastApiUrl();
    v->addWidget(fieldLabel(*m_tr, "auth_server_url", card));
    // Prefills the last address used, or the default when none is stored.
    m_url = new QLineEdit(lastUrl.isEmpty() ? m_ctx.defaultApiUrl : lastUrl, card);
    m_url->setObjectName(QStringLiteral("setupServerUrl"));
    m_url->setPlaceholderText(m_ctx.defaultApiUrl);
    m_url->setLayoutDirection(Qt::LeftToRight);
    v->addWidget(m_url);

    v->addWidget(fieldLabel(*m_tr, "auth_phone", card));
    m_phone = new QLineEdit(card);
    m_phone->setObjectName(QStringLiteral("setupPhone"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_tr->placeholder(m_phone, "auth_phone_placeholder");
    v->addWidget(m_phone);

    v->addWidget(fieldLabel(*m_tr, "auth_password", card));
    auto *pwRow = new QHBoxLayout;
    m_password = new QLineEdit(card);
    m_password->setObjectName(QStringLiteral("setupPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_tr->placeholder(m_password, "auth_password_placeholder");
    m_eye = new QToolButton(card);
    m_eye->setObjectName(QStringLiteral("setupPasswordEye"));
    connect(m_eye, &QToolButton::clicked, this, [this] {
        m_passwordShown = !m_passwordShown;
        refreshEye();
    });
    pwRow->addWidget(m_password, 1);
    pwRow->addWidget(m_eye);
    v->addLayout(pwRow);
    // Sets the initial echo mode, icon and tooltip now that m_eye exists.
    refreshEye();

    m_error = new QLabel(card);
    m_error->setObjectName(QStringLiteral("setupError"));
    m_error->setProperty("role", QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->hide();
    v->addWidget(m_error);

    m_submit = new QPushButton(card);
    m_submit->setObjectName(QStringLiteral("setupSubmit"));
    m_submit->setProperty("primary", true);
    m_submit->setDefault(true);
    // The text depends on m_submitting, so a language change during sign-in keeps showing the
    // connecting text.
    m_tr->bind(m_submit, [this] {
        m_submit->setText(m_submitting ? (*m_tr)("auth_connecting") : (*m_tr)("action_login"));
    });
    connect(m_submit, &QPushButton::clicked, this, &SetupScreen::submit);
    m_submitSpinner = new ButtonSpinner(m_submit);
    // Any edit re-checks whether the form can be sent. Return in any field submits, which is why
    // submit re-checks that the button is enabled.
    for (QLineEdit *e : {m_url, m_phone, m_password}) {
        connect(e, &QLineEdit::textChanged, this, &SetupScreen::updateSubmit);
        connect(e, &QLineEdit::returnPressed, this, &SetupScreen::submit);
    }
    v->addSpacing(4);
    v->addWidget(m_submit);

    auto *notice = new QLabel(card);
    notice->setObjectName(QStringLiteral("setupOfflineNotice"));
    notice->setProperty("role", QStringLiteral("muted"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    m_tr->text(notice, "auth_offline_notice");
    v->addWidget(notice);
    m_register = new QLabel(card);
    m_register->setObjectName(QStringLiteral("setupRegister"));
    m_register->setAlignment(Qt::AlignCenter);
    m_register->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_tr->bind(m_register, [this] { refreshRegister(); });
    connect(m_register, &QLabel::linkActivated, this,
            [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    v->addWidget(m_register);
    // Sets the initial enabled state from the prefilled address and the empty credentials.
    updateSubmit();
    return card;
}

// The download page starts with an indeterminate bar, using range 0–0, and the retry and offline
// buttons hidden. startDownload and its result decide what is shown.
QWidget *SetupScreen::buildPulling()
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("setupPullCard"));
    card->setProperty("card", true);
    card->setFixedWidth(420);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(12);
    m_spinner = new QProgressBar(card);
    m_spinner->setObjectName(QStringLiteral("setupSpinner"));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    v->addWidget(m_spinner);
    m_pullStatus = new QLabel(card);
    m_pullStatus->setObjectName(QStringLiteral("setupPullStatus"));
    m_pullStatus->setAlignment(Qt::AlignCenter);
    m_pullStatus->setWordWrap(true);
    v->addWidget(m_pullStatus);
    m_pullErrors = new QLabel(card);
    m_pullErrors->setObjectName(QStringLiteral("setupPullErrors"));
    m_pullErrors->setProperty("role", QStringLiteral("muted"));
    m_pullErrors->setWordWrap(true);
    // Plain text, so that error messages from the server are never read as markup.
    m_pullErrors->setTextFormat(Qt::PlainText);
    m_pullErrors->hide();
    v->addWidget(m_pullErrors);
    auto *row = new QHBoxLayout;
    m_retry = new QPushButton(card);
    m_retry->setObjectName(QStringLiteral("setupRetry"));
    m_tr->text(m_retry, "setupscreen_retry", QStringLiteral("↻ "));
    m_offline = new QPushButton(card);
    m_offline->setObjectName(QStringLiteral("setupContinueOffline"));
    m_tr->text(m_offline, "setupscreen_continue_offline");
    m_retry->setProperty("primary", true);
    row->addWidget(m_retry);
    row->addWidget(m_offline);
    v->addLayout(row);
    m_retry->hide();
    m_offline->hide();
    connect(m_retry, &QPushButton::clicked, this, &SetupScreen::startDownload);
    connect(m_offline, &QPushButton::clicked, this,
            [this] { Q_EMIT navigateRequested(QStringLiteral("/dashboard"), true); });
    return card;
}

// Looks up a known error reason first, then a network failure, then falls back to the error's own
// message. A known reason wins even if the error is also a network failure.
QString SetupScreen::messageFor(const Error &error, const Tr &tr)
{
    static const std::pair<const char *, const char *> table[] = {
        {"invalid_credentials", "error_invalid_credentials"},
        {"user_not_found", "error_user_not_found"},
        {"account_disabled", "error_account_disabled"},
        {"account_locked", "error_account_locked"},
        {"too_many_attempts", "error_too_many_attempts"},
        {"invalid_token", "error_invalid_token"},
        {"unauthorized", "error_unauthorized"},
    };
    for (const auto &[reason, key] : table)
        if (error.reason() == QLatin1String(reason))
            return tr(key);
    if (error.isNetworkFailure())
        return tr("error_server_unreachable");
    return error.message();
}

void SetupScreen::updateSubmit()
{
    // The form is sent only with a well-formed absolute address and both credentials.
    const QUrl u(m_url->text().trimmed(), QUrl::StrictMode);
    const bool valid = u.isValid() && !u.scheme().isEmpty() && !u.host().isEmpty() &&
                       !m_phone->text().isEmpty() && !m_password->text().isEmpty();
    // Also keeps the button disabled while a sign-in is in flight.
    m_submit->setEnabled(valid && !m_submitting);
}

void SetupScreen::showSessionExpired()
{
    setError((*m_tr)("setupscreen_session_expired"));
}

void SetupScreen::setError(const QString &message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
}

void SetupScreen::submit()
{
    // Return in a field calls submit directly, bypassing the button. This guard blocks a second
    // send and a form that updateSubmit judged incomplete.
    if (m_submitting || !m_submit->isEnabled())
        return;
    setError({});
    const QString url = url::stripOneSlash(m_url->text().trimmed());
    // A plain-HTTP address outside this machine is refused before anything is sent.
    if (!url::isAcceptable(url)) {
        setError((*m_tr)("auth_https_required"));
        return;
    }
    if (!m_ctx.backend) {
        // With no backend the form reports a network-kind error, so the message is chosen by
        // messageFor the same way as for a real network error.
        setError(messageFor(Error(ErrorKind::Network, QStringLiteral("no network here")), *m_tr));
        return;
    }
    // This flag, the spinner and updateSubmit lock the form until the callback runs.
    m_submitting = true;
    m_submit->setText((*m_tr)("auth_connecting"));
    m_submitSpinner->start();
    updateSubmit();
    QPointer<SetupScreen> self(this);
    m_ctx.backend->signIn(
        url, m_phone->text().trimmed(), m_password->text(), [self, url](const Result<void> &outcome) {
            // The screen may be gone by the time the answer arrives. In that case nothing is
            // touched.
            if (!self)
                return;
            self->m_submitting = false;
            self->m_submitSpinner->stop();
            self->m_submit->setText((*self->m_tr)("action_login"));
            self->updateSubmit();
            if (!outcome.ok()) {
                self->setError(messageFor(outcome.error(), *self->m_tr));
                return;
            }
            // The password is cleared only on success. After a failure it stays so the user can
            // correct and retry.
            self->m_password->clear();
            self->m_token = self->m_ctx.state.token();
            // Prefers the address AppState holds after sign-in, and falls back to the address this
            // form sent.
            self->m_baseUrl = self->m_ctx.state.apiUrl().isEmpty() ? url : self->m_ctx.state.apiUrl();
            self->m_mode = QStringLiteral("pulling");
            self->m_stack->setCurrentIndex(1);
            self->startDownload();
        });
}

// Resets the download page for a first run or a retry: the buttons and errors are hidden, the
// spinner is shown, and the error role is removed from the status so it loses its error styling.
void SetupScreen::startDownload()
{
    m_retry->hide();
    m_offline->hide();
    m_pullErrors->hide();
    m_spinner->show();
    m_pullStatus->setProperty("role", QVariant());
    Theme::repolish(m_pullStatus);
    const QString pulling = (*m_tr)("auth_pulling");
    // Names the first type before any progress arrives, so the status is never bare.
    m_pullStatus->setText(pulling + QStringLiteral(" — ") + entityLabel(QStringLiteral("elevage"), *m_tr) +
                          QStringLiteral("..."));
    // With no backend, the page stays on this initial status.
    if (!m_ctx.backend)
        return;
    QPointer<SetupScreen> self(this);
    m_ctx.backend->pull(
        m_baseUrl, m_token,
        [self, pulling](const QString &entityType, int records) {
            // Each progress report replaces the status, for example "… — <type label>... (42)".
            if (self)
                self->m_pullStatus->setText(pulling + QStringLiteral(" — ") +
                                            entityLabel(entityType, *self->m_tr) +
                                            QStringLiteral("... (%1)").arg(records));
        },
        [self](const Result<QList<Error>> &outcome) {
            if (!self)
                return;
            // A run that lists failures downloaded only part of the data: it fails like a run
            // that raised, and says which types did not come and why.
            const QStringList reasons = runFailureTexts(outcome);
            if (reasons.isEmpty()) {
                self->m_pullStatus->setText((*self->m_tr)("status_success") + QStringLiteral(" !"));
                // Leaves the success text on screen for downloadSuccessMs before going to the
                // dashboard. self is checked again because the screen can be destroyed during the
                // wait.
                QTimer::singleShot(self->m_ctx.timings.downloadSuccessMs, self, [self] {
                    if (self)
                        Q_EMIT self->navigateRequested(QStringLiteral("/dashboard"), true);
                });
                return;
            }
            // A failed run stops the spinner, shows the collected reasons one per line, and offers
            // a retry or continuing offline.
            self->m_spinner->hide();
            self->m_pullStatus->setText((*self->m_tr)("status_error") + QStringLiteral(" — ") +
                                        (*self->m_tr)("setupscreen_partial"));
            self->m_pullStatus->setProperty("role", QStringLiteral("error"));
            Theme::repolish(self->m_pullStatus);
            self->m_pullErrors->setText(reasons.join(QLatin1Char('\n')));
            self->m_pullErrors->show();
            self->m_retry->show();
            self->m_offline->show();
        });
}

// Escapes the translated link text so that it cannot break the HTML around it.
void SetupScreen::refreshRegister()
{
    // A rich text link takes its colour when the text is set: the theme's link ink is written
    // into it, and the text is set again when the theme changes.
    m_register->setText((*m_tr)("auth_no_account") +
                        QStringLiteral(" <a href=\"%1\" style=\"color: %2\">%3</a>")
                            .arg(QLatin1String(kRegisterUrl), Theme::current().accentInk.name(),
                                 (*m_tr)("auth_register").toHtmlEscaped()));
}

void SetupScreen::changeEvent(QEvent *event)
{
    // The theme sets the application's palette, then its stylesheet.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && m_register)
        refreshRegister();
    Screen::changeEvent(event);
}

void SetupScreen::refreshThemeSwitch()
{
    // Any theme other than "light" counts as dark. A dark theme shows the sun icon and offers
    // light.
    const bool dark = m_ctx.state.theme() != QLatin1String("light");
    m_themeSwitch->setToolTip((*m_tr)(dark ? "setupscreen_theme_light" : "setupscreen_theme_dark"));
    m_themeSwitch->setIcon(
        Icons::icon(dark ? QStringLiteral("sun") : QStringLiteral("moon"), Theme::current().muted, 20));
    // The eye icon is drawn in the theme's muted colour too, so it is redrawn with the switch.
    refreshEye();
}

void SetupScreen::refreshEye()
{
    // Returns until buildForm has created the eye button. m_password is created just before it.
    if (!m_eye)
        return;
    m_password->setEchoMode(m_passwordShown ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->setToolTip((*m_tr)(m_passwordShown ? "setupscreen_hide_password" : "setupscreen_show_password"));
    m_eye->setIcon(Icons::icon(m_passwordShown ? QStringLiteral("eye-off") : QStringLiteral("eye"),
                               Theme::current().muted, 18));
}

} // namespace hestal::ui

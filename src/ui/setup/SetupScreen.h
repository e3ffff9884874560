#pragma once
#include "core/util/Error.h"
#include "ui/kit/Screen.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace hestal::ui {

class ButtonSpinner;
class Tr;
struct UiContext;

// First-run setup: server address, phone and password, sign-in, then the first download.
class SetupScreen : public Screen {
    Q_OBJECT
public:
    static constexpr const char *kRegisterUrl = "https://korlet.mevra.dz/inscription";

    explicit SetupScreen(UiContext &ctx, QWidget *parent = nullptr);

    // The message the form shows for a failed sign-in: the server's reason code picks a
    // dictionary text, a server that cannot be reached has its own; anything else is shown
    // as its message.
    static QString messageFor(const Error &error, const Tr &tr);
    QString mode() const { return m_mode; }
    // Shown when the server refused the token of a signed-in session: the form says so.
    void showSessionExpired();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildForm();
    QWidget *buildPulling();
    void updateSubmit();
    void submit();
    void startDownload();
    void setError(const QString &message);
    void refreshThemeSwitch();
    void refreshEye();
    void refreshRegister();

    UiContext &m_ctx;
    Tr *m_tr;
    QString m_mode = QStringLiteral("login");
    bool m_submitting = false;
    bool m_passwordShown = false;
    QString m_token;
    QString m_baseUrl;
    QStackedWidget *m_stack = nullptr;
    QToolButton *m_themeSwitch = nullptr;
    QLineEdit *m_url = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_password = nullptr;
    QToolButton *m_eye = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_register = nullptr;
    QPushButton *m_submit = nullptr;
    ButtonSpinner *m_submitSpinner = nullptr; // turns on the button while the sign-in runs
    QProgressBar *m_spinner = nullptr;
    QLabel *m_pullStatus = nullptr;
    QLabel *m_pullErrors = nullptr; // what a failed download could not bring, one line each
    QPushButton *m_retry = nullptr;
    QPushButton *m_offline = nullptr;
};

} // namespace hestal::ui

#pragma once
#include "ui/kit/Screen.h"

#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace hestal::ui {

class Tr;
struct UiContext;

// Profile, server address and its test, language, data actions and the about table.
class SettingsScreen : public Screen {
    Q_OBJECT
public:
    explicit SettingsScreen(UiContext &ctx, QWidget *parent = nullptr);

    // "Nom" and "Prénom" from the user name: the words after the first, and the first.
    static QString lastNameOf(const QString &userName);
    static QString firstNameOf(const QString &userName);
    QString testState() const { return m_testState; }
    void selectTab(const QString &tab);

private:
    QWidget *buildProfile();
    QWidget *buildServer();
    QWidget *buildPreferences();
    QWidget *buildData();
    QWidget *buildAbout();
    void refreshProfile();
    void refreshTest();
    void refreshLanguageButtons();
    void save();
    void testConnection();
    void pull();

    UiContext &m_ctx;
    Tr *m_tr;
    QStackedWidget *m_tabs = nullptr;
    QList<QPair<QString, QPushButton *>> m_tabButtons;
    QList<QPair<QString, QPushButton *>> m_languageButtons;
    QLineEdit *m_apiUrl = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_error = nullptr;
    QString m_testState = QStringLiteral("idle");
    bool m_saved = false;
    bool m_refused = false; // the last address saved was refused
    QTimer m_savedTimer;
    QTimer m_testTimer;
    quint64 m_testGeneration = 0;
    QWidget *m_profile = nullptr;
};

} // namespace hestal::ui

#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

namespace hestal {
class LanguageState;
}

namespace hestal::ui {

// Keeps the texts of one screen in the current language: every binding is applied now and
// again at each language change, so a switch re-translates what is on screen at once.
class Tr : public QObject {
    Q_OBJECT
public:
    Tr(LanguageState &lang, QObject *parent);

    QString operator()(const QString &key) const;
    QString operator()(const char *key) const { return (*this)(QString::fromLatin1(key)); }
    LanguageState &language() const { return m_lang; }
    // A counted text: the key's form for n in the current language with {n} replaced by n
    // ("Il y a {n} min", "منذ {n} دقائق").
    QString count(qint64 n, const char *key) const;
    // The word after a count, chosen from a singular and a plural key by the language's rule
    // ("1 notification", "0 notification", "26 notifications"). A plain text follows the number;
    // plural forms place it themselves through {n} ("26 إشعارًا", "إشعاران").
    QString count(qint64 n, const char *oneKey, const char *otherKey) const;

    void text(QLabel *label, const char *key, const QString &prefix = {}, const QString &suffix = {});
    void text(QAbstractButton *button, const char *key, const QString &prefix = {},
              const QString &suffix = {});
    void toolTip(QWidget *widget, const char *key);
    void placeholder(QLineEdit *edit, const char *key);
    // Any other text that depends on the language; `owner` ends the binding when destroyed.
    void bind(QObject *owner, std::function<void()> apply);

Q_SIGNALS:
    void changed();

private:
    void applyAll();
    struct Binding {
        QPointer<QObject> owner;
        std::function<void()> apply;
    };
    LanguageState &m_lang;
    std::vector<Binding> m_bindings;
};

} // namespace hestal::ui

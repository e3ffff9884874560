/*
 * Keeps widget texts in step with the current language. Each text, toolTip or placeholder call
 * builds a setter lambda, runs it once through bind and stores it with a guarded pointer to its
 * widget; on languageChanged, applyAll reruns the live ones and emits changed. operator() and
 * count return one-off strings that do not update.
 */
#include "ui/kit/Tr.h"

#include "core/i18n/LanguageState.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace hestal::ui {

Tr::Tr(LanguageState &lang, QObject *parent) : QObject(parent), m_lang(lang)
{
    connect(&m_lang, &LanguageState::languageChanged, this, &Tr::applyAll);
}

QString Tr::operator()(const QString &key) const
{
    return m_lang.text(key);
}

QString Tr::count(qint64 n, const char *key) const
{
    // Takes the plural form for n and substitutes it, e.g. n = 3 with a form "{n} files" gives "3
    // files".
    return m_lang.plural(QString::fromLatin1(key), n).replace(QLatin1String("{n}"), QString::number(n));
}

QString Tr::count(qint64 n, const char *oneKey, const char *otherKey) const
{
    // The language's plural category chooses the key; a key with forms gets "{n}" substituted,
    // otherwise the number and a space are prefixed, e.g. "5 items".
    const bool one = Dictionary::pluralCategory(m_lang.language(), n) == QLatin1String("one");
    const QString key = QString::fromLatin1(one ? oneKey : otherKey);
    const QString form = m_lang.plural(key, n);
    if (m_lang.hasForms(key))
        return QString(form).replace(QLatin1String("{n}"), QString::number(n));
    return QString::number(n) + QLatin1Char(' ') + form;
}

void Tr::text(QLabel *label, const char *key, const QString &prefix, const QString &suffix)
{
    const QString k = QString::fromLatin1(key);
    // The label is captured as a raw pointer; applyAll calls this only while the owner's QPointer
    // is still non-null.
    bind(label, [this, label, k, prefix, suffix] { label->setText(prefix + m_lang.text(k) + suffix); });
}

void Tr::text(QAbstractButton *button, const char *key, const QString &prefix, const QString &suffix)
{
    const QString k = QString::fromLatin1(key);
    bind(button, [this, button, k, prefix, suffix] { button->setText(prefix + m_lang.text(k) + suffix); });
}

void Tr::toolTip(QWidget *widget, const char *key)
{
    const QString k = QString::fromLatin1(key);
    bind(widget, [this, widget, k] { widget->setToolTip(m_lang.text(k)); });
}

void Tr::placeholder(QLineEdit *edit, const char *key)
{
    const QString k = QString::fromLatin1(key);
    bind(edit, [this, edit, k] { edit->setPlaceholderText(m_lang.text(k)); });
}

void Tr::bind(QObject *owner, std::function<void()> apply)
{
    // Run at once so the widget shows its text before any language change.
    apply();
    m_bindings.push_back({QPointer<QObject>(owner), std::move(apply)});
}

void Tr::applyAll()
{
    // Bindings whose widget is gone are dropped on the way.
    std::erase_if(m_bindings, [](const Binding &b) { return b.owner.isNull(); });
    // Bindings added during the loop are not run this pass, but bind already applied them once.
    const auto bindings = m_bindings; // an apply may add bindings
    for (const Binding &b : bindings)
        if (b.owner)
            b.apply();
    Q_EMIT changed();
}

} // namespace hestal::ui

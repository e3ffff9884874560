#pragma once
#include <QComboBox>
#include <QList>
#include <QString>

namespace hestal::ui {

class Tr;

// The single-choice filter drop-down of the list screens. The first entry stands for "all": it
// has the empty value and shows the placeholder ("Tous" unless the caller gives another); the
// caller's choices follow in the order given. While a value other than "all" is chosen the
// control carries the property active="true", which the stylesheet draws in the accent colour.
//
// Object names: the caller names the control itself; the entries carry no names (they are rows
// of the combo box's model, read through value()/values()).
class FilterSelect : public QComboBox {
    Q_OBJECT
public:
    struct Option {
        QString value;
        QString label;
    };

    explicit FilterSelect(QWidget *parent = nullptr);

    // Plain texts, shown as given.
    void setPlaceholder(const QString &text);
    void setOptions(const QList<Option> &options);
    // Texts through the dictionary: `placeholderKey` and each option's label are keys, looked up
    // now and again at every language change. The chosen value is kept across the switch.
    void setTranslatedOptions(Tr &tr, const QString &placeholderKey, const QList<Option> &keyedOptions);

    // The chosen value; empty for "all".
    [[nodiscard]] QString value() const;
    // Chooses the entry with this value; a value not offered chooses "all".
    void setValue(const QString &value);
    // The values offered after "all", in order.
    [[nodiscard]] QStringList values() const;

Q_SIGNALS:
    // The chosen value changed, by the user or by the program (the empty text for "all").
    void valueChanged(const QString &value);

private:
    void rebuild(const QString &placeholder, const QList<Option> &options);
    void onIndexChanged();

    QString m_lastValue;
    bool m_rebuilding = false;
};

} // namespace hestal::ui

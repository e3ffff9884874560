#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

namespace hestal::ui {

// A parsed address: "/animals/detail?id=42" → path "/animals/detail", id "42".
struct Route {
    QString path;
    QUrlQuery query;

    static Route parse(const QString &address);
    QString param(const QString &name) const { return query.queryItemValue(name, QUrl::FullyDecoded); }
    QString toString() const;
    bool operator==(const Route &o) const { return toString() == o.toString(); }
};

// Holds the current address and the history; screens are created by whoever listens.
class Router : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const Route &current() const { return m_current; }
    const QStringList &history() const { return m_history; }

    // Opens an address; `replace` drops the current entry from the history (the start screen
    // and the setup screen are never returned to by "back").
    void navigate(const QString &address, bool replace = false);
    bool back();

Q_SIGNALS:
    void routeChanged(const hestal::ui::Route &route);

private:
    Route m_current;
    QStringList m_history;
};

} // namespace hestal::ui

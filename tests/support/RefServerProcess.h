#pragma once
// hestal-refserver as a subprocess on a free loopback port, with helpers to sign in, read and
// write its records and set fault rules.
#include "core/net/QtHttpTransport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <memory>

namespace hestal::test {

class RefServerProcess {
public:
    static constexpr const char *kPhone = "0550000001";
    static constexpr const char *kPassword = "hestal-demo";

    // Starts the server with --admin and the extra arguments; fails the calling test (QVERIFY
    // style, through qFatal) when it does not come up.
    explicit RefServerProcess(const QStringList &extraArgs = {});
    ~RefServerProcess();

    // http://127.0.0.1:<port>/api/v1
    const QString &apiUrl() const { return m_apiUrl; }
    QString baseUrl() const { return m_apiUrl.chopped(7); }
    QString login();
    QJsonArray records(const QString &entity);
    // One record by id, or an empty object when the server has none.
    QJsonObject record(const QString &entity, const QString &id);
    // Every record of every type, keyed by entity type.
    QJsonObject allRecords();
    // Merges the fields into the record and bumps its version, or stores `version` as it is.
    QJsonObject upsert(const QString &entity, const QJsonObject &record, bool deleted = false,
                       const QJsonValue &version = QJsonValue::Undefined);
    void setFaults(const QJsonArray &rules);
    QJsonObject stats();
    void kill();

private:
    QJsonObject request(const QByteArray &method, const QString &path, const QJsonObject &body = {});
    QProcess m_process;
    QString m_apiUrl;
    std::unique_ptr<QtHttpTransport> m_http;
};

} // namespace hestal::test

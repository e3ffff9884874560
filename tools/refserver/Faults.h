#pragma once
// Fault knobs for tests: random shares set on the command line, and exact rules ("let 2
// requests of /sync/pull for animal through, then answer 500 once") set over the admin API.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <mutex>
#include <optional>

namespace refserver {

struct Fault {
    // status: answer `status` without handling; drop: close the connection mid-answer without
    // handling; drop_after: handle, then close mid-answer; delay: wait, then handle; corrupt:
    // handle, then send a truncated body; unauthorized: answer 401; churn (pulls): answer at most
    // `limit` records, then write them again as a busy second device would; repeat (pulls):
    // answer a page of at most `limit` records, then that same page again, whatever the cursor.
    QString action;
    int status = 500;
    int delayMs = 0;
    int limit = 2;
};

struct FaultShares {
    double failRate = 0;
    int failStatus = 500;
    double dropRate = 0;
    double corruptRate = 0;
    int delayMs = 0;
    int unauthorizedAfter = -1; // authenticated calls answered before every call gets 401
};

class Faults {
public:
    explicit Faults(FaultShares shares, quint32 seed = 1) : m_shares(shares), m_random(seed) {}
    // Replaces the rules; each is {path, entity?, skip?, count?, action, status?, delayMs?, limit?}.
    void setRules(const QJsonArray &rules);
    // The fault for one request under /api/v1 (path without that prefix), if any.
    std::optional<Fault> pick(const QString &path, const QString &entity);
    // Counts an authenticated call; true once the 401-after-N knob has run out.
    bool refuseAuthenticated();
    // The page a "repeat" rule answered first for an entity type, if any.
    std::optional<QByteArray> repeatedPage(const QString &entity);
    void rememberPage(const QString &entity, const QByteArray &page);
    // Requests seen per API path, counted on arrival (before any delay).
    void countRequest(const QString &path);
    QJsonObject requestCounts();

private:
    struct Rule {
        QString path, entity;
        int skip = 0;
        int count = 1; // -1: for ever
        Fault fault;
    };
    std::mutex m_mutex;
    FaultShares m_shares;
    QRandomGenerator m_random;
    QList<Rule> m_rules;
    int m_authenticated = 0;
    QHash<QString, int> m_requests;
    QHash<QString, QByteArray> m_repeatedPages;
};

} // namespace refserver

/*
 * Installs the reference API under /api/v1 and, optionally, test endpoints under /__admin on an
 * httplib server. Every /api/v1 request goes through one lambda: it counts the path, asks Faults
 * for a rule matching the path and entity, may answer with an injected failure or wait, then calls
 * handle for the real answer and may rewrite records, replay a page or cut the answer afterwards.
 * handle and the admin routes take ServerState's mutex before touching shared state. Answers are
 * built as Answer values holding serialised JSON and sent with send; region lists come from the
 * built-in wilaya table and the seed places.
 */
#include "Routes.h"

#include "Seed.h"

#include <QJsonDocument>
#include <QThread>
#include <httplib.h>

namespace refserver {

namespace {

// With a charset the type is not on the library's list of compressible types: on loopback,
// compressing (brotli at its highest quality when the client offers it) costs far more than
// it saves.
constexpr const char *kJson = "application/json; charset=utf-8";

// Status and an already serialised body, so the fault paths can inspect, store, replay or truncate
// the exact bytes before they are sent.
struct Answer {
    int status = 200;
    QByteArray body;
};

Answer json(int status, const QJsonObject &o)
{
    return {status, QJsonDocument(o).toJson(QJsonDocument::Compact)};
}

Answer message(int status, const QString &text)
{
    return json(status, {{QStringLiteral("message"), text}});
}

// A missing parameter gives a null QString, which every caller here treats as empty.
QString param(const httplib::Request &req, const char *name)
{
    return req.has_param(name) ? QString::fromStdString(req.get_param_value(name)) : QString();
}

QJsonObject userJson(const User &u)
{
    return {{QStringLiteral("id"), u.id},       {QStringLiteral("name"), u.name},
            {QStringLiteral("email"), u.email}, {QStringLiteral("phoneNumber"), u.phoneNumber},
            {QStringLiteral("role"), u.role},   {QStringLiteral("status"), u.status}};
}

// The 58 wilaya ids and French labels as UTF-8 C strings, built once on first use and read with
// QString::fromUtf8.
const QList<std::pair<const char *, const char *>> &wilayas()
{
    static const QList<std::pair<const char *, const char *>> list{
        {"01", "Adrar"},         {"02", "Chlef"},
        {"03", "Laghouat"},      {"04", "Oum El Bouaghi"},
        {"05", "Batna"},         {"06", "Béjaïa"},
        {"07", "Biskra"},        {"08", "Béchar"},
        {"09", "Blida"},         {"10", "Bouira"},
        {"11", "Tamanrasset"},   {"12", "Tébessa"},
        {"13", "Tlemcen"},       {"14", "Tiaret"},
        {"15", "Tizi Ouzou"},    {"16", "Alger"},
        {"17", "Djelfa"},        {"18", "Jijel"},
        {"19", "Sétif"},         {"20", "Saïda"},
        {"21", "Skikda"},        {"22", "Sidi Bel Abbès"},
        {"23", "Annaba"},        {"24", "Guelma"},
        {"25", "Constantine"},   {"26", "Médéa"},
        {"27", "Mostaganem"},    {"28", "M'Sila"},
        {"29", "Mascara"},       {"30", "Ouargla"},
        {"31", "Oran"},          {"32", "El Bayadh"},
        {"33", "Illizi"},        {"34", "Bordj Bou Arreridj"},
        {"35", "Boumerdès"},     {"36", "El Tarf"},
        {"37", "Tindouf"},       {"38", "Tissemsilt"},
        {"39", "El Oued"},       {"40", "Khenchela"},
        {"41", "Souk Ahras"},    {"42", "Tipaza"},
        {"43", "Mila"},          {"44", "Aïn Defla"},
        {"45", "Naâma"},         {"46", "Aïn Témouchent"},
        {"47", "Ghardaïa"},      {"48", "Relizane"},
        {"49", "Timimoun"},      {"50", "Bordj Badji Mokhtar"},
        {"51", "Ouled Djellal"}, {"52", "Béni Abbès"},
        {"53", "In Salah"},      {"54", "In Guezzam"},
        {"55", "Touggourt"},     {"56", "Djanet"},
        {"57", "El Meghaier"},   {"58", "El Menia"}};
    return list;
}

Answer regions(const QString &path)
{
    // For "/regions/dairas/16" the parts are regions, dairas and 16; a path without an id leaves
    // id empty.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts); // regions, kind, id?
    const QString kind = parts.value(1);
    const QString id = parts.value(2);
    QJsonArray rows;
    QStringList seen;
    // The wilaya list ignores any id in the path.
    if (kind == QLatin1String("wilayas")) {
        for (const auto &[wid, label] : wilayas())
            rows.append(QJsonObject{{QStringLiteral("id"), QLatin1String(wid)},
                                    {QStringLiteral("labelFr"), QString::fromUtf8(label)}});
    } else if (kind == QLatin1String("dairas")) {
        for (const SeedPlace &p : seedPlaces())
            if (id == QLatin1String(p.wilayaId) && *p.dairaId && !seen.contains(QLatin1String(p.dairaId))) {
                seen << QLatin1String(p.dairaId);
                rows.append(QJsonObject{{QStringLiteral("id"), QLatin1String(p.dairaId)},
                                        {QStringLiteral("wilayaId"), QLatin1String(p.wilayaId)},
                                        {QStringLiteral("labelFr"), QString::fromUtf8(p.daira)}});
            }
    } else if (kind == QLatin1String("baladiyas")) {
        // Communes are not deduplicated and places with an empty commune id are skipped.
        for (const SeedPlace &p : seedPlaces())
            if (id == QLatin1String(p.dairaId) && *p.baladiyaId)
                rows.append(QJsonObject{{QStringLiteral("id"), QLatin1String(p.baladiyaId)},
                                        {QStringLiteral("dairaId"), QLatin1String(p.dairaId)},
                                        {QStringLiteral("labelFr"), QString::fromUtf8(p.baladiya)}});
    } else {
        return message(404, QStringLiteral("not found"));
    }
    // Rows are keyed by the kind, as in {"data":{"dairas":[...]}}; an id with no match gives an
    // empty list with status 200.
    return json(200, {{QStringLiteral("data"), QJsonObject{{kind, rows}}}});
}

// pageCap: a smaller page size than the client asks for (0: none).
Answer handle(const httplib::Request &req, const QString &path, ServerState &state, Faults &faults,
              int pageCap = 0)
{
    const bool post = req.method == "POST";
    // /health and /auth/login are answered before the token check, so they need no bearer token.
    if (path == QLatin1String("/health"))
        return json(200, {{QStringLiteral("status"), QStringLiteral("ok")}});

    // Login is only taken on POST; a GET to this path falls through to the token check.
    if (path == QLatin1String("/auth/login") && post) {
        // A body that is not a JSON object reads as an empty object, so it ends in the 400 below.
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        const QString phone = body.value(QLatin1String("phoneNumber")).toString();
        const QString password = body.value(QLatin1String("password")).toString();
        if (phone.isEmpty() || password.isEmpty())
            return message(400, QStringLiteral("phoneNumber and password are required"));
        // ServerState is shared by all request threads, so login runs under its mutex.
        std::lock_guard lock(state.mutex());
        User user;
        const QString token = state.login(phone, password, &user);
        // An empty token from login means the credentials did not match.
        if (token.isEmpty())
            return message(401, QStringLiteral("invalid_credentials"));
        return json(200, {{QStringLiteral("data"), QJsonObject{{QStringLiteral("accessToken"), token},
                                                               {QStringLiteral("user"), userJson(user)}}}});
    }

    const std::string auth = req.get_header_value("Authorization");
    // Only a header starting with exactly "Bearer " yields a token, the text after those 7
    // characters; anything else leaves it empty.
    const QString token = auth.rfind("Bearer ", 0) == 0 ? QString::fromStdString(auth.substr(7)) : QString();
    // The lock is held from here to the end of handle, covering the token lookup and every state
    // call below.
    std::lock_guard lock(state.mutex());
    const auto user = state.userForToken(token);
    // A refuseAuthenticated fault turns even a valid token into the same 401 as an unknown one.
    if (!user || faults.refuseAuthenticated())
        return message(401, QStringLiteral("invalid_token"));

    if (path == QLatin1String("/auth/me"))
        return json(200, {{QStringLiteral("data"), userJson(*user)}});
    if (path == QLatin1String("/sync/pull")) {
        const QString entity = param(req, "entity");
        if (!ServerState::entityTypes().contains(entity))
            return message(400, QStringLiteral("unknown entity"));
        QString since = param(req, "since");
        // Without since the pull starts at the epoch, so a first pull reads from the oldest
        // record.
        if (since.isEmpty())
            since = QStringLiteral("1970-01-01T00:00:00.000Z");
        bool ok = false;
        int limit = param(req, "limit").toInt(&ok);
        // A missing, non-numeric, zero or negative limit gives 500.
        if (!ok || limit <= 0)
            limit = 500;
        if (pageCap > 0)
            limit = std::min(limit, pageCap);
        // The limit is cut by the fault's page cap and then by 1000: limit=5000 gives 1000, while
        // limit=500 under a cap of 3 gives 3.
        return json(200, state.pull(entity, since, param(req, "sinceId"), std::min(limit, 1000)));
    }
    if (path == QLatin1String("/sync/push") && post) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
        // Invalid JSON and a missing or non-list changes field give the same 400.
        if (error.error != QJsonParseError::NoError ||
            !doc.object().value(QLatin1String("changes")).isArray())
            return message(400, QStringLiteral("changes must be a list"));
        return json(200, state.push(doc.object().value(QLatin1String("changes")).toArray()));
    }
    // Region lists are reached only after the token check and for either method.
    if (path.startsWith(QLatin1String("/regions/")))
        return regions(path);
    return message(404, QStringLiteral("not found"));
}

// Sends the first half of the body and closes the connection: the client sees a dropped
// connection, not an answer.
void dropMidAnswer(httplib::Response &res, const QByteArray &body)
{
    // Without a body the fault sends the start of an empty data list; the declared length is 64
    // bytes more than the full body, so a client reading to the end still finds it short.
    const std::string full = body.isEmpty() ? std::string("{\"data\":[") : body.toStdString();
    res.status = 200;
    res.set_content_provider(full.size() + 64, kJson, [full](size_t, size_t, httplib::DataSink &sink) {
        sink.write(full.data(), full.size() / 2);
        return false;
    });
}

// Another device saves the records of a page again as soon as they were read: each gets a new
// version and stamp, so it moves behind the reader's cursor.
void rewriteRecords(ServerState &state, const QString &entity, const QByteArray &page)
{
    // The page is parsed back from the bytes just produced, only each row's id goes to upsert, and
    // an unparsable page rewrites nothing.
    const QJsonArray data = QJsonDocument::fromJson(page).object().value(QLatin1String("data")).toArray();
    // handle has already released the mutex, so it is taken again here.
    std::lock_guard lock(state.mutex());
    for (const QJsonValue &v : data)
        state.upsert(entity, {{QStringLiteral("id"), v.toObject().value(QLatin1String("id"))}});
}

void waitInterruptibly(int ms, const std::atomic_bool &stopping)
{
    // Sleeping in 20 ms steps with a check before each lets a shutdown end a long injected delay
    // within about 20 ms; 50 ms takes three steps, 60 ms, and 0 or less sleeps not at all.
    for (int waited = 0; waited < ms && !stopping.load(); waited += 20)
        QThread::msleep(20);
}

void send(httplib::Response &res, const Answer &a)
{
    res.status = a.status;
    res.set_content(a.body.toStdString(), kJson);
}

} // namespace

void installRoutes(httplib::Server &server, ServerState &state, Faults &faults, bool admin,
                   const std::atomic_bool &stopping)
{
    // The lambda keeps references, so state, faults and stopping must outlive the server.
    const auto api = [&state, &faults, &stopping](const httplib::Request &req, httplib::Response &res) {
        // req.path still holds the 7-character /api/v1 prefix, so /api/v1/sync/pull becomes
        // /sync/pull, the form handle and Faults match against.
        const QString path = QString::fromStdString(req.path).mid(7); // after /api/v1
        // Counting comes before any fault, so injected failures are counted too.
        faults.countRequest(path);
        const std::optional<Fault> fault = faults.pick(path, param(req, "entity"));
        // status, unauthorized and drop answer without calling handle, leaving state untouched;
        // delay only waits and then answers normally.
        if (fault) {
            if (fault->action == QLatin1String("status"))
                return send(res, message(fault->status, QStringLiteral("injected fault")));
            if (fault->action == QLatin1String("unauthorized"))
                return send(res, message(401, QStringLiteral("invalid_token")));
            if (fault->action == QLatin1String("drop"))
                return dropMidAnswer(res, {});
            if (fault->action == QLatin1String("delay"))
                waitInterruptibly(fault->delayMs, stopping);
        }
        const bool churn = fault && fault->action == QLatin1String("churn");
        const bool repeat = fault && fault->action == QLatin1String("repeat");
        // A stored page for the entity is replayed as is; without one the request is answered
        // normally and the page stored below, so later matching requests get the same bytes.
        if (repeat)
            if (const auto page = faults.repeatedPage(param(req, "entity")))
                return send(res, {200, *page});
        // Only churn and repeat pass the rule's limit on as the page cap; every other case passes
        // 0, which means no cap.
        const Answer answer = handle(req, path, state, faults, churn || repeat ? fault->limit : 0);
        // Rewriting happens after the page was built, so the records read are already behind the
        // reader's cursor.
        if (churn && answer.status == 200)
            rewriteRecords(state, param(req, "entity"), answer.body);
        if (repeat && answer.status == 200)
            faults.rememberPage(param(req, "entity"), answer.body);
        // drop_after runs the real request first, with all its effects on state, and then sends
        // only half of the result.
        if (fault && fault->action == QLatin1String("drop_after"))
            return dropMidAnswer(res, answer.body);
        // corrupt keeps the status and sends the first half of the body as a complete answer, so
        // the JSON is cut off.
        if (fault && fault->action == QLatin1String("corrupt"))
            return send(res, {answer.status, answer.body.left(answer.body.size() / 2)});
        send(res, answer);
    };
    // GET and POST share the lambda; handle checks the method only for login and push.
    server.Get(R"(/api/v1/.*)", api);
    server.Post(R"(/api/v1/.*)", api);

    // Without admin the /__admin paths are not registered at all.
    if (!admin)
        return;
    server.Get("/__admin/records", [&state](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(state.mutex());
        send(res, json(200, {{QStringLiteral("data"), state.records(param(req, "entity"))}}));
    });
    server.Post("/__admin/records", [&state](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        const QString entity = body.value(QLatin1String("entity")).toString();
        const QJsonObject record = body.value(QLatin1String("record")).toObject();
        // The entity must be one of entityTypes and the record needs a non-empty string id before
        // the lock is taken.
        if (!ServerState::entityTypes().contains(entity) ||
            record.value(QLatin1String("id")).toString().isEmpty())
            return send(res, message(400, QStringLiteral("entity and record.id are required")));
        std::lock_guard lock(state.mutex());
        // "version" stores that value as the record's _version, whatever it is.
        send(res, json(200, {{QStringLiteral("data"),
                              state.upsert(entity, record, body.value(QLatin1String("deleted")).toBool(),
                                           body.value(QLatin1String("version")))}}));
    });
    server.Post("/__admin/faults", [&faults](const httplib::Request &req, httplib::Response &res) {
        // A body without a rules array passes an empty array to setRules.
        faults.setRules(QJsonDocument::fromJson(QByteArray::fromStdString(req.body))
                            .object()
                            .value(QLatin1String("rules"))
                            .toArray());
        send(res, json(200, {{QStringLiteral("status"), QStringLiteral("ok")}}));
    });
    server.Get("/__admin/stats", [&state, &faults](const httplib::Request &, httplib::Response &res) {
        // Request counts come from Faults before the state mutex is taken, and no state call
        // happens before the lock.
        const QJsonObject requests = faults.requestCounts();
        std::lock_guard lock(state.mutex());
        send(res, json(200, {{QStringLiteral("appliedChanges"), state.appliedChanges()},
                             {QStringLiteral("records"), qint64(state.recordCount())},
                             {QStringLiteral("requests"), requests}}));
    });
}

} // namespace refserver

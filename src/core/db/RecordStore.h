#pragma once
#include "core/db/ChangeLog.h"
#include "core/db/Database.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>
#include <tuple>

namespace hestal {

class Clock;

// What every section shares: the connection, the clock and the change log.
struct StoreContext {
    Database &db;
    const Clock &clock;
    ChangeLog log;
    QString now() const;
};

struct AnimalListOptions {
    QString search;
    int limit = 100; // negative: every row
    int offset = 0;
    // Reading on from a row already read (its updated_at and id): the rows after it in the list's
    // order, found through the index without stepping over the ones before. Used instead of
    // offset when set.
    std::optional<std::pair<QString, QString>> after;
    // Only what a list of the herd shows: id, name, boucle_number, birth_date, race, sex, status,
    // elevage_id, is_synced and updated_at (which pages read on from). A list scrolled to its end
    // holds every animal of the herd.
    bool shownOnly = false;
    QString elevageId; // empty: every farm
    // Equal to the stored value; empty: any.
    QString race, sex, status;
};

struct ElevageListOptions {
    QString search, wilaya, daira, baladiya;
    QString sortBy;    // "name", "created_at", else updated_at
    QString sortOrder; // "asc", else descending
};

struct MilkListOptions {
    QString animalId, elevageId, session, search;
    // The class of the session as the screens show it: "morning" (MORNING, matin), "evening"
    // (EVENING, soir) or "total" (anything else, none included); empty: every record.
    QString sessionClass;
    QString from, to; // YYYY-MM-DD, both inclusive; empty: open
    int limit = 200;
    int offset = 0;
    // Reading on from a row already read (its date, created_at and row_key): the rows after it in
    // the list's order, without counting the ones before (a whole-table export reads page after
    // page at the same cost). Used instead of offset when set.
    std::optional<std::tuple<QString, QString, qint64>> after;
};

struct SanteListOptions {
    QString animalId, elevageId, type, search;
    // Contained in the animal's name or tag, the veterinarian or the description.
    QString text;
    QString from, to; // YYYY-MM-DD, both inclusive; empty: open
    int limit = 200;
    int offset = 0;
};

struct InseminationListOptions {
    QString animalId;
    // Contained in the animal's name or tag or in the bull reference.
    QString search;
    QString status; // exact stored value; empty: every status
    int limit = 200;
    int offset = 0;
};

// Figures over every insemination of the herd (not a loaded page).
struct InseminationStats {
    qint64 total = 0;
    qint64 success = 0; // "réussie" (or the server's SUCCESS)
    qint64 failed = 0;  // "échouée" (or FAILURE)
    [[nodiscard]] qint64 pending() const { return total - success - failed; }
};

struct CycleListOptions {
    QString animalId;
    QString status, calvingType, calfSex; // single value or comma-separated list
    QString search;
    QString sortBy, sortOrder;
    int limit = 300;
    int offset = 0;
};

// Figures over every cycle a list's filters select (not a loaded page).
struct CycleStats {
    int total = 0;
    int active = 0;   // status "ACTIVE" or "actif"
    int pregnant = 0; // the animal has a successful insemination
    int iaDue = 0;    // planned insemination from today (local date) to seven days ahead
};

struct HeatEventListOptions {
    QString animalId, status;
    int limit = 100;
    int offset = 0;
};

// Animals in the register (no sortie, not deleted by the server), over the whole table.
struct AnimalCounts {
    int total = 0;
    int unsynced = 0; // is_synced false: changed here and not pushed yet
};

// Lists, counts and get-by-id leave out rows the server deleted (deleted_at set by a pull).
class AnimalsSection {
public:
    explicit AnimalsSection(StoreContext &c) : c(c) {}
    Rows list(const AnimalListOptions &options = {});
    // The animals `options` selects, all of them (its limit and offset are ignored).
    qint64 count(const AnimalListOptions &options = {});
    AnimalCounts counts();
    std::optional<Row> get(const QString &id);
    Row create(const QJsonObject &record);
    Row onboard(const QJsonObject &record);
    Row update(const QJsonObject &record);
    void remove(const QString &id);

private:
    QString insertAnimal(const QJsonObject &record, const QString &status, const QString &now);
    StoreContext &c;
};

class ElevagesSection {
public:
    explicit ElevagesSection(StoreContext &c) : c(c) {}
    Rows list(const ElevageListOptions &options = {});
    Rows list(const QString &search);
    int count();
    std::optional<Row> get(const QString &id);
    Row create(const QJsonObject &record);
    Row update(const QString &id, const QJsonObject &patch);
    void remove(const QString &id);
    QStringList distinctDairas(const QString &wilaya);
    QStringList distinctBaladiyas(const QString &daira);

private:
    StoreContext &c;
};

// The milk analytics over every yield (not a loaded page).
struct MilkStats {
    qint64 records = 0;
    double average = 0;              // mean quantity; 0 without records
    double morning = 0, evening = 0; // totals of the morning and evening classes
    QMap<QString, double> byDay{};   // YYYY-MM-DD → sum, for the days asked only
};

class MilkSection {
public:
    explicit MilkSection(StoreContext &c) : c(c) {}
    Rows list(const MilkListOptions &options = {});
    // The yields `options` selects, all of them (its limit and offset are ignored).
    qint64 count(const MilkListOptions &options = {});
    // Figures over every yield; the daily sums of the days from `fromDay` to `toDay`.
    MilkStats stats(const QString &fromDay, const QString &toDay);
    // The cows the entry board may show, in the animal list's order (last changed first): females
    // in the register that are postpartum, whose latest calving (of a cycle that is not initial)
    // is on or after `calvedSince`, or with a yield dated on or after `yieldSince`. Columns: id,
    // name, boucle_number, status, latest_calving (YYYY-MM-DD or null), and the latest yield
    // (last_date, last_quantity; null without yields).
    Rows boardCandidates(const QString &calvedSince, const QString &yieldSince);
    Row create(const QJsonObject &record);
    Row update(const QString &id, const QJsonObject &patch);
    void remove(const QString &id);

private:
    StoreContext &c;
};

// Health events over the whole table: the screen's counters and the share of each type.
struct SanteCounts {
    int total = 0;
    int unsynced = 0;            // is_synced false
    QMap<QString, int> byType{}; // stored type ("" for none) → events
};

class SanteSection {
public:
    explicit SanteSection(StoreContext &c) : c(c) {}
    Rows list(const SanteListOptions &options = {});
    // The events `options` selects, all of them (its limit and offset are ignored).
    qint64 count(const SanteListOptions &options = {});
    SanteCounts counts();
    Row create(const QJsonObject &record);
    Row update(const QString &id, const QJsonObject &patch);
    void remove(const QString &id);

private:
    StoreContext &c;
};

class InseminationsSection {
public:
    explicit InseminationsSection(StoreContext &c) : c(c) {}
    // Newest date first (the id breaks ties, so pages neither skip nor repeat a row).
    Rows list(const InseminationListOptions &options = {});
    // The inseminations `options` selects, all of them (its limit and offset are ignored).
    qint64 count(const InseminationListOptions &options = {});
    InseminationStats stats();
    // One insemination with its animal's name and tag; none when absent or deleted by the server.
    std::optional<Row> get(const QString &id);
    Row create(const QJsonObject &record);
    void updateResult(const QString &id, const QString &status,
                      const std::optional<QString> &notes = std::nullopt);
    void remove(const QString &id);

private:
    StoreContext &c;
};

class CyclesSection {
public:
    explicit CyclesSection(StoreContext &c) : c(c) {}
    Rows list(const CycleListOptions &options = {});
    // Counts over the same filters as list(), whatever its limit and offset.
    CycleStats stats(const CycleListOptions &filters = {});
    // Every animal a cycle can be opened for (in the register, female or of unknown sex), by
    // name: id, name, boucle_number.
    Rows motherChoices();
    Rows listByAnimal(const QString &animalId);
    Row create(const QJsonObject &record);
    void remove(const QString &id);

private:
    StoreContext &c;
};

class NotificationsSection {
public:
    explicit NotificationsSection(StoreContext &c) : c(c) {}
    Rows list(int limit = 50);
    // The same order within one type only: a channel's rows are not crowded out by newer rows of
    // other types.
    Rows listOfType(const QString &type, int limit = 50);
    int unreadCount();
    void markRead(const QString &id);
    void markAllRead();

private:
    StoreContext &c;
};

class HeatSection {
public:
    explicit HeatSection(StoreContext &c) : c(c) {}
    Row configGet();
    Row configUpdate(const QJsonObject &patch);
    std::optional<Row> baselinesGet(const QString &animalId);
    void baselinesUpsert(const QJsonObject &record);
    Rows eventsList(const HeatEventListOptions &options = {});
    std::optional<Row> eventsCreate(const QJsonObject &record);
    void eventsUpdateStatus(const QString &id, const QString &status,
                            const std::optional<QString> &notes = std::nullopt);
    int eventsActiveCount();
    QList<double> eventsRecentScores(const QString &animalId, int limit = 50);

private:
    StoreContext &c;
};

// The outbox: the change-log entries this store's writes queued for the server. Pushing them,
// pulling and resolving conflicts are the sync engine's work.
class SyncSection {
public:
    explicit SyncSection(StoreContext &c) : c(c) {}
    int count() { return c.log.count(); }
    QJsonArray queue() { return c.log.queue(); }
    int clear() { return c.log.clear(); }

private:
    StoreContext &c;
};

class SettingsSection {
public:
    explicit SettingsSection(StoreContext &c) : c(c) {}
    std::optional<QString> get(const QString &key);
    void set(const QString &key, const QString &value);

private:
    StoreContext &c;
};

// The single data-access object of the screens. Every write commits its rows and its
// change-log entries in one transaction, so a crash never leaves a change that is never pushed.
class RecordStore {
public:
    RecordStore(Database &db, const Clock &clock);
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    Database &db() { return m_ctx.db; }
    const Clock &clock() const { return m_ctx.clock; }
    ChangeLog &changeLog() { return m_ctx.log; }

private:
    StoreContext m_ctx;

public:
    AnimalsSection animals{m_ctx};
    ElevagesSection elevages{m_ctx};
    MilkSection milk{m_ctx};
    SanteSection sante{m_ctx};
    InseminationsSection inseminations{m_ctx};
    CyclesSection cycles{m_ctx};
    NotificationsSection notifications{m_ctx};
    HeatSection heat{m_ctx};
    SyncSection sync{m_ctx};
    SettingsSection settings{m_ctx};
};

namespace store {
// A field of a caller's record as a value to bind; absent or null binds NULL.
QVariant field(const QJsonObject &record, const char *name);
// True in the ordinary sense: true, non-zero, non-empty.
bool truthy(const QJsonValue &v);
// A text field that counts only when non-empty.
QString text(const QJsonObject &record, const char *name);
// "%text%" for LIKE.
QString likePattern(const QString &text);
// A calendar date (YYYY-MM-DD, or the date part of a timestamp) moved by days; empty when unreadable.
QString addDays(const QString &date, int days);
} // namespace store

} // namespace hestal

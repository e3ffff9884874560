/*
 * Implements the keyring store on QtKeychain by running each read, write or delete job
 * synchronously inside a local event loop with a time-out. Any outcome other than success or a
 * missing entry turns m_available off. After that, every call returns at once as absent.
 */
#include "core/state/SecretStore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace hestal {

namespace {

// Runs a keychain job to completion (or time-out) and reports whether the backend answered.
enum class Outcome { Ok, NotFound, NoBackend };

Outcome runJob(QKeychain::Job &job, int timeoutMs)
{
    QEventLoop loop;
    bool finished = false;
    // finished() can fire during start(), so the flag is checked before entering the loop; the
    // nested loop also processes other queued events while it waits.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec();
    if (!finished)
        return Outcome::NoBackend;
    // Every error besides a missing entry is treated as no backend.
    switch (job.error()) {
    case QKeychain::NoError:
        return Outcome::Ok;
    case QKeychain::EntryNotFound:
        return Outcome::NotFound;
    default:
        return Outcome::NoBackend;
    }
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{
}

std::optional<QString> KeychainSecretStore::read(const QString &key)
{
    if (!m_available)
        return std::nullopt;
    QKeychain::ReadPasswordJob job(m_service);
    // The job lives on the stack, so the library must not delete it.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    switch (runJob(job, m_timeoutMs)) {
    case Outcome::Ok:
        return job.textData();
    // A missing entry leaves the store available.
    case Outcome::NotFound:
        return std::nullopt;
    case Outcome::NoBackend:
        m_available = false;
        return std::nullopt;
    }
    return std::nullopt;
}

void KeychainSecretStore::write(const QString &key, const QString &value)
{
    if (!m_available)
        return;
    QKeychain::WritePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.setTextData(value);
    if (runJob(job, m_timeoutMs) == Outcome::NoBackend)
        m_available = false;
}

void KeychainSecretStore::remove(const QString &key)
{
    if (!m_available)
        return;
    QKeychain::DeletePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    if (runJob(job, m_timeoutMs) == Outcome::NoBackend)
        m_available = false;
}

} // namespace hestal

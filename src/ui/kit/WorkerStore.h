#pragma once
// A read of the record store off the GUI thread runs on a connection of the worker's own (a
// connection is never shared between threads) to the window's database file, which must exist.
#include "core/db/RecordStore.h"

#include <memory>

namespace hestal::ui {

template <typename Read> auto readOwnStore(const QString &database, const Clock &clock, Read &&read)
{
    Database::Options options;
    options.create = false;
    const std::unique_ptr<Database> db = Database::open(database, options);
    RecordStore store(*db, clock);
    return read(store);
}

} // namespace hestal::ui

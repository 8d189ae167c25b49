/*
 * Keeps token generations in memory behind a reader-writer lock, where lookups share it and
 * changes, many of them made by commit hooks, hold it alone.
 */
#include "server/web/TokenGenerations.h"

namespace dorvek::web {

std::optional<std::int64_t> TokenGenerations::Find(std::int64_t account) const {
    std::shared_lock lock(mutex_);
    auto it = generations_.find(account);
    if (it == generations_.end()) return std::nullopt;
    return it->second;
}

void TokenGenerations::Learned(DbTransaction& tx, std::int64_t account, std::int64_t generation) {
    if (!tx.Writing()) return;
    tx.OnCommit([this, account, generation] {
        std::unique_lock lock(mutex_);
        // With 1,048,576 entries held, the next commit empties the map first, even when its
        // account is already present.
        if (generations_.size() >= kMaxAccounts) generations_.clear();
        generations_[account] = generation;
    });
}

void TokenGenerations::Changed(DbTransaction& tx, std::int64_t account) {
    Forget(account);
    tx.OnCommit([this, account] { Forget(account); });
}

void TokenGenerations::Forget(std::int64_t account) {
    std::unique_lock lock(mutex_);
    generations_.erase(account);
}

}  // namespace dorvek::web

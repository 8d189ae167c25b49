#pragma once
// The token generation of accounts, remembered for a store only this process writes, so a request's
// token is checked without a query. Token generations change only in this process's transfers.
//
// Learned only from writing transactions, at their commit, and forgotten both as soon as a transfer
// changes one (so later calls of the same group commit read the new value from the store) and again at
// its commit; the store runs commit hooks in commit order, so what is remembered is always the last
// committed value. Reading calls only look up.

#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

#include "server/web/Database.h"

namespace dorvek::web {

class TokenGenerations {
  public:
    std::optional<std::int64_t> Find(std::int64_t account) const;
    // `tx` read `generation` for `account` from the store.
    void Learned(DbTransaction& tx, std::int64_t account, std::int64_t generation);
    // `tx` changed the generation of `account`.
    void Changed(DbTransaction& tx, std::int64_t account);

  private:
    void Forget(std::int64_t account);

    // Bounded: past this many accounts, start over.
    static constexpr std::size_t kMaxAccounts = 1 << 20;

    mutable std::shared_mutex mutex_;
    std::unordered_map<std::int64_t, std::int64_t> generations_;
};

}  // namespace dorvek::web

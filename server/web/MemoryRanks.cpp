// League ranks kept in this process's memory, for a store no other process writes: per league and
// period, the players per score in a Fenwick tree over buckets of 256 scores plus each bucket's own
// counts, so a rank is a logarithmic walk and at most 255 additions, whatever the number of players.
//
// A period's counts are read from league_scores the first time it is asked for, in a writing
// transaction, and take effect when that transaction commits. Each post's change takes effect when
// the post commits. The store runs commit hooks in commit order, so a post that committed before the
// counts were read is in them, and one that committed after is added to them: never both, never
// neither. Reading calls see the counts of the last commit, which may be a post newer than their own
// snapshot of the scores.
#include <array>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/web/LeagueRanks.h"

namespace dorvek::web {

namespace {

class ScoreCounts {
  public:
    void Add(std::int64_t score, std::int64_t players) {
        if (score < 0) return;  // never stored: posts refuse negative scores
        const std::int64_t bucket = score >> kBucketBits;
        while (static_cast<std::size_t>(bucket) >= Capacity()) Grow();
        for (std::size_t i = static_cast<std::size_t>(bucket) + 1; i < tree_.size(); i += i & (~i + 1))
            tree_[i] += players;
        buckets_[bucket][static_cast<std::size_t>(score & (kBucketSize - 1))] += players;
        total_ += players;
    }
    std::int64_t Above(std::int64_t score) const {
        if (score < 0) return total_;
        const std::int64_t bucket = score >> kBucketBits;
        if (static_cast<std::size_t>(bucket) >= Capacity()) return 0;
        // Players in the buckets up to and including this one, then those above the score within it.
        std::int64_t upTo = 0;
        for (std::size_t i = static_cast<std::size_t>(bucket) + 1; i > 0; i -= i & (~i + 1)) upTo += tree_[i];
        std::int64_t above = total_ - upTo;
        auto it = buckets_.find(bucket);
        if (it != buckets_.end())
            for (std::size_t s = static_cast<std::size_t>(score & (kBucketSize - 1)) + 1; s < kBucketSize;
                 ++s)
                above += it->second[s];
        return above;
    }

  private:
    static constexpr int kBucketBits = 8;
    static constexpr std::size_t kBucketSize = std::size_t(1) << kBucketBits;

    std::size_t Capacity() const { return tree_.size() - 1; }
    // Doubling a power-of-two Fenwick tree keeps every node's range: the new upper half is empty but for
    // its last node, which covers everything.
    void Grow() {
        const std::size_t n = Capacity();
        tree_.resize(2 * n + 1, 0);
        tree_[2 * n] = tree_[n];
    }

    std::vector<std::int64_t> tree_ = std::vector<std::int64_t>(16 + 1, 0);  // 1-based, over buckets
    std::unordered_map<std::int64_t, std::array<std::int64_t, kBucketSize>> buckets_;
    std::int64_t total_ = 0;
};

class MemoryRanks : public LeagueRanks {
  public:
    explicit MemoryRanks(Database& database) : database_(database) {}

    std::int64_t PlayersAbove(DbTransaction& tx, const std::string& league, std::int64_t period,
                              std::int64_t score) override {
        const Key key{league, period};
        {
            std::shared_lock lock(mutex_);
            auto it = periods_.find(key);
            if (it != periods_.end()) return it->second->Above(score);
        }
        if (tx.Writing()) return Load(tx, key)->Above(score);
        database_.Run([&](DbTransaction& w) { Load(w, key); });
        std::shared_lock lock(mutex_);
        return periods_.at(key)->Above(score);
    }

    void Moved(DbTransaction& tx, const std::string& league, std::int64_t period,
               std::optional<std::int64_t> from, std::int64_t to) override {
        tx.OnCommit([this, key = Key{league, period}, from, to] {
            std::unique_lock lock(mutex_);
            auto it = periods_.find(key);
            // A period not read yet gets this post with the rest when it is read.
            if (it == periods_.end()) return;
            if (from) it->second->Add(*from, -1);
            it->second->Add(to, 1);
        });
    }

  private:
    using Key = std::pair<std::string, std::int64_t>;

    // The period's counts as `tx` sees them; kept from its commit on, unless another load was kept first.
    std::shared_ptr<ScoreCounts> Load(DbTransaction& tx, const Key& key) {
        auto counts = std::make_shared<ScoreCounts>();
        for (const DbRow& row : tx.Query(
                 "SELECT score, COUNT(*) FROM league_scores WHERE league = $1 AND period = $2 GROUP BY score",
                 {key.first, key.second}))
            counts->Add(row.Int(0), row.Int(1));
        tx.OnCommit([this, key, counts] {
            std::unique_lock lock(mutex_);
            periods_.emplace(key, counts);
        });
        return counts;
    }

    Database& database_;
    std::shared_mutex mutex_;
    std::map<Key, std::shared_ptr<ScoreCounts>> periods_;
};

}  // namespace

std::unique_ptr<LeagueRanks> LeagueRanks::InMemory(Database& database) {
    return std::make_unique<MemoryRanks>(database);
}

}  // namespace dorvek::web

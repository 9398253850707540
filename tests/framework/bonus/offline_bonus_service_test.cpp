/*
 * Checks how OfflineBonusService converts seconds away into gold, diamond and score credits. The
 * service works on an in-memory set of totals that also journals its reads and writes, so tests
 * can check the order of access as well as the sums. The cases cover rounding, invalid gaps and
 * saturation at the largest 64-bit value.
 */
#include "framework/bonus/offline_bonus_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Template::Scripts::Bonus {
namespace {

// Totals in memory, with a journal of every read and write.
class Totals final : public ISavableOfflineData {
 public:
  std::uint64_t Gold() const override { return Read("gold", gold); }
  void SetGold(std::uint64_t value) override { Write("gold", gold, value); }
  std::uint64_t Diamond() const override { return Read("diamond", diamond); }
  void SetDiamond(std::uint64_t value) override { Write("diamond", diamond, value); }
  std::uint64_t Score() const override { return Read("score", score); }
  void SetScore(std::uint64_t value) override { Write("score", score, value); }

  std::uint64_t gold = 0, diamond = 0, score = 0;
  // Mutable because the const getters record their reads here too.
  mutable std::vector<std::string> journal;

 private:
  std::uint64_t Read(const char* name, std::uint64_t value) const {
    journal.push_back(std::string("get ") + name);
    return value;
  }
  void Write(const char* name, std::uint64_t& field, std::uint64_t value) {
    journal.push_back(std::string("set ") + name);
    field = value;
  }
};

TEST(OfflineBonusService, CreditsSecondsTimesRateRoundedHalfToEven) {
  struct Case {
    double seconds;
    std::uint64_t rate;
    std::uint64_t expected;
  };
  // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Otherwise the nearest wins:
  // 0.1 x 3 = 0.3 gives 0 and 0.2 x 3 = 0.6 gives 1.
  const Case cases[] = {
      {2.5, 1, 2},   {3.5, 1, 4},  {0.0, 5, 0},  {0.1, 3, 0},  {0.2, 3, 1},
      {90.0, 2, 180},
      // The product is single precision: 2^24 + 1 seconds are 2^24 of them.
      {16777217.0, 1, 16777216},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.rate);
    Totals totals;
    totals.gold = 100;
    // The three rates are for gold, diamond and score in that order; the zero rate must leave the
    // score untouched.
    OfflineBonusService service({c.rate, 2 * c.rate, 0}, totals);
    service.OnMissing(c.seconds);
    EXPECT_EQ(totals.gold, 100 + c.expected);
    EXPECT_EQ(totals.diamond, OfflineBonusService::Amount(static_cast<float>(c.seconds), 2 * c.rate));
    EXPECT_EQ(totals.score, 0u);
  }
}

TEST(OfflineBonusService, ReadsAndWritesEachTotalOnceInOrder) {
  Totals totals;
  OfflineBonusService service({1, 1, 1}, totals);
  service.OnMissing(10.0);
  EXPECT_EQ(totals.journal, (std::vector<std::string>{"get gold", "set gold", "get diamond", "set diamond",
                                                      "get score", "set score"}));
}

TEST(OfflineBonusService, NegativeOrUndefinedGapsChangeNothing) {
  // NaN compares false with everything, so a plain "less than zero" test would let it through.
  for (double gap : {-1.0, -1e-9, std::nan("")}) {
    SCOPED_TRACE(gap);
    Totals totals;
    totals.gold = 7;
    OfflineBonusService service({1, 1, 1}, totals);
    service.OnMissing(gap);
    // An empty journal is stricter than unchanged totals: the service must not even read them.
    EXPECT_TRUE(totals.journal.empty());
    EXPECT_EQ(totals.gold, 7u);
  }
}

TEST(OfflineBonusService, HugeAmountsStopAtTheLargestTotalInsteadOfWrapping) {
  constexpr std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();
  Totals totals;
  totals.gold = Max - 10;
  totals.diamond = 5;
  OfflineBonusService service({1000, Max, 0}, totals);
  // Gold would gain 1000 x 1e6 = 1e9 with room for only 10 more, so it stops at Max. The diamond
  // product alone already exceeds 64 bits.
  service.OnMissing(1e6);
  EXPECT_EQ(totals.gold, Max);
  EXPECT_EQ(totals.diamond, Max);
  service.OnMissing(1e300);  // beyond single precision altogether
  EXPECT_EQ(totals.gold, Max);
  // With 1e300 turned into infinity, a rate of 0 would give NaN in floating point; the score must
  // still come out as 0.
  EXPECT_EQ(totals.score, 0u);
}

}  // namespace
}  // namespace Template::Scripts::Bonus

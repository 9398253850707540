/*
 * Runs SignalBus through subscription, removal, firing and clearing, and compares the order of
 * calls with a string of letters that the callbacks append to a shared log. The first part replays
 * short scripts with listeners outside any dispatch. The later part changes the bus from inside a
 * running callback, where the outcome depends on what the dispatch in progress still sees. Logs
 * and listeners are locals that callbacks hold by reference, so they have to live as long as the
 * bus may call them. Compile-time checks at the end pin the shape of the signal structs.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "framework/signal/signal_bus.h"
#include "framework/signal/structs.h"

namespace Template::Scripts::Signal {
namespace {

using Play = Structs::OnPlayLevel;
using Finish = Structs::OnFinishGame;

// Appends its letter to a shared log: upper case from OnPlay, lower case from OnPlayToo.
class Listener {
 public:
  Listener(char letter, std::string& log) : _letter(letter), _log(log) {}
  void OnPlay(Play) { _log += _letter; }
  // Shifts the letter into lower case: 'B' minus 'A' is 1, and 1 past 'a' gives 'b'. It holds for
  // 'A' to 'Z' only.
  void OnPlayToo(const Play&) { _log += static_cast<char>(_letter - 'A' + 'a'); }

 private:
  char _letter;
  std::string& _log;
};

// A script of bus operations, one token each: "+A" subscribes A.OnPlay, "+a" A.OnPlayToo,
// "-A"/"-a" unsubscribe them, "!" fires, "C" clears, "D" disposes.
struct ScriptCase {
  const char* name;
  const char* script;
  const char* expectedLog;
};

// Adds no state of its own, so each script starts with the fresh bus, log and listeners made in
// the test body.
class BusScripts : public ::testing::TestWithParam<ScriptCase> {};

// Interprets the script one token at a time. Each "!" also appends '|', so the log shows which
// fire a call belongs to, and a fire that reaches nobody still leaves its mark.
TEST_P(BusScripts, CallsWhatTheScriptLeavesSubscribed) {
  std::string log;
  // Indexed by letter, 'A' to 'C', so a script naming any other listener would reach past the
  // array.
  Listener listeners[] = {{'A', log}, {'B', log}, {'C', log}};
  SignalBus bus;
  const std::string script = GetParam().script;
  for (size_t i = 0; i < script.size(); ++i) {
    const char op = script[i];
    if (op == ' ') continue;
    if (op == '!') {
      bus.Fire(Play{});
      log += '|';
    } else if (op == 'C') {
      bus.Clear();
    } else if (op == 'D') {
      bus.Dispose();
    } else {
      // Steps past the listener letter as well. That is why the C in "+C" names a listener, while
      // a C standing alone clears the bus.
      const char who = script[++i];
      const bool upper = who >= 'A' && who <= 'Z';
      Listener& l = listeners[upper ? who - 'A' : who - 'a'];
      if (op == '+') {
        upper ? bus.Sub<Play>(l, &Listener::OnPlay) : bus.Sub<Play>(l, &Listener::OnPlayToo);
      } else {
        upper ? bus.UnSub<Play>(l, &Listener::OnPlay) : bus.UnSub<Play>(l, &Listener::OnPlayToo);
      }
    }
  }
  EXPECT_EQ(log, GetParam().expectedLog);
}

// The expected logs tell similar rules apart. After "+A +B +A -A" the list is B, A and the log
// "BA|"; removing the last equal entry instead would give "AB|", and removing both "B|".
INSTANTIATE_TEST_SUITE_P(
    Rules, BusScripts,
    ::testing::Values(
        ScriptCase{"NobodySubscribed", "!", "|"},
        ScriptCase{"SubscriptionOrder", "+B +A +C !", "BAC|"},
        ScriptCase{"TwiceIsCalledTwiceAndOneUnSubRemovesOne", "+A +A ! -A ! -A !", "AA|A||"},
        ScriptCase{"UnSubOfTheNeverSubscribedChangesNothing", "+A -B -a !", "A|"},
        ScriptCase{"UnSubRemovesTheFirstEqualOnly", "+A +B +A -A !", "BA|"},
        ScriptCase{"SameObjectOtherMethodIsAnotherCallback", "+A +a -A !", "a|"},
        ScriptCase{"ClearRemovesEverything", "+A +B C !", "|"},
        ScriptCase{"DisposeIsClear", "+A +b D !", "|"},
        ScriptCase{"UsableAfterClear", "+A C +B !", "B|"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fires in another order than the subscriptions were made, so the log follows the fires. The
// tutorial signals are separate types, and a subscriber to one must not hear its numbered
// siblings.
TEST(SignalBus, DeliversOnlyToTheExactType) {
  SignalBus bus;
  std::vector<std::string> seen;
  bus.Sub<Play>([&](Play) { seen.push_back("play"); });
  bus.Sub<Finish>([&](Finish) { seen.push_back("finish"); });
  bus.Sub<Structs::OnFinishedTutorial>([&](Structs::OnFinishedTutorial) { seen.push_back("t1"); });
  bus.Sub<Structs::OnFinishedTutorial_2>([&](Structs::OnFinishedTutorial_2) { seen.push_back("t2"); });

  bus.Fire(Finish{});
  bus.Fire(Structs::OnFinishedTutorial_2{});
  bus.Fire(Play{});
  bus.Fire(Structs::OnFinishedTutorial_3{});  // nobody
  EXPECT_EQ(seen, (std::vector<std::string>{"finish", "t2", "play"}));
}

// The first callback records the value and then spoils its own parameter. Both recorded entries
// must still read 3 and 250, which fails if the callbacks share one object.
TEST(SignalBus, EachCallbackGetsItsOwnCopyOfTheValue) {
  SignalBus bus;
  std::vector<Structs::OnLevelLoadSignal> seen;
  bus.Sub<Structs::OnLevelLoadSignal>([&](Structs::OnLevelLoadSignal s) {
    seen.push_back(s);
    s.Money = -1;  // must not reach the next callback or the caller
  });
  bus.Sub<Structs::OnLevelLoadSignal>([&](Structs::OnLevelLoadSignal s) { seen.push_back(s); });
  const Structs::OnLevelLoadSignal fired{3, 250};
  bus.Fire(fired);
  // Fatal, because the loop below would pass without checking anything if no callback had run.
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& s : seen) {
    EXPECT_EQ(s.CurrentLevel, 3);
    EXPECT_EQ(s.Money, 250);
  }
  EXPECT_EQ(fired.Money, 250);

  bool finishedSeen = false;
  bus.Sub<Finish>([&](const Finish& f) { finishedSeen = f.Finished && f.stars == 0 && !f.heli; });
  bus.Fire(Finish{{}, true, 0});
  EXPECT_TRUE(finishedSeen);
}

// The dispatch rules that the game leans on: self-removal during a call, re-entrant firing,
// and failures that end a dispatch.
class SelfRemover {
 public:
  SelfRemover(SignalBus& bus, std::string& log) : _bus(bus), _log(log) {}
  void OnPlay(Play) {
    _log += 'S';
    // Must name the same object and method as the subscription, since those two decide which entry
    // is removed.
    _bus.UnSub<Play>(*this, &SelfRemover::OnPlay);
  }

 private:
  SignalBus& _bus;
  std::string& _log;
};

// The first fire logs A, S, B, a: S drops its entry while the dispatch stands on it, and B right
// behind must not be skipped. The second fire logs the three that are left.
TEST(SignalBusDispatch, SelfUnsubscriptionStillReachesEveryOtherCallback) {
  SignalBus bus;
  std::string log;
  Listener a('A', log), b('B', log);
  SelfRemover s(bus, log);
  bus.Sub<Play>(a, &Listener::OnPlay);
  bus.Sub<Play>(s, &SelfRemover::OnPlay);
  bus.Sub<Play>(b, &Listener::OnPlay);
  bus.Sub<Play>(a, &Listener::OnPlayToo);
  bus.Fire(Play{});
  log += '|';
  bus.Fire(Play{});
  EXPECT_EQ(log, "ASBa|ABa");
}

// Both entries are equal, so each call removes the first one still present. Two calls empty the
// list, and the second fire adds nothing after the '|'.
TEST(SignalBusDispatch, SelfUnsubscriptionOfADoubleSubscriptionRemovesOne) {
  SignalBus bus;
  std::string log;
  SelfRemover s(bus, log);
  bus.Sub<Play>(s, &SelfRemover::OnPlay);
  bus.Sub<Play>(s, &SelfRemover::OnPlay);
  bus.Fire(Play{});  // the first removes itself, the second still runs and removes itself
  log += '|';
  bus.Fire(Play{});
  EXPECT_EQ(log, "SS|");
}

// The log reads as a call tree: outer a and r, then F from the nested Finish, then a, r, b from
// the nested Play, and last the outer b. A queue that postponed nested signals would put both
// outer letters first.
TEST(SignalBusDispatch, ReentrantFiringIsDeliveredCompletelyFirst) {
  SignalBus bus;
  std::string log;
  int depth = 0;
  bus.Sub<Play>([&](Play) { log += "a"; });
  bus.Sub<Play>([&](Play) {
    log += "r";
    // Only the first call fires again; the nested one finds depth at 1 and stops, which keeps the
    // recursion finite.
    if (depth++ == 0) {
      bus.Fire(Finish{});  // another type
      bus.Fire(Play{});    // the same type
    }
  });
  bus.Sub<Play>([&](Play) { log += "b"; });
  bus.Sub<Finish>([&](Finish) { log += "F"; });
  bus.Fire(Play{});
  EXPECT_EQ(log, "arFarbb");
}

// The exception passes out of Fire to the caller, so b is not reached and the log stops at "at".
// With the failure switched off, the same three subscriptions give "atb", which shows that none
// was lost and that the bus can dispatch again.
TEST(SignalBusDispatch, AFailingCallbackEndsTheDispatchAndLeavesSubscriptions) {
  SignalBus bus;
  std::string log;
  bool fail = true;
  bus.Sub<Play>([&](Play) { log += "a"; });
  bus.Sub<Play>([&](Play) {
    log += "t";
    if (fail) throw std::runtime_error("boom");
  });
  bus.Sub<Play>([&](Play) { log += "b"; });
  EXPECT_THROW(bus.Fire(Play{}), std::runtime_error);
  EXPECT_EQ(log, "at");
  fail = false;
  bus.Fire(Play{});
  EXPECT_EQ(log, "atatb");
}

// Removal and addition differ in timing: B is gone at once, though its turn was still to come,
// while C waits for the next fire. Hence "x" alone first, then "xC".
TEST(SignalBusDispatch, RemovalsByOthersAndAdditionsTakeEffectForTheNextCallbacks) {
  SignalBus bus;
  std::string log;
  Listener b('B', log), c('C', log);
  bool first = true;
  bus.Sub<Play>([&](Play) {
    log += 'x';
    // Makes the changes once; a second pass would subscribe C again.
    if (!first) return;
    first = false;
    bus.UnSub<Play>(b, &Listener::OnPlay);  // later in this dispatch: not called any more
    bus.Sub<Play>(c, &Listener::OnPlay);    // first called by the next dispatch
  });
  bus.Sub<Play>(b, &Listener::OnPlay);
  bus.Fire(Play{});
  log += '|';
  bus.Fire(Play{});
  EXPECT_EQ(log, "x|xC");
}

// The callback clears the list it is being called from. The entry behind it is not called, and the
// second fire finds nobody, so a single c is logged for two fires.
TEST(SignalBusDispatch, ClearDuringADispatchStopsIt) {
  SignalBus bus;
  std::string log;
  bus.Sub<Play>([&](Play) {
    log += 'c';
    bus.Clear();
  });
  bus.Sub<Play>([&](Play) { log += 'b'; });
  bus.Fire(Play{});
  bus.Fire(Play{});
  EXPECT_EQ(log, "c");
}

// The list starts as r, x, b. The outer r adds n and fires; the nested dispatch logs r, x, n, with
// x removing b on the way. Back in the outer dispatch only x follows, because b is gone and n came
// after that dispatch had begun: "rrxnx".
TEST(SignalBusDispatch, ARemovalInsideANestedDispatchHoldsForTheOuterOne) {
  SignalBus bus;
  std::string log;
  Listener b('B', log);
  int depth = 0;
  bus.Sub<Play>([&](Play) {
    log += 'r';
    if (depth++ > 0) return;
    bus.Sub<Play>([&](Play) { log += 'n'; });  // seen by the nested dispatch, not the outer one
    bus.Fire(Play{});
  });
  bus.Sub<Play>([&](Play) {
    log += 'x';
    bus.UnSub<Play>(b, &Listener::OnPlay);
  });
  bus.Sub<Play>(b, &Listener::OnPlay);
  bus.Fire(Play{});
  EXPECT_EQ(log, "rrxnx");
  log.clear();
  // Any value above 0 makes the first callback return early, so this fire neither nests nor adds
  // another n, and the log shows the settled list r, x, n.
  depth = 1;
  bus.Fire(Play{});
  EXPECT_EQ(log, "rxn");
}

// Clear ends the running dispatch for b, yet must not swallow what is subscribed right after it. A
// is not called in this dispatch but is in the next, giving "c|A".
TEST(SignalBusDispatch, SubscriptionsMadeAfterAClearInADispatchStay) {
  SignalBus bus;
  std::string log;
  Listener a('A', log);
  bool first = true;
  bus.Sub<Play>([&](Play) {
    log += 'c';
    if (!first) return;
    first = false;
    bus.Clear();
    bus.Sub<Play>(a, &Listener::OnPlay);
  });
  bus.Sub<Play>([&](Play) { log += 'b'; });
  bus.Fire(Play{});
  log += '|';
  bus.Fire(Play{});
  EXPECT_EQ(log, "c|A");
}

// The bus is destroyed while its own Fire is still on the stack, so after the callback returns
// Fire must not rely on the bus still existing. The third callback stays silent.
TEST(SignalBusDispatch, DiscardingTheBusInACallbackEndsTheDispatch) {
  auto bus = std::make_unique<SignalBus>();
  std::string log;
  bus->Sub<Play>([&](Play) { log += 'a'; });
  bus->Sub<Play>([&](Play) {
    // Logged before the reset, so the callback uses none of its captures once the bus is gone.
    log += 'd';
    bus.reset();
  });
  bus->Sub<Play>([&](Play) { log += 'b'; });
  bus->Fire(Play{});
  EXPECT_EQ(log, "ad");
  EXPECT_EQ(bus, nullptr);
}

// Subscribers that are engine objects are skipped once destroyed instead of being called.
class ObjectListener : public airlift::Object {
 public:
  explicit ObjectListener(std::string& log) : _log(log) {}
  void OnPlay(Play) { _log += 'o'; }

 private:
  std::string& _log;
};

// The subscriber is destroyed without unsubscribing. The next fire has to pass over its entry and
// still reach the two behind it, so "oAo" becomes "Ao".
TEST(SignalBus, ADestroyedObjectSubscriberIsAnEmptyEntry) {
  SignalBus bus;
  std::string log;
  Listener a('A', log);
  // Held by pointer so that it can be destroyed between the two fires, while the bus keeps its
  // entry.
  auto gone = std::make_unique<ObjectListener>(log);
  ObjectListener kept(log);
  bus.Sub<Play>(*gone, &ObjectListener::OnPlay);
  bus.Sub<Play>(a, &Listener::OnPlay);
  bus.Sub<Play>(kept, &ObjectListener::OnPlay);
  bus.Fire(Play{});
  gone.reset();
  log += '|';
  bus.Fire(Play{});
  EXPECT_EQ(log, "oAo|Ao");
}

struct BaseListener {
  explicit BaseListener(std::string& log) : log(log) {}
  virtual ~BaseListener() = default;
  virtual void OnPlay(Play) { log += 'b'; }
  std::string& log;
};
struct DerivedListener : BaseListener {
  using BaseListener::BaseListener;
  void OnPlay(Play) override { log += 'd'; }
};

// Removal compares the member pointer that was given, not the function it ends up calling. Naming
// the override leaves the entry in place, so a second d is logged; naming the base method removes
// it, and the third fire is silent.
TEST(SignalBus, InheritedAndVirtualMethodsCompareByObjectAndMethod) {
  SignalBus bus;
  std::string log;
  DerivedListener d(log);
  bus.Sub<Play>(d, &BaseListener::OnPlay);  // dispatches virtually
  bus.Fire(Play{});
  bus.UnSub<Play>(d, &DerivedListener::OnPlay);  // another member pointer: not equal
  bus.Fire(Play{});
  bus.UnSub<Play>(d, &BaseListener::OnPlay);
  bus.Fire(Play{});
  EXPECT_EQ(log, "dd");
}

// Two lambdas offer nothing to compare them by, so the token returned by Sub identifies the entry.
// The first fire logs 12, and the second, after removing the first token, only 2.
TEST(SignalBus, PlainCallablesAreRemovedByTheirToken) {
  SignalBus bus;
  std::string log;
  const SignalToken first = bus.Sub<Play>([&](Play) { log += '1'; });
  const SignalToken second = bus.Sub<Play>([&](Play) { log += '2'; });
  EXPECT_NE(first, second);
  bus.UnSub<Finish>(first);  // a token of another type's list removes nothing here
  bus.Fire(Play{});
  bus.UnSub<Play>(first);
  bus.Fire(Play{});
  EXPECT_EQ(log, "122");
}

// The signal values' fields, in order and with their types, as the game's components use them.
static_assert(std::is_empty_v<Structs::OnPlayLevel>);
static_assert(std::is_same_v<decltype(Structs::OnLevelLoadSignal{1, 2}.Money), int32_t>);
static_assert(std::is_same_v<decltype(Structs::OnFinishGame{{}, true, 2}.stars), int32_t>);
static_assert(std::is_same_v<decltype(Structs::OnAttachObject{}.attachedObject), airlift::Ref<::Attachable>>);
// Structs serves as a scope for the signal types and is not meant to be instantiated.
static_assert(!std::is_default_constructible_v<Structs>);

}  // namespace
}  // namespace Template::Scripts::Signal

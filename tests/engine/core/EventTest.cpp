/*
 * Tests that an event's handlers run in the order they were added and are matched for removal by
 * identity: object plus method, function pointer, or key. Handlers write to a log that the tests
 * compare after each run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace {

struct Listener {
  std::vector<std::string>* log;
  engine::Event<>* event;
  void Hit() { log->push_back("hit"); }
  void Once() {
    log->push_back("once");
    // Builds an equal delegate afresh from the same object and method; no handle from Add is
    // needed.
    event->Remove({this, &Listener::Once});
  }
};

std::vector<std::string>* g_log;
void Free() { g_log->push_back("free"); }

}  // namespace

TEST(Events, DelegateIdentity) {
  std::vector<std::string> log;
  engine::Event<> e;
  Listener a{&log, &e}, b{&log, &e};
  e.Add({&a, &Listener::Hit});
  e.Add({&a, &Listener::Hit});  // twice: runs twice
  e.Add({&b, &Listener::Hit});
  e.Invoke();
  EXPECT_EQ(log.size(), 3u);

  log.clear();
  e.Remove({&a, &Listener::Hit});  // one occurrence goes
  e.Remove({&a, &Listener::Once});  // absent: nothing
  e.Invoke();
  EXPECT_EQ(log.size(), 2u);

  g_log = &log;
  log.clear();
  e.Clear();
  e.Add(&Free);
  e.Remove(&Free);
  e.Invoke();
  EXPECT_TRUE(log.empty());
}

TEST(Events, HandlerRemovesItselfWhileTheEventRuns) {
  std::vector<std::string> log;
  engine::Event<> e;
  Listener a{&log, &e}, b{&log, &e};
  e.Add({&a, &Listener::Once});
  e.Add({&b, &Listener::Hit});
  e.Invoke();
  // The first run logs "once" and "hit"; this one adds only "hit".
  e.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"once", "hit", "hit"}));
  EXPECT_EQ(e.Count(), 1);
}

TEST(Events, KeyedCallablesWithArguments) {
  engine::Event<int> e;
  int sum = 0;
  int key = 0;
  e.Add({&key, [&sum](int v) { sum += v; }});
  e.Invoke(5);
  // The key alone picks the handler, so the callable can be null.
  e.Remove({&key, nullptr});
  e.Invoke(5);
  EXPECT_EQ(sum, 5);
}

#include "engine/physics/contact_tracker.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/call_safely.h"
#include "engine/core/scene_object.h"
#include "engine/physics/native.h"

namespace airlift {

// Room for the pairs of a busy level from the start, so that a pair touching for the first
// time mid-level does not grow the lists in the middle of a step.
constexpr size_t kReservedPairs = 64;

ContactTracker::ContactTracker() {
  _current.reserve(kReservedPairs);
  _order.reserve(kReservedPairs);
  _dispatching.reserve(kReservedPairs);
  _previous.reserve(kReservedPairs);
}

namespace {

// Pair order, then step order; for records and their keys alike.
template <class X, class Y>
bool Before(const X& x, const Y& y) {
  if (x.idA != y.idA) return x.idA < y.idA;
  if (x.idB != y.idB) return x.idB < y.idB;
  return x.sequence < y.sequence;
}

template <class X, class Y>
bool SamePair(const X& x, const Y& y) {
  return x.idA == y.idA && x.idB == y.idB;
}

bool Alive(const Ref<Collider>& c) { return c && c->IsLive() && !c->IsDestroying(); }

// Calls `f` on every live behaviour of the collider's object and, when the collider belongs
// to a body on another object, of the body's object too.
template <class F>
void ForReceivers(Collider& c, F&& f) {
  SceneObject* objects[2] = {&c.Owner(), nullptr};
  if (RigidBody* body = c.AttachedRigidBody(); body && &body->Owner() != &c.Owner()) objects[1] = &body->Owner();
  for (SceneObject* o : objects) {
    if (!o) continue;
    // By index: a callback may add components.
    for (size_t i = 0; i < o->Components().size(); ++i) {
      auto* b = dynamic_cast<Behaviour*>(o->Components()[i].get());
      if (!b || !b->IsLive() || b->IsDestroying()) continue;
      f(*b);
    }
  }
}

Collision MakeCollision(const ContactTracker::Record& r, bool fromA) {
  Collision c;
  Collider& self = fromA ? *r.a : *r.b;
  Collider& other = fromA ? *r.b : *r.a;
  c.collider = &other;
  c.rigidbody = other.AttachedRigidBody();
  c.sceneObject = &other.Owner();
  c.thisCollider = &self;
  c.relativeVelocity = fromA ? r.relativeVelocity : -r.relativeVelocity;
  c.impulse = fromA ? r.impulseOnA : -r.impulseOnA;
  c.contactCount = r.count;
  for (int i = 0; i < r.count; ++i) {
    c.contacts[static_cast<size_t>(i)] = r.points[i];
    if (!fromA) c.contacts[static_cast<size_t>(i)].normal = -r.points[i].normal;
  }
  return c;
}

}  // namespace

ContactTracker::Record& ContactTracker::Add(Collider& first, Collider& second, bool trigger) {
  _lastSwapped = second.Id() < first.Id();
  Record& r = _current.emplace_back();
  r.a.Reset(_lastSwapped ? &second : &first);
  r.b.Reset(_lastSwapped ? &first : &second);
  r.idA = r.a->Id();
  r.idB = r.b->Id();
  r.sequence = _sequence++;
  r.trigger = trigger;
  return r;
}

void ContactTracker::Clear() {
  _current.clear();
  _previous.clear();
}

void ContactTracker::Dispatch(bool stepped) {
  if (!stepped) return;
  // Sort keys to this step's records, then merge each pair's records into `_dispatching`:
  // the points of the latest, the impulses of all.
  _order.clear();
  for (size_t i = 0; i < _current.size(); ++i) {
    const Record& r = _current[i];
    _order.push_back({r.idA, r.idB, r.sequence, static_cast<uint32_t>(i)});
  }
  std::sort(_order.begin(), _order.end(), [](const Key& x, const Key& y) { return Before(x, y); });
  _dispatching.clear();
  for (const Key& key : _order) {
    const Record& next = _current[key.index];
    if (_dispatching.empty() || !SamePair(_dispatching.back(), key)) {
      _dispatching.push_back(next);
      continue;
    }
    Record& merged = _dispatching.back();
    const glm::vec3 impulse = merged.impulseOnA + next.impulseOnA;
    const bool sameStep = merged.sequence + 1 == next.sequence;
    if (sameStep && merged.count < Collision::kMaxContacts) {
      // Another point of the same manifold.
      merged.points[merged.count++] = next.points[0];
      merged.sequence = next.sequence;
      merged.impulseOnA = impulse;
    } else {
      const int count = merged.count;
      ContactPoint points[Collision::kMaxContacts];
      std::copy(merged.points, merged.points + count, points);
      merged = next;
      merged.impulseOnA = impulse;
      if (sameStep) {
        std::copy(points, points + count, merged.points);
        merged.count = count;
      }
    }
  }
  // A callback may step the world again, adding to `_current`.
  _current.clear();

  // Walk both sorted lists: new pairs enter, kept ones stay, missing ones exit.
  size_t p = 0;
  for (const Record& r : _dispatching) {
    while (p < _previous.size() && Before(_previous[p], r) && !SamePair(_previous[p], r)) {
      SendExit(_previous[p]);
      ++p;
    }
    const bool kept = p < _previous.size() && SamePair(_previous[p], r);
    SendEnterOrStay(r, !kept);
    if (kept) ++p;
  }
  for (; p < _previous.size(); ++p) SendExit(_previous[p]);
  std::swap(_previous, _dispatching);
  _dispatching.clear();
}

void ContactTracker::SendEnterOrStay(const Record& r, bool enter) {
  if (!Alive(r.a) || !Alive(r.b)) return;
  if (r.trigger) {
    Collider& a = *r.a;
    Collider& b = *r.b;
    ForReceivers(a, [&](Behaviour& x) {
      CallSafely(x, enter ? "OnTriggerEnter" : "OnTriggerStay", [&] { enter ? x.OnTriggerEnter(b) : x.OnTriggerStay(b); });
    });
    if (!Alive(r.a) || !Alive(r.b)) return;
    ForReceivers(b, [&](Behaviour& x) {
      CallSafely(x, enter ? "OnTriggerEnter" : "OnTriggerStay", [&] { enter ? x.OnTriggerEnter(a) : x.OnTriggerStay(a); });
    });
    return;
  }
  const Collision forA = MakeCollision(r, true);
  const Collision forB = MakeCollision(r, false);
  ForReceivers(*r.a, [&](Behaviour& x) {
    CallSafely(x, enter ? "OnCollisionEnter" : "OnCollisionStay",
               [&] { enter ? x.OnCollisionEnter(forA) : x.OnCollisionStay(forA); });
  });
  if (!Alive(r.a) || !Alive(r.b)) return;
  ForReceivers(*r.b, [&](Behaviour& x) {
    CallSafely(x, enter ? "OnCollisionEnter" : "OnCollisionStay",
               [&] { enter ? x.OnCollisionEnter(forB) : x.OnCollisionStay(forB); });
  });
}

void ContactTracker::SendExit(const Record& r) {
  // A collider that was disabled or destroyed leaves quietly, as in the reference engines.
  if (!Alive(r.a) || !Alive(r.b)) return;
  if (r.trigger) {
    Collider& a = *r.a;
    Collider& b = *r.b;
    ForReceivers(a, [&](Behaviour& x) { CallSafely(x, "OnTriggerExit", [&] { x.OnTriggerExit(b); }); });
    if (!Alive(r.a) || !Alive(r.b)) return;
    ForReceivers(b, [&](Behaviour& x) { CallSafely(x, "OnTriggerExit", [&] { x.OnTriggerExit(a); }); });
    return;
  }
  Collision forA = MakeCollision(r, true);
  Collision forB = MakeCollision(r, false);
  forA.contactCount = forB.contactCount = 0;
  ForReceivers(*r.a, [&](Behaviour& x) { CallSafely(x, "OnCollisionExit", [&] { x.OnCollisionExit(forA); }); });
  if (!Alive(r.a) || !Alive(r.b)) return;
  ForReceivers(*r.b, [&](Behaviour& x) { CallSafely(x, "OnCollisionExit", [&] { x.OnCollisionExit(forB); }); });
}

}  // namespace airlift

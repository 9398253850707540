#include "engine/physics/contact_tracker.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/call_safely.h"
#include "engine/core/scene_object.h"
#include "engine/physics/native.h"

namespace airlift {

// Room for the pairs of a busy level from the start, so that a pair touching for the first
// time mid-level does not grow the lists in the middle of a step: a long chain of bots and
// ragdolls lying on a roof touches in some hundreds of pairs.
constexpr size_t kReservedPairs = 512;

ContactTracker::ContactTracker() {
  _current.reserve(kReservedPairs);
  _slots.assign(4 * kReservedPairs, 0);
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

bool SamePair(const ContactTracker::Record& x, const ContactTracker::Record& y) {
  return x.idA == y.idA && x.idB == y.idB;
}

size_t PairHash(uint64_t idA, uint64_t idB) {
  const uint64_t h = (idA * 0x9e3779b97f4a7c15ull) ^ (idB + 0x632be59bd9b4e019ull + (idA << 6) + (idA >> 2));
  return static_cast<size_t>(h ^ (h >> 29));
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

ContactTracker::Record& ContactTracker::PairRecord(Collider& a, Collider& b, bool& made) {
  const uint64_t idA = a.Id();
  const uint64_t idB = b.Id();
  if (2 * (_current.size() + 1) > _slots.size()) {
    // Kept at most half full: grown (rarely, a level with more pairs than ever before) and
    // filled again from the records.
    _slots.assign(2 * _slots.size(), 0);
    const size_t mask = _slots.size() - 1;
    for (size_t i = 0; i < _current.size(); ++i) {
      size_t at = PairHash(_current[i].idA, _current[i].idB) & mask;
      while (_slots[at] != 0) at = (at + 1) & mask;
      _slots[at] = static_cast<uint32_t>(i + 1);
    }
  }
  const size_t mask = _slots.size() - 1;
  size_t at = PairHash(idA, idB) & mask;
  for (; _slots[at] != 0; at = (at + 1) & mask) {
    Record& r = _current[_slots[at] - 1];
    if (r.idA == idA && r.idB == idB) {
      made = false;
      return r;
    }
  }
  _slots[at] = static_cast<uint32_t>(_current.size() + 1);
  Record& r = _current.emplace_back();
  r.a.Reset(&a);
  r.b.Reset(&b);
  r.idA = idA;
  r.idB = idB;
  made = true;
  return r;
}

void ContactTracker::Add(Collider& first, Collider& second, bool trigger, const ContactPoint& point,
                         const glm::vec3& impulseOnFirst, const glm::vec3& firstVelocity,
                         const glm::vec3& secondVelocity) {
  const bool swapped = second.Id() < first.Id();
  ContactPoint p = point;
  if (swapped) p.normal = -point.normal;
  const glm::vec3 impulse = swapped ? -impulseOnFirst : impulseOnFirst;
  const glm::vec3 relativeVelocity = swapped ? firstVelocity - secondVelocity : secondVelocity - firstVelocity;
  const uint64_t sequence = _sequence++;
  bool made = false;
  Record& r = PairRecord(swapped ? second : first, swapped ? first : second, made);
  if (made) {
    r.sequence = sequence;
    r.trigger = trigger;
    r.points[0] = p;
    r.count = 1;
    r.impulseOnA = impulse;
    r.relativeVelocity = relativeVelocity;
    return;
  }
  // Points of one manifold come one after the other: they gather in one record. A later
  // step's (or another manifold's) start the points again; the impulses add up throughout.
  const bool sameStep = r.sequence + 1 == sequence;
  r.impulseOnA = r.impulseOnA + impulse;
  if (sameStep && r.count < Collision::kMaxContacts) {
    r.points[r.count++] = p;
    r.sequence = sequence;
    return;
  }
  r.sequence = sequence;
  r.trigger = trigger;
  r.relativeVelocity = relativeVelocity;
  if (!sameStep) {
    r.points[0] = p;
    r.count = 1;
  }
}

void ContactTracker::ClearPairs() {
  _current.clear();
  std::fill(_slots.begin(), _slots.end(), 0u);
}

void ContactTracker::Clear() {
  ClearPairs();
  _previous.clear();
}

void ContactTracker::Dispatch(bool stepped) {
  if (!stepped) return;
  // This step's records, one per pair, in pair order.
  _order.clear();
  for (size_t i = 0; i < _current.size(); ++i) {
    const Record& r = _current[i];
    _order.push_back({r.idA, r.idB, r.sequence, static_cast<uint32_t>(i)});
  }
  std::sort(_order.begin(), _order.end(), [](const Key& x, const Key& y) { return Before(x, y); });
  _dispatching.clear();
  for (const Key& key : _order) _dispatching.push_back(_current[key.index]);
  // A callback may step the world again, adding to `_current`.
  ClearPairs();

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

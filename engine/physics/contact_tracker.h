#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"

namespace airlift {

// Turns the contact pairs seen during the world steps of one fixed step into enter, stay and
// exit callbacks, once per pair and fixed step, however many steps saw the pair. Internal to
// the physics library.
class ContactTracker {
 public:
  ContactTracker();

  // One touching pair as one step saw it, from `a`'s side: normals from b to a.
  struct Record {
    Ref<Collider> a, b;  // a has the lower id
    uint64_t idA = 0, idB = 0;
    uint64_t sequence = 0;
    bool trigger = false;
    ContactPoint points[Collision::kMaxContacts];
    int count = 0;
    glm::vec3 impulseOnA{0.0f};      // N s
    glm::vec3 relativeVelocity{0.0f};  // m/s, b's velocity minus a's
  };

  // One touching point as one step saw it, from `first`'s side: its normal points from
  // `second` to `first`, `impulseOnFirst` is what the step applied to `first`, the velocities
  // are the bodies' before the step. Merged at once into its pair's record for the fixed
  // step (the points of the latest step, the impulses of all), so that a pile touching for
  // many substeps keeps one record per pair rather than one per point and substep.
  void Add(Collider& first, Collider& second, bool trigger, const ContactPoint& point, const glm::vec3& impulseOnFirst,
           const glm::vec3& firstVelocity, const glm::vec3& secondVelocity);
  // Sends the callbacks for the records added since the last call. `stepped`: false when no
  // world step happened since then, so the previous contacts simply carry on.
  void Dispatch(bool stepped);
  void Clear();

 private:
  void SendEnterOrStay(const Record& r, bool enter);
  void SendExit(const Record& r);

  // The record of the pair (a, b) in `_current`, made when there is none yet.
  Record& PairRecord(Collider& a, Collider& b, bool& made);
  void ClearPairs();
  // A record's place in `_current` with its sort key: sorting these moves 32 bytes where a
  // record (two Refs, four points) would be copied whole.
  struct Key {
    uint64_t idA, idB, sequence;
    uint32_t index;
  };
  // This fixed step's records, one per pair, found through `_slots` (open addressing on the
  // pair's ids; index + 1 into `_current`, 0 empty; a power of two in size).
  std::vector<Record> _current;
  std::vector<uint32_t> _slots;
  std::vector<Key> _order;
  std::vector<Record> _dispatching;
  std::vector<Record> _previous;
  uint64_t _sequence = 0;
};

}  // namespace airlift

#include "engine/physics/chain_snapshot.h"

#include "engine/core/transform.h"

namespace airlift {

void TakeChain(const SceneObject& o, std::vector<ChainLink>& chain) {
  // Deeper than a bot's hand below the scene's root: a handle put in the hand during play, or
  // a ragdoll's bone, records its longer chain without growing the list link by link.
  constexpr size_t kRoom = 24;
  if (chain.capacity() < kRoom) chain.reserve(kRoom);
  size_t count = 0;
  for (const SceneObject* s = &o; s; s = s->Parent()) {
    if (count == chain.size()) chain.emplace_back();
    ChainLink& link = chain[count++];
    const Transform& t = s->GetTransform();
    // Ref wants a mutable target; it is only compared, never written through.
    if (!(link.object == s)) link.object.Reset(const_cast<SceneObject*>(s));
    link.version = t.Version();
    link.position = t.LocalPosition();
    link.rotation = t.LocalRotation();
    link.scale = t.LocalScale();
  }
  chain.resize(count);
}

bool ChainMatches(const SceneObject& o, const std::vector<ChainLink>& chain, size_t poseLinks) {
  size_t i = 0;
  for (const SceneObject* s = &o; s; s = s->Parent(), ++i) {
    if (i == chain.size()) return false;
    const ChainLink& link = chain[i];
    if (!(link.object == s)) return false;
    const Transform& t = s->GetTransform();
    if (t.Version() == link.version) continue;  // not written since: the values are the recorded ones
    if (t.LocalScale() != link.scale) return false;
    if (i < poseLinks && (t.LocalPosition() != link.position || t.LocalRotation() != link.rotation)) return false;
  }
  return i == chain.size();
}

bool ChainMatchesUpTo(const SceneObject& o, const std::vector<ChainLink>& chain, size_t links, const SceneObject& top) {
  if (links >= chain.size()) return false;
  const SceneObject* s = &o;
  for (size_t i = 0; i < links; ++i, s = s->Parent()) {
    if (!s) return false;
    const ChainLink& link = chain[i];
    if (!(link.object == s)) return false;
    const Transform& t = s->GetTransform();
    if (t.Version() == link.version) continue;
    if (t.LocalScale() != link.scale || t.LocalPosition() != link.position || t.LocalRotation() != link.rotation) {
      return false;
    }
  }
  return s == &top;
}

}  // namespace airlift

#pragma once

#include <optional>

namespace airlift {
class ParticleAttachment;
class RopeActor;
}  // namespace airlift

// A rope's two ends: its particle attachments 0 (the start) and 1 (the end), counted in
// component order among those not being destroyed. Here, below both the game flow and the rope
// package, so that both read the ends the same way. Stateless.
class RopeEnds {
 public:
  RopeEnds() = delete;

  // Attachment `id` of the rope's object; null outside the list.
  static airlift::ParticleAttachment* Attachment(int id, const airlift::RopeActor& rope);
  // How far apart the targets of attachments 0 and 1 are (m, world); none without both targets.
  static std::optional<float> Distance(const airlift::RopeActor& rope);
};

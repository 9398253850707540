#pragma once

// What the level's controller reads and writes on anything the rope can fasten. The game's
// Attachable (and so every Bot) implements it; the controller finds bots by their registered
// type name "Bot" and talks to them only through this, so it needs no character header.
class IAttachable {
 public:
  virtual ~IAttachable() = default;

  virtual bool IsAttached() const = 0;
  // Only ever set to true during a level; nothing detaches a fastened thing.
  virtual void SetIsAttached(bool value) = 0;
};

#pragma once

// Reads the touching points of a world step into the contact tracker. Internal to the
// physics library.

#include "engine/physics/physics.h"

namespace airlift {

class ContactTracker;

// One record per touching manifold point, with the impulses the solver applied and the
// bodies' relative velocity before the step.
void RecordContacts(const Physics::World& world, ContactTracker& contacts);

}  // namespace airlift

#include "tests/game/flow/stand_ins.h"

#include "engine/reflect/type_registry.h"

static const airlift::TypeRegistration<Bot> botRegistration("Bot");
static const airlift::TypeRegistration<Helicopter> heliRegistration("Helicopter");
static const airlift::TypeRegistration<Rope> ropeRegistration("Rope");
static const airlift::TypeRegistration<RopeLengthChecker> checkerRegistration("RopeLengthChecker");

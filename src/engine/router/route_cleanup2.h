// The second clean-up lives with the first (route_cleanup.h).
#pragma once

#include "engine/router/route_cleanup.h"

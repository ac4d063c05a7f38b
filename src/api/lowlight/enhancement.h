// The low-light enhancer's place in a handle.
#pragma once

#include "api/session.h"

namespace zeph {

/// Creates the handle's enhancer and its parameter block.
Result ZEPH_InitHLowligth(VozirevSession& session);

}  // namespace zeph

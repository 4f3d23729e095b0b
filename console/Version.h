// The program's version, as the build states it.
#pragma once

namespace grulk {

#ifdef GRULK_VERSION
constexpr const char* programVersion = GRULK_VERSION;
#else
constexpr const char* programVersion = "0";
#endif

}  // namespace grulk

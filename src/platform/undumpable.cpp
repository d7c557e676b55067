/*
 * Clears and reads the kernel's per-process dumpable flag; a failed read counts as dumpable.
 */
#include "platform/undumpable.hpp"

#include <sys/prctl.h>

namespace daredove {

bool make_process_undumpable() { return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0; }

bool process_is_dumpable() { return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0; }

}  // namespace daredove

// Keeps the launcher's memory, where the accounts' secrets live (the authorization code, the
// Microsoft, Xbox Live, XSTS and Minecraft tokens), out of core dumps and out of reach of the
// user's other processes: a process that is not dumpable leaves no core, and only a
// privileged one may trace it or read its /proc/<pid>/mem. Programs it starts are dumpable
// again from their exec on (the game keeps its crash dumps).
#pragma once

namespace daredove {

// Makes the process non-dumpable; false when the system refused. Called first at start-up,
// before any secret exists.
bool make_process_undumpable();

// Whether the process may leave a core or be traced by the user's other processes.
bool process_is_dumpable();

}  // namespace daredove

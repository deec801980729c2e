#pragma once
// Whether the application's log writes to the terminal (standard error) now, however its sink was chosen: a
// message meant for the terminal as well as the log is then written once.
namespace tolvane {
bool logGoesToTerminal();
} // namespace tolvane

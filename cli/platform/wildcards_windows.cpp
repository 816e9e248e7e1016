// The C run-time expands the wildcards of the arguments ("*.png" into the names of the
// files it matches), as a POSIX shell does for the program there: Windows' command
// interpreters leave that to each program. A quoted argument, and a pattern that
// matches nothing, stay as they are. The MinGW-w64 run-time reads this at start-up.
extern "C" {
int _dowildcard = -1;
}

// The one way deep code ends the program: throw ProgramExit; main catches it,
// flushes what was written, restores the terminal and returns the code.
#pragma once

#include <string>

namespace kvl {

// Exit codes, as the README and the man page list them.
namespace exitcode {
constexpr int Ok = 0;
constexpr int NotListable = 2;        // -G: a file to list does not open or is the output document
constexpr int BadCommandLine = 2;     // a mistake on the command line, or -o - onto a terminal or for the menu
constexpr int NoRoom = 3;             // -G: the margins leave no room on a line
constexpr int ReadFailure = 100;      // reading the input file or standard input failed
constexpr int WriteFailure = 101;     // writing or closing the output file, standard output or the screen failed
constexpr int OpenFailure = 102;      // the output file cannot be created or emptied, another kvl is writing it,
                                      // or it is another's link in a shared folder
constexpr int EndOfInput = 104;       // standard input ended while a key or answer was awaited
constexpr int BadSetting = 107;       // an environment variable holds a value kvl does not accept
constexpr int DumbTerminal = 108;     // the menu was asked for on a terminal that cannot place the cursor
constexpr int PrinterFailure = 160;   // the print command cannot be started, fails or stops reading
}  // namespace exitcode

struct ProgramExit {
  int code = exitcode::Ok;
  std::string message;  // one line for standard error, without "kvl: "; empty for none
  int signal = 0;       // nonzero: re-raise this signal once everything is flushed
  // What a screen shows of the failure when it has more to say in a line
  // than message: a print command's first line on standard error and how
  // it ended. Empty: message.
  std::string detail = {};
};

// "kvl: NAME: strerror(errnum)" style failure.
[[noreturn]] void failWith(int code, const std::string& name, int errnum);

}  // namespace kvl

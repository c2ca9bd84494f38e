/*
 * Turns an errno value into a thrown ProgramExit; signal stays 0.
 */
#include "os/program_exit.h"

#include <cstring>

namespace kvl {

void failWith(int code, const std::string& name, int errnum) {
  throw ProgramExit{code, name + ": " + std::strerror(errnum)};
}

}  // namespace kvl

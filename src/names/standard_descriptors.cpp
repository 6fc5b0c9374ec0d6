/*
 * Fills gaps among the three standard descriptors, and must run before other files are opened.
 */
#include "names/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace outline_extrude {

void HoldClosedStandardDescriptors() {
  // Ascending order matters: open returns the lowest free descriptor, so those below fd must
  // already be taken.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDONLY);  // lands on fd
  }
}

}  // namespace outline_extrude

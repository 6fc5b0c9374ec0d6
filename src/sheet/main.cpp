// outline-extrude-sheet -o DIR TABLE.csv ...: one contact sheet of the 27 views of each
// converted table, in DIR.
#include "sheet/sheet_command.h"

#include <malloc.h>

#include <cstdio>

int main(int argc, char* argv[]) {
  // Decoding a view takes megabytes of buffers. Kept by the allocator once freed, instead
  // of going back to the system, they are not faulted in anew for each of the 27 views,
  // which took two thirds of a sheet's time on a virtual machine (1.0 s against 0.38 s).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  return outline_extrude::sheet::RunOutlineExtrudeSheet(argc, argv, stdout, stderr);
}

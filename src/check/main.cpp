// outline-extrude-check [--json] TABLE.csv ...: reports, line by line, how each outline
// table will be read and what its prisms will lack, without converting anything.
#include "check/check_command.h"

#include <cstdio>

int main(int argc, char* argv[]) {
  return outline_extrude::check::RunOutlineExtrudeCheck(argc, argv, stdout, stderr);
}

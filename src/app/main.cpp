// outline-extrude TABLE.csv ...: extrudes the polygon outlines of each table into
// prisms, writes them as STL, PLY, VTK and VTP files and 54 pictures next to the table.
#include "app/driver.h"

int main(int argc, char* argv[]) {
  return outline_extrude::ExitStatusFor(outline_extrude::RunOutlineExtrude(argc, argv));
}

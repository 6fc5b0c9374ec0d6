// outline-extrude-import SOURCE... [-o TABLE.csv]: writes the polygons of GIS vector
// sources as outline tables for outline-extrude.
#include "import/import_command.h"

#include <cstdio>

int main(int argc, char* argv[]) {
  return outline_extrude::import::RunOutlineExtrudeImport(argc, argv, stdout, stderr);
}

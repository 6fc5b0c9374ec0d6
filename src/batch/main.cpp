// outline-extrude-batch [OPTIONS] PATH...: converts every table named, and every table
// in every folder named, with one outline-extrude process per table, several at once.
#include "batch/batch_command.h"

int main(int argc, char* argv[]) { return outline_extrude::batch::RunBatchCommand(argc, argv); }

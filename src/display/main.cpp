// outline-extrude-with-display COMMAND [ARGUMENT...]: runs COMMAND with an X display
// that can render, starting a private Xvfb when there is none.
#include "display/with_display_command.h"

int main(int argc, char* argv[]) { return outline_extrude::display::RunWithDisplay(argc, argv); }

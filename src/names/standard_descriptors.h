// Standard descriptors: every command of ours first makes sure that descriptors 0, 1 and 2
// are open, since a file it opens later would otherwise land on a closed one and receive
// the messages or the report meant for it. Touches only descriptors that are closed.
#pragma once

namespace outline_extrude {

// Opens /dev/null for reading onto each of descriptors 0 to 2 that is closed, so that a
// write to it still fails, as it would have on the closed descriptor.
void HoldClosedStandardDescriptors();

}  // namespace outline_extrude

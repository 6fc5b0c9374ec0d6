// How every write of ours is judged first: by the writer's error code. A writer that
// does not report every failure gets a check of its file on top (the PLY writer, in
// WriteMeshFile).
#pragma once

#include <vtkErrorCode.h>

namespace outline_extrude {

// Runs the writer; true exactly when its error code is "no error" afterwards. The
// value Write() returns is not consulted. Prints nothing of its own.
template <typename Writer>
bool WroteWithoutError(Writer* writer) {
  writer->Write();
  return writer->GetErrorCode() == vtkErrorCode::NoError;
}

}  // namespace outline_extrude

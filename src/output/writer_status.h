// How every write of ours is judged: by the writer's error code alone.
#pragma once

#include <vtkErrorCode.h>

// Runs the writer; true exactly when its error code is "no error" afterwards. The
// value Write() returns is not consulted.
template <typename Writer>
bool WroteWithoutError(Writer* writer) {
  writer->Write();
  return writer->GetErrorCode() == vtkErrorCode::NoError;
}

// Reading back what a writer of ours left: a file through one of the library's readers,
// its output kept after the reader is gone.
#pragma once

#include <vtkSmartPointer.h>

#include <string>
#include <type_traits>

namespace outline_extrude {

// The output of a new Reader (vtkSTLReader, vtkPNGReader, ...) after reading `path`:
// whatever the reader made of it, an empty data set when it could read nothing.
template <typename Reader>
auto ReadBack(const std::string& path) {
  auto reader = vtkSmartPointer<Reader>::New();
  reader->SetFileName(path.c_str());
  reader->Update();
  using Output = std::remove_pointer_t<decltype(reader->GetOutput())>;
  return vtkSmartPointer<Output>(reader->GetOutput());
}

}  // namespace outline_extrude

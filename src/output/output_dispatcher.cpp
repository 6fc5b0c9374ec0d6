/*
 * Looks up the last three characters of a name in a fixed table and calls the matching writer
 * through one shared function signature, which mesh writers fit by ignoring the display.
 */
#include "output/output_dispatcher.h"

#include "output/mesh_file_writer.h"
#include "output/snapshot_renderer.h"

#include <vtkJPEGWriter.h>
#include <vtkPLYWriter.h>
#include <vtkPNGWriter.h>
#include <vtkPolyDataWriter.h>
#include <vtkSTLWriter.h>
#include <vtkXMLPolyDataWriter.h>

namespace outline_extrude {

namespace {

using OutputOperation = bool (*)(const std::string&, vtkPolyData*, const DisplayConnection*);

// A mesh file needs no display.
template <typename Writer>
bool WriteMesh(const std::string& name, vtkPolyData* mesh, const DisplayConnection*) {
  return WriteMeshFile<Writer>(name, mesh);
}

struct OutputFormat {
  // Held without the dot and exactly three characters long, since a longer or shorter one could
  // never equal the suffix cut from a name.
  const char* extension;
  OutputOperation write;
};

// The dispatcher's whole vocabulary, tested in this order.
constexpr OutputFormat OutputFormats[] = {
    {"stl", WriteMesh<vtkSTLWriter>},         {"ply", WriteMesh<vtkPLYWriter>},
    {"vtp", WriteMesh<vtkXMLPolyDataWriter>}, {"vtk", WriteMesh<vtkPolyDataWriter>},
    {"png", WriteSnapshot<vtkPNGWriter>},     {"jpg", WriteSnapshot<vtkJPEGWriter>},
};

}  // namespace

bool WriteOutput(const std::string& name, vtkPolyData* mesh, const DisplayConnection* display) {
  // The size test comes first so that the index cannot wrap below zero: "a.stl" passes with its
  // dot at index 1, ".stl" is refused.
  if (name.size() <= 4 || name[name.size() - 4] != '.') return false;
  const std::string extension = name.substr(name.size() - 3);
  for (const OutputFormat& format : OutputFormats) {
    // A null mesh stops here, before the writer, which requires one.
    if (extension == format.extension) return mesh != nullptr && format.write(name, mesh, display);
  }
  // "a.STL" ends here too, without a message.
  return false;
}

}  // namespace outline_extrude

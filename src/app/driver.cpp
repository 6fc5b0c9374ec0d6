#include "app/driver.h"

#include "app/view_sweep.h"
#include "input/outline_table_reader.h"
#include "mesh/prism_builder.h"
#include "names/output_names.h"
#include "names/stages.h"
#include "names/standard_descriptors.h"
#include "output/display_connection.h"
#include "output/failure_report.h"
#include "output/output_dispatcher.h"
#include "output/run_interruption.h"

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace outline_extrude {

namespace {

// Runs one table through every stage, its pictures drawn through `display`; returns 0
// or the stage that failed.
int ConvertTable(const std::string& tablePath, const DisplayConnection& display) {
  if (!HasTableName(tablePath)) return NameStage;
  const std::string baseName = BaseName(tablePath);

  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  OutlineList outlines;
  if (!mesh ||
      !WithinMemory(tablePath, [&] { return ReadOutlineTable(outlines, mesh, tablePath); })) {
    return ReadStage;
  }
  if (!WithinMemory(tablePath, [&] { return BuildPrismMesh(outlines, mesh); })) return BuildStage;
  for (const MeshFile& file : MeshFiles) {
    const std::string name = baseName + file.extension;
    if (!WithinMemory(name, [&] { return WriteOutput(name, mesh); })) return file.stage;
  }
  return RunViewSweep(mesh, baseName, &display);
}

}  // namespace

int RunOutlineExtrude(int argc, const char* const argv[]) {
  // Started with standard error closed, an earlier output opened for writing in place once
  // landed on descriptor 2 and took the run's messages.
  HoldClosedStandardDescriptors();
  // VTK's own messages once carried colour codes into files and pipes.
  PlainLibraryMessagesUnlessTerminal();
  if (argc < 1) return -1;
  // Signals, a size limit and a lost display end the run without leaving a cut file.
  const RunInterruptionGuard interruptions;
  // One connection for the whole run, lent to every picture's new window: the OpenGL
  // driver is set up once a run instead of once a picture (the window and its context
  // stay new for every picture), and a virtual X server started without -noreset never
  // sees its last client leave between two pictures and resets under the next one.
  const DisplayConnection display;
  for (int position = 1; position < argc; ++position) {
    SetDisplayLossStatuses(ExitStatusFor(ExitCodeFor(JpegStage, position)),
                           ExitStatusFor(ExitCodeFor(PngStage, position)));
    const int failedStage = ConvertTable(argv[position], display);
    if (failedStage != NoFailure) return ExitCodeFor(failedStage, position);
  }
  return 0;
}

int ExitStatusFor(int exitCode) {
  const int lowByte = static_cast<int>(static_cast<unsigned int>(exitCode) & 0xFFu);
  return exitCode != 0 && lowByte == 0 ? 1 : lowByte;
}

}  // namespace outline_extrude

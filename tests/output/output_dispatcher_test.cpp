// Output dispatcher and mesh file writers: which names are written in which format, which
// are refused without touching the disk, and what every mesh file holds when the library's
// own reader takes it back. Picture names appear only where they are refused before any
// scene is built (a null mesh); rendering is tested with the snapshot renderer.
#include "output/output_dispatcher.h"

#include "support/case_names.h"
#include "support/file_contents.h"
#include "support/read_back.h"
#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkIntArray.h>
#include <vtkPLYReader.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkSTLReader.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkXMLPolyDataReader.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace outline_extrude {

namespace {

// The file format a name should produce; None when the name is refused.
enum class Format { None, Stl, Ply, LegacyVtk, XmlVtp };

struct NameCase {
  const char* name;  // a readable test name
  const char* outputName;
  Format format;
};

void PrintTo(const NameCase& nameCase, std::ostream* out) {
  *out << nameCase.name << " (\"" << nameCase.outputName << "\")";
}

const NameCase NameCases[] = {
    {"FiveCharacterName", "a.stl", Format::Stl},
    {"FourCharacterName", ".stl", Format::None},
    {"ThreeCharacterName", "stl", Format::None},
    {"EmptyName", "", Format::None},
    {"Stl", "mesh.stl", Format::Stl},
    {"Ply", "mesh.ply", Format::Ply},
    {"LegacyVtk", "mesh.vtk", Format::LegacyVtk},
    {"XmlVtp", "mesh.vtp", Format::XmlVtp},
    {"DoubleDotBeforeVtk", "mesh..vtk", Format::LegacyVtk},
    {"DotsElsewhereIgnored", "my.mesh.v1.vtp", Format::XmlVtp},
    {"UpperCaseStl", "mesh.STL", Format::None},
    {"MixedCaseStl", "mesh.Stl", Format::None},
    {"UpperCasePly", "mesh.PLY", Format::None},
    {"FourLetterJpeg", "mesh.jpeg", Format::None},
    {"FourLetterTiff", "mesh.tiff", Format::None},
    {"UnknownExtension", "mesh.txt", Format::None},
    {"NoDotBeforeExtension", "mesh_stl", Format::None},
    {"TrailingSpace", "mesh.stl ", Format::None},
    {"ExtensionInsideThePath", "mesh.stl.txt", Format::None},
};

// A fresh, empty working directory for one test, so that bare names such as "a.stl" land
// in it; the previous working directory comes back afterwards.
class OutputDispatcherTest : public testing::Test {
 protected:
  void SetUp() override { inDirectory_.emplace(directory_.Path()); }
  void TearDown() override { inDirectory_.reset(); }

  std::vector<std::string> DirectoryEntries() const {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(directory_.Path())) {
      entries.push_back(entry.path().filename().string());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }

 private:
  // Removed after TearDown has taken the working directory back out of it.
  ScratchDirectory directory_{"output_dispatcher_"};
  std::optional<ScopedWorkingDirectory> inDirectory_;
};

class OutputDispatcherNames : public OutputDispatcherTest,
                              public testing::WithParamInterface<NameCase> {};

// A tetrahedron of four points and four triangles, with a group and a colour per point.
constexpr double Positions[4][3] = {{0, 0, 0}, {2.5, 0, 0.1}, {0, -3, 0.25}, {0.75, 1, 4}};
constexpr vtkIdType Triangles[4][3] = {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}};
constexpr int Groups[4] = {-3, 0, 7, 2147483647};
constexpr unsigned char Colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {12, 34, 56}};

vtkSmartPointer<vtkPolyData> MakeTetrahedron() {
  auto points = vtkSmartPointer<vtkPoints>::New();
  auto group = vtkSmartPointer<vtkIntArray>::New();
  auto rgb = vtkSmartPointer<vtkUnsignedCharArray>::New();
  group->SetName("Group");
  rgb->SetName("RGB");
  rgb->SetNumberOfComponents(3);
  for (int id = 0; id < 4; ++id) {
    points->InsertNextPoint(Positions[id]);
    group->InsertNextValue(Groups[id]);
    rgb->InsertNextTypedTuple(Colours[id]);
  }
  auto triangles = vtkSmartPointer<vtkCellArray>::New();
  for (const auto& triangle : Triangles) triangles->InsertNextCell(3, triangle);

  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mesh->SetPoints(points);
  mesh->GetPointData()->AddArray(group);
  mesh->GetPointData()->AddArray(rgb);
  mesh->GetPointData()->SetActiveScalars("RGB");
  mesh->SetPolys(triangles);
  return mesh;
}

// Same points in the same order, the same triangles with the same ids.
void ExpectSameGeometry(vtkPolyData* mesh) {
  ASSERT_EQ(mesh->GetNumberOfPoints(), 4);
  for (vtkIdType id = 0; id < 4; ++id) {
    double position[3];
    mesh->GetPoint(id, position);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(position[axis], static_cast<float>(Positions[id][axis])) << "point " << id;
    }
  }
  ASSERT_EQ(mesh->GetNumberOfPolys(), 4);
  auto ids = vtkSmartPointer<vtkIdList>::New();
  for (vtkIdType cell = 0; cell < 4; ++cell) {
    mesh->GetPolys()->GetCellAtId(cell, ids);
    ASSERT_EQ(ids->GetNumberOfIds(), 3);
    for (vtkIdType corner = 0; corner < 3; ++corner) {
      EXPECT_EQ(ids->GetId(corner), Triangles[cell][corner]) << "triangle " << cell;
    }
  }
}

void ExpectColours(vtkPolyData* mesh) {
  auto* rgb = vtkUnsignedCharArray::SafeDownCast(mesh->GetPointData()->GetArray("RGB"));
  ASSERT_NE(rgb, nullptr);
  ASSERT_EQ(rgb->GetNumberOfComponents(), 3);
  ASSERT_EQ(rgb->GetNumberOfTuples(), 4);
  for (vtkIdType id = 0; id < 4; ++id) {
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_EQ(rgb->GetValue(3 * id + channel), Colours[id][channel]) << "point " << id;
    }
  }
}

void ExpectGroupsAndActiveColours(vtkPolyData* mesh) {
  auto* group = vtkIntArray::SafeDownCast(mesh->GetPointData()->GetArray("Group"));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetNumberOfTuples(), 4);
  for (vtkIdType id = 0; id < 4; ++id) EXPECT_EQ(group->GetValue(id), Groups[id]);
  ExpectColours(mesh);
  EXPECT_EQ(mesh->GetPointData()->GetScalars(), mesh->GetPointData()->GetArray("RGB"));
}

std::size_t CountOf(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

// The file at `path` is in `format` (ASCII for the three legacy ones) and holds the mesh
// as far as that format carries it.
void ExpectMeshFile(const std::string& path, Format format) {
  const std::string text = ReadFile(path);
  switch (format) {
    case Format::Stl: {
      EXPECT_EQ(text.rfind("solid", 0), 0u) << "not an ASCII STL file";
      EXPECT_EQ(CountOf(text, "facet normal"), 4u);
      // STL repeats the corners of every facet; the reader merges them back to four.
      vtkSmartPointer<vtkPolyData> mesh = ReadBack<vtkSTLReader>(path);
      EXPECT_EQ(mesh->GetNumberOfPoints(), 4);
      EXPECT_EQ(mesh->GetNumberOfPolys(), 4);
      break;
    }
    case Format::Ply: {
      EXPECT_NE(text.find("\nformat ascii 1.0\n"), std::string::npos) << "not an ASCII PLY file";
      EXPECT_NE(text.find("property uchar red"), std::string::npos);
      vtkSmartPointer<vtkPolyData> mesh = ReadBack<vtkPLYReader>(path);
      ExpectSameGeometry(mesh);
      ExpectColours(mesh);
      break;
    }
    case Format::LegacyVtk: {
      EXPECT_EQ(text.rfind("# vtk DataFile", 0), 0u) << "not a legacy VTK file";
      EXPECT_NE(text.find("\nASCII\n"), std::string::npos) << "not an ASCII VTK file";
      vtkSmartPointer<vtkPolyData> mesh = ReadBack<vtkPolyDataReader>(path);
      ExpectSameGeometry(mesh);
      ExpectGroupsAndActiveColours(mesh);
      break;
    }
    case Format::XmlVtp: {
      EXPECT_NE(text.find("<VTKFile type=\"PolyData\""), std::string::npos) << "not VTP";
      vtkSmartPointer<vtkPolyData> mesh = ReadBack<vtkXMLPolyDataReader>(path);
      ExpectSameGeometry(mesh);
      ExpectGroupsAndActiveColours(mesh);
      break;
    }
    case Format::None: FAIL() << "no file format expected";
  }
}

TEST_P(OutputDispatcherNames, WritesTheFormatOfTheExtensionOrNothing) {
  const NameCase& nameCase = GetParam();
  vtkSmartPointer<vtkPolyData> mesh = MakeTetrahedron();
  const bool written = WriteOutput(nameCase.outputName, mesh);
  if (nameCase.format == Format::None) {
    EXPECT_FALSE(written);
    EXPECT_TRUE(DirectoryEntries().empty()) << "a refused name created a file";
    return;
  }
  ASSERT_TRUE(written);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{nameCase.outputName});
  ExpectMeshFile(nameCase.outputName, nameCase.format);
}

INSTANTIATE_TEST_SUITE_P(Names, OutputDispatcherNames, testing::ValuesIn(NameCases),
                         NamedAfterCase());

TEST_F(OutputDispatcherTest, NullMeshIsRefusedForEveryExtension) {
  for (const char* name :
       {"mesh.stl", "mesh.ply", "mesh.vtp", "mesh.vtk", "mesh.png", "mesh.jpg"}) {
    EXPECT_FALSE(WriteOutput(name, nullptr)) << name;
  }
  EXPECT_TRUE(DirectoryEntries().empty()) << "a null mesh created a file";
}

TEST_F(OutputDispatcherTest, LeavesTheMeshUnchanged) {
  vtkSmartPointer<vtkPolyData> mesh = MakeTetrahedron();
  const vtkMTimeType before = mesh->GetMTime();
  for (const char* name : {"mesh.stl", "mesh.ply", "mesh.vtp", "mesh.vtk"}) {
    ASSERT_TRUE(WriteOutput(name, mesh)) << name;
  }
  EXPECT_EQ(mesh->GetMTime(), before);
  ExpectSameGeometry(mesh);
  ExpectGroupsAndActiveColours(mesh);
}

// Every mesh writer fails when it cannot create its file. Success is the writer's error
// code (the XML writer's Write() still reports success then); the PLY writer, which sets
// none, is checked by the file it leaves.
TEST_F(OutputDispatcherTest, MissingDirectoryFailsTheWrite) {
  vtkSmartPointer<vtkPolyData> mesh = MakeTetrahedron();
  for (const char* name : {"no_such_folder/mesh.stl", "no_such_folder/mesh.ply",
                           "no_such_folder/mesh.vtk", "no_such_folder/mesh.vtp"}) {
    EXPECT_FALSE(WriteOutput(name, mesh)) << name;
  }
  EXPECT_TRUE(DirectoryEntries().empty());
}

}  // namespace

}  // namespace outline_extrude

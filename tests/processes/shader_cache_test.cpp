// Shader cache: the folder Mesa would use, judged as Mesa makes it (each missing folder
// in the one before, a file in the way fatal), and the folder given instead: the cache
// home when Mesa can keep its cache there, else the user's private folder in the
// temporary directory, refused when it is open to others, a link or someone else's.
// Folders this user may not write cannot be made as root (it writes everywhere), so
// missing parents and files in the way stand for them.
#include "processes/shader_cache.h"

#include "support/scoped_process_state.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace outline_extrude::processes {

namespace {

namespace fs = std::filesystem;

// A scratch folder with a writable "home", a regular "file" and an empty "tmp".
class ShaderCacheTest : public ::testing::Test {
 protected:
  ShaderCacheTest() : scratch_("shader_cache_") {
    fs::create_directory(scratch_.Path() / "home");
    fs::create_directory(scratch_.Path() / "tmp");
    std::ofstream(scratch_.File("file")) << "not a folder\n";
  }

  std::string Path(const std::string& name) const { return scratch_.File(name); }

  // Surroundings with the password entry's home `home` and nothing else set.
  CacheSurroundings WithHome(const std::string& home) const {
    CacheSurroundings surroundings;
    surroundings.passwordHome = home;
    surroundings.temporaryDirectory = Path("tmp");
    surroundings.userId = getuid();
    return surroundings;
  }

  std::string PrivateFolder() const {
    return Path("tmp") + "/outline-extrude-shader-cache-" + std::to_string(getuid());
  }

 private:
  ScratchDirectory scratch_;
};

TEST_F(ShaderCacheTest, MesaFolderThatCanBeMadeNeedsNothing) {
  CacheSurroundings homeOnly = WithHome(Path("home"));
  CacheSurroundings cacheDir = WithHome(Path("missing"));
  cacheDir.shaderCacheDir = Path("home/new");  // Mesa makes one missing folder
  CacheSurroundings cacheHome = WithHome(Path("missing"));
  cacheHome.xdgCacheHome = Path("home");
  for (const CacheSurroundings& surroundings : {homeOnly, cacheDir, cacheHome}) {
    SCOPED_TRACE(surroundings.shaderCacheDir + "|" + surroundings.xdgCacheHome);
    const ShaderCacheChoice choice = ChooseShaderCacheFolder(surroundings);
    EXPECT_EQ(choice.unusable, "");
    EXPECT_EQ(choice.folder, "");
  }
  EXPECT_FALSE(fs::exists(Path("home/.cache")));  // judged, never made
  EXPECT_FALSE(fs::exists(PrivateFolder()));
}

TEST_F(ShaderCacheTest, HomeThatDoesNotExistGetsThePrivateFolder) {
  const ShaderCacheChoice choice = ChooseShaderCacheFolder(WithHome(Path("nonexistent")));
  EXPECT_EQ(choice.unusable, Path("nonexistent") + "/.cache/mesa_shader_cache");
  EXPECT_EQ(choice.folder, PrivateFolder());
  struct stat status {};
  ASSERT_EQ(lstat(PrivateFolder().c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // The next run takes the same folder again.
  EXPECT_EQ(ChooseShaderCacheFolder(WithHome(Path("nonexistent"))).folder, PrivateFolder());
}

struct UnusableCase {
  const char* name;
  const char* shaderCacheDir;
  const char* xdgCacheHome;
  const char* unusable;  // under the scratch folder
  bool toCacheHome;      // else to the private folder
};

// Mesa makes only the last folder of MESA_SHADER_CACHE_DIR, and none over a file.
const UnusableCase UnusableCases[] = {
    {"CacheDirIsAFile", "file", "home", "file/mesa_shader_cache", true},
    {"CacheDirTwoLevelsMissing", "missing/deeper", "home", "missing/deeper/mesa_shader_cache",
     true},
    {"CacheDirAndCacheHomeUnusable", "file/x", "file/y", "file/x/mesa_shader_cache", false},
    {"CacheHomeUnderAFile", "", "file/y", "file/y/mesa_shader_cache", false},
};

TEST_F(ShaderCacheTest, UnusableFolderIsReplaced) {
  for (const UnusableCase& unusableCase : UnusableCases) {
    SCOPED_TRACE(unusableCase.name);
    CacheSurroundings surroundings = WithHome(Path("home"));
    if (*unusableCase.shaderCacheDir)
      surroundings.shaderCacheDir = Path(unusableCase.shaderCacheDir);
    surroundings.xdgCacheHome = Path(unusableCase.xdgCacheHome);
    const ShaderCacheChoice choice = ChooseShaderCacheFolder(surroundings);
    EXPECT_EQ(choice.unusable, Path(unusableCase.unusable));
    EXPECT_EQ(choice.folder,
              unusableCase.toCacheHome ? surroundings.xdgCacheHome : PrivateFolder());
  }
}

TEST_F(ShaderCacheTest, CacheSwitchedOffIsLeftAlone) {
  for (const char* disable : {"true", "1", "yes"}) {
    CacheSurroundings surroundings = WithHome(Path("nonexistent"));
    surroundings.shaderCacheDisable = disable;
    EXPECT_EQ(ChooseShaderCacheFolder(surroundings).unusable, "") << disable;
  }
  CacheSurroundings switchedOn = WithHome(Path("nonexistent"));
  switchedOn.shaderCacheDisable = "false";
  EXPECT_EQ(ChooseShaderCacheFolder(switchedOn).folder, PrivateFolder());
}

// Values Mesa does not read as a switch ("no2", " false") were taken as switching the cache
// off, so such a user got no cache and no note; Mesa leaves its cache on for them.
TEST_F(ShaderCacheTest, DisableValuesMesaDoesNotReadLeaveTheCacheOn) {
  for (const char* disable : {"no2", " false", "f", "2", "off", "", "0", "No"}) {
    CacheSurroundings surroundings = WithHome(Path("nonexistent"));
    surroundings.shaderCacheDisable = disable;
    EXPECT_EQ(ChooseShaderCacheFolder(surroundings).folder, PrivateFolder()) << disable;
  }
  for (const char* disable : {"Y", "TRUE", "Yes"}) {
    CacheSurroundings surroundings = WithHome(Path("nonexistent"));
    surroundings.shaderCacheDisable = disable;
    EXPECT_EQ(ChooseShaderCacheFolder(surroundings).unusable, "") << disable;
  }
}

// Mesa's older names MESA_GLSL_CACHE_DIR and MESA_GLSL_CACHE_DISABLE were ignored, though
// Mesa reads them whenever the newer names are not set.
TEST(ShaderCacheSurroundings, OlderMesaNamesAreRead) {
  struct VariableCase {
    const char* name;
    std::optional<std::string> newer;
    std::optional<std::string> older;
    std::string expected;
  };
  const VariableCase cases[] = {
      {"OlderOnly", std::nullopt, "older", "older"},
      {"NewerFirst", "newer", "older", "newer"},
      {"NewerSetEmpty", "", "older", ""},
  };
  for (const VariableCase& entry : cases) {
    SCOPED_TRACE(entry.name);
    const ScopedEnvironmentVariable newerDir("MESA_SHADER_CACHE_DIR", entry.newer);
    const ScopedEnvironmentVariable olderDir("MESA_GLSL_CACHE_DIR", entry.older);
    const ScopedEnvironmentVariable newerDisable("MESA_SHADER_CACHE_DISABLE", entry.newer);
    const ScopedEnvironmentVariable olderDisable("MESA_GLSL_CACHE_DISABLE", entry.older);
    const CacheSurroundings surroundings = ReadCacheSurroundings();
    EXPECT_EQ(surroundings.shaderCacheDir, entry.expected);
    EXPECT_EQ(surroundings.shaderCacheDisable, entry.expected);
  }
}

// A relative TMPDIR or XDG_CACHE_HOME reached the children as it was, so a child that
// changed folder used a folder nobody had checked: both are read from the root.
TEST(ShaderCacheSurroundings, RelativeFoldersAreReadFromTheRoot) {
  const ScratchDirectory scratch("shader_cache_");
  const ScopedWorkingDirectory inScratch(scratch.Path());
  const ScopedEnvironmentVariable temporary("TMPDIR", "tt");
  const ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", "cache");
  const CacheSurroundings surroundings = ReadCacheSurroundings();
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(surroundings.temporaryDirectory, here + "/tt");
  EXPECT_EQ(surroundings.xdgCacheHome, here + "/cache");
}

// The private folder was checked by name and then used by name: in a temporary directory
// that others may write and that is not sticky, another user could swap it for a link to a
// folder of theirs after the check. No private folder is made there.
TEST_F(ShaderCacheTest, TemporaryDirectoryOthersMayRenameInIsRefused) {
  ASSERT_EQ(chmod(Path("tmp").c_str(), 0777), 0);
  EXPECT_EQ(ChooseShaderCacheFolder(WithHome(Path("nonexistent"))).folder, "");
  ASSERT_EQ(chmod(Path("tmp").c_str(), 0770), 0);
  EXPECT_EQ(ChooseShaderCacheFolder(WithHome(Path("nonexistent"))).folder, "");
  EXPECT_FALSE(fs::exists(PrivateFolder()));
  ASSERT_EQ(chmod(Path("tmp").c_str(), 01777), 0);  // as /tmp
  EXPECT_EQ(ChooseShaderCacheFolder(WithHome(Path("nonexistent"))).folder, PrivateFolder());
}

TEST_F(ShaderCacheTest, NoPasswordEntryGetsThePrivateFolder) {
  const ShaderCacheChoice choice = ChooseShaderCacheFolder(WithHome(""));
  EXPECT_NE(choice.unusable, "");
  EXPECT_EQ(choice.folder, PrivateFolder());
}

// What stands at the private folder's name before the first run.
enum class Squatter { OpenToOthers, Link, OtherOwner, File };

TEST_F(ShaderCacheTest, PrivateFolderNotOurOwnIsRefused) {
  for (const Squatter squatter :
       {Squatter::OpenToOthers, Squatter::Link, Squatter::OtherOwner, Squatter::File}) {
    SCOPED_TRACE(static_cast<int>(squatter));
    fs::remove_all(PrivateFolder());
    fs::remove_all(Path("elsewhere"));
    switch (squatter) {
      case Squatter::OpenToOthers:
        ASSERT_EQ(mkdir(PrivateFolder().c_str(), 0777), 0);
        ASSERT_EQ(chmod(PrivateFolder().c_str(), 0777), 0);
        break;
      case Squatter::Link:
        ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0700), 0);
        fs::create_directory_symlink(Path("elsewhere"), PrivateFolder());
        break;
      case Squatter::OtherOwner:
        if (getuid() != 0) continue;  // only root can give a folder away
        ASSERT_EQ(mkdir(PrivateFolder().c_str(), 0700), 0);
        ASSERT_EQ(chown(PrivateFolder().c_str(), 65534, 65534), 0);
        break;
      case Squatter::File: std::ofstream(PrivateFolder()) << "in the way\n"; break;
    }
    const ShaderCacheChoice choice = ChooseShaderCacheFolder(WithHome(Path("nonexistent")));
    EXPECT_NE(choice.unusable, "");
    EXPECT_EQ(choice.folder, "");
  }
  CacheSurroundings noTemporary = WithHome(Path("nonexistent"));
  noTemporary.temporaryDirectory = Path("missing");
  EXPECT_EQ(ChooseShaderCacheFolder(noTemporary).folder, "");
}

}  // namespace

}  // namespace outline_extrude::processes

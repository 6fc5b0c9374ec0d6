// Shader cache: the folder Mesa would use, judged as Mesa makes it (each missing folder
// in the one before, a file in the way fatal), and the folder given instead: the cache
// home when Mesa can keep its cache there, else the user's private folder in the
// temporary directory, refused when it is open to others, a link or someone else's.
// Folders this user may not write cannot be made as root (it writes everywhere), so
// missing parents and files in the way stand for them.
#include "processes/shader_cache.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

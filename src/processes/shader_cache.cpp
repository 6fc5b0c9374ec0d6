#include "processes/shader_cache.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <strings.h>
#include <vector>

namespace outline_extrude::processes {

namespace {

constexpr const char* MesaFolderName = "mesa_shader_cache";

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A setting Mesa also reads under an older name (MESA_GLSL_...), as Mesa reads it: the
// newer name's value whenever that is set, even empty, else the older name's.
std::string MesaVariable(const char* name, const char* olderName) {
  const char* value = std::getenv(name);
  if (!value) value = std::getenv(olderName);
  return value ? value : "";
}

// `path` from the root, so that a child that changes folder still finds it; left as it is
// when already absolute or when the working folder cannot be named.
std::string FromTheRoot(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return path;
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data()) + "/" + path;
}

// The home folder of the password entry of `userId`, where Mesa looks; empty without one.
std::string PasswordHome(uid_t userId) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(userId, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  return found && found->pw_dir ? found->pw_dir : "";
}

// Mesa reads the variable as a switch that is off by default: "1" or, in any case,
// "true", "y" or "yes" switch the cache off; any other value leaves it on.
bool IsSwitchedOff(const std::string& disable) {
  if (disable == "1") return true;
  for (const char* yes : {"true", "y", "yes"}) {
    if (strcasecmp(disable.c_str(), yes) == 0) return true;
  }
  return false;
}

// The folder `path` is in: "." for a plain name, "/" for a folder at the root.
std::string ParentOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The two folders Mesa makes, each only when missing and the second in the first, to
// keep its cache in the second when the cache lives under `base`.
std::vector<std::string> CacheChain(const std::string& base, const std::string& between) {
  const std::string first = between.empty() ? base : base + "/" + between;
  return {first, first + "/" + MesaFolderName};
}

// The chain of Mesa's own folder; empty when Mesa finds none (no password entry).
std::vector<std::string> MesaChain(const CacheSurroundings& surroundings) {
  if (!surroundings.shaderCacheDir.empty()) return CacheChain(surroundings.shaderCacheDir, "");
  if (!surroundings.xdgCacheHome.empty()) return CacheChain(surroundings.xdgCacheHome, "");
  if (surroundings.passwordHome.empty()) return {};
  return CacheChain(surroundings.passwordHome, ".cache");
}

// Whether Mesa could keep its cache at the end of `chain`: each folder is there or can
// be made, as Mesa makes it, in the folder before; the last one takes new files.
bool MesaCanWrite(const std::vector<std::string>& chain) {
  if (chain.empty()) return false;
  for (const std::string& folder : chain) {
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0) {
      if (!S_ISDIR(status.st_mode)) return false;
      continue;
    }
    // Missing: made here, with every later folder inside it, when its parent allows.
    return errno == ENOENT && access(ParentOf(folder).c_str(), W_OK | X_OK) == 0;
  }
  return access(chain.back().c_str(), W_OK | X_OK) == 0;
}

// Whether users other than `userId` could rename entries of a folder with `status` away:
// it is neither theirs nor root's, or others may write it and it is not sticky.
bool OthersMayRenameIn(const struct stat& status, uid_t userId) {
  if (status.st_uid != userId && status.st_uid != 0) return true;
  return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0;
}

// Whether the opened folder `folder` is a real folder of `userId` that they may write and
// nobody else may enter.
bool IsOwnClosedFolder(int folder, uid_t userId) {
  struct stat status {};
  return fstat(folder, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == userId &&
         (status.st_mode & 077) == 0 &&
         (status.st_mode & (S_IWUSR | S_IXUSR)) == (S_IWUSR | S_IXUSR);
}

// The user's own folder `name` in the temporary directory, made with mode 0700 when
// missing. Another user may have made it first, or put a link there: used only when it is
// a real folder that the user owns and nobody else may enter, looked at through its own
// descriptor. Where others may write the temporary directory and it is not sticky, they
// could swap the folder after the check: refused then.
bool IsPrivateFolder(const std::string& temporaryDirectory, const std::string& name, uid_t userId) {
  const int parent = open(temporaryDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return false;
  struct stat parentStatus {};
  bool isPrivate = fstat(parent, &parentStatus) == 0 && !OthersMayRenameIn(parentStatus, userId) &&
                   (mkdirat(parent, name.c_str(), 0700) == 0 || errno == EEXIST);
  if (isPrivate) {
    const int folder =
        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    isPrivate = folder >= 0 && IsOwnClosedFolder(folder, userId);
    if (folder >= 0) close(folder);
  }
  close(parent);
  return isPrivate;
}

}  // namespace

CacheSurroundings ReadCacheSurroundings() {
  CacheSurroundings surroundings;
  surroundings.shaderCacheDir = MesaVariable("MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR");
  surroundings.shaderCacheDisable =
      MesaVariable("MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE");
  // A relative cache home or temporary directory once reached the children as it was.
  surroundings.xdgCacheHome = FromTheRoot(Variable("XDG_CACHE_HOME"));
  surroundings.userId = getuid();
  surroundings.passwordHome = PasswordHome(surroundings.userId);
  surroundings.temporaryDirectory = FromTheRoot(Variable("TMPDIR"));
  if (surroundings.temporaryDirectory.empty()) surroundings.temporaryDirectory = "/tmp";
  return surroundings;
}

ShaderCacheChoice ChooseShaderCacheFolder(const CacheSurroundings& surroundings) {
  if (IsSwitchedOff(surroundings.shaderCacheDisable)) return {};
  const std::vector<std::string> mesaChain = MesaChain(surroundings);
  if (MesaCanWrite(mesaChain)) return {};

  ShaderCacheChoice choice;
  choice.unusable =
      mesaChain.empty() ? std::string("~/.cache/") + MesaFolderName : mesaChain.back();
  // Given as MESA_SHADER_CACHE_DIR, Mesa keeps its cache in $XDG_CACHE_HOME just as it
  // would by itself; worth it when the variable it cannot use is MESA_SHADER_CACHE_DIR.
  const std::string& xdg = surroundings.xdgCacheHome;
  // Only a folder named from the root is handed on: a child may change folder.
  if (!xdg.empty() && xdg.front() == '/' && MesaCanWrite(CacheChain(xdg, ""))) {
    choice.folder = xdg;
    return choice;
  }
  const std::string& temporary = surroundings.temporaryDirectory;
  const std::string name = "outline-extrude-shader-cache-" + std::to_string(surroundings.userId);
  if (!temporary.empty() && temporary.front() == '/' &&
      IsPrivateFolder(temporary, name, surroundings.userId)) {
    choice.folder = temporary + "/" + name;
  }
  return choice;
}

std::string ProvideShaderCache() {
  const CacheSurroundings surroundings = ReadCacheSurroundings();
  const ShaderCacheChoice choice = ChooseShaderCacheFolder(surroundings);
  if (choice.unusable.empty()) return "";
  if (choice.folder.empty() || setenv("MESA_SHADER_CACHE_DIR", choice.folder.c_str(), 1) != 0) {
    return "cannot write Mesa's shader cache " + choice.unusable + " nor make a private one in " +
           surroundings.temporaryDirectory + ": every picture compiles its shaders again";
  }
  return "cannot write Mesa's shader cache " + choice.unusable + ", so the converters keep it in " +
         choice.folder;
}

}  // namespace outline_extrude::processes

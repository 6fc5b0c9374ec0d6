#include "processes/shader_cache.h"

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

// Mesa reads the variable as a boolean: anything but a "false" switches the cache off.
bool IsSwitchedOff(const std::string& disable) {
  if (disable.empty()) return false;
  for (const char* no : {"0", "n", "no", "f", "false"}) {
    if (strcasecmp(disable.c_str(), no) == 0) return false;
  }
  return true;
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

// The user's own folder in the temporary directory, made with mode 0700 when missing.
// Another user may have made it first, or put a link there: used only when it is a real
// folder that the user owns and nobody else may enter.
bool IsPrivateFolder(const std::string& folder, uid_t userId) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  if (lstat(folder.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == userId && (status.st_mode & 077) == 0 &&
         access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

CacheSurroundings ReadCacheSurroundings() {
  CacheSurroundings surroundings;
  surroundings.shaderCacheDir = Variable("MESA_SHADER_CACHE_DIR");
  surroundings.shaderCacheDisable = Variable("MESA_SHADER_CACHE_DISABLE");
  surroundings.xdgCacheHome = Variable("XDG_CACHE_HOME");
  surroundings.userId = getuid();
  surroundings.passwordHome = PasswordHome(surroundings.userId);
  surroundings.temporaryDirectory = Variable("TMPDIR");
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
  if (!xdg.empty() && MesaCanWrite(CacheChain(xdg, ""))) {
    choice.folder = xdg;
    return choice;
  }
  const std::string own = surroundings.temporaryDirectory + "/outline-extrude-shader-cache-" +
                          std::to_string(surroundings.userId);
  if (IsPrivateFolder(own, surroundings.userId)) choice.folder = own;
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

// Shader cache: makes sure the converters a command starts can keep Mesa's compiled
// shaders between runs. Mesa keeps them in $MESA_SHADER_CACHE_DIR/mesa_shader_cache,
// else $XDG_CACHE_HOME/mesa_shader_cache, else .cache/mesa_shader_cache in the home
// folder of the user's password entry (not $HOME); where that folder cannot be written,
// as for service accounts whose home is /nonexistent, every run compiles every shader
// again and takes about twice as long. Hands on a writable folder through the
// environment; prints nothing itself, and leaves a cache switched off by the user alone.
#pragma once

#include <sys/types.h>

#include <string>

namespace outline_extrude::processes {

// What the choice depends on; a variable that is not set is empty.
struct CacheSurroundings {
  std::string shaderCacheDir;      // MESA_SHADER_CACHE_DIR, else MESA_GLSL_CACHE_DIR
  std::string shaderCacheDisable;  // MESA_SHADER_CACHE_DISABLE, else MESA_GLSL_CACHE_DISABLE
  std::string xdgCacheHome;        // XDG_CACHE_HOME, from the root
  std::string passwordHome;        // the home folder of the user's password entry
  std::string temporaryDirectory;  // TMPDIR from the root, else /tmp
  uid_t userId = 0;
};

// The surroundings of this process.
CacheSurroundings ReadCacheSurroundings();

// The outcome of a choice: `folder` is what to set MESA_SHADER_CACHE_DIR to, empty when
// nothing needs setting or no writable folder was found; `unusable` names Mesa's own
// folder when it cannot be written, and is empty otherwise.
struct ShaderCacheChoice {
  std::string unusable;
  std::string folder;
};

// Mesa's own folder when it can be written (or can be made where Mesa would make it),
// or the cache is switched off: nothing to do. Otherwise $XDG_CACHE_HOME when Mesa
// could keep its cache there, else the folder outline-extrude-shader-cache-UID in the
// temporary directory, made with mode 0700 when missing and used only when it is a
// real folder (no link) owned by the user and closed to everybody else, in a temporary
// directory where no other user can move it (theirs or root's, and sticky when others
// may write it). Only folders named from the root are chosen.
ShaderCacheChoice ChooseShaderCacheFolder(const CacheSurroundings& surroundings);

// Chooses for this process and sets MESA_SHADER_CACHE_DIR for it and the children it
// starts. The one-line note to print, without the command's name; empty when nothing
// was wrong.
std::string ProvideShaderCache();

}  // namespace outline_extrude::processes

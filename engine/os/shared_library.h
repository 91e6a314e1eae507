// A shared library opened when its first function is asked for, not when the program
// starts: the window, sound and crypto libraries are reached this way, so a headless start
// maps none of them. Desktop only (the browser build has no shared libraries).
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace engine {

class SharedLibrary {
 public:
  // Opens `file` at once; keep one in a function-local static so the first use opens it.
  explicit SharedLibrary(const char* file) : handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) {
      const char* why = dlerror();
      error_ = std::string("cannot load ") + file + ": " + (why ? why : "not found");
    }
  }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The library's function `name` as the type F, or null without the library or the name.
  template <class F>
  F* Find(const char* name) const {
    void* symbol = handle_ ? dlsym(handle_, name) : nullptr;
    F* function = nullptr;
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
  }

  // Why the library could not be opened ("" when it was).
  const std::string& error() const { return error_; }

 private:
  void* handle_;
  std::string error_;
};

}  // namespace engine

// Inside a function standing in for the library's own: calls the library's function of the
// same name with the arguments, or returns `failed` when there is none.
#define QUORL_FORWARD_TO(library, name, failed, ...)               \
  static auto* const real = (library).Find<decltype(name)>(#name); \
  if (!real) return failed;                                        \
  return real(__VA_ARGS__)
